// SPDX-License-Identifier: GPL-3.0-or-later
// Bad input through the book engine and the settings: book files that are missing, unreadable,
// not files at all, empty, noise, huge, oddly encoded or changed while open; settings files that
// are damaged, read-only, on a full disk or cannot be made; book names that are setting keys or
// hold the characters that settings files treat specially. In every case: no crash, no hang,
// the outcome in the case's row, and no stored value overwritten.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "core/book/bookbrowser.h"
#include "storedbook.h"
#include "literalpaging.h"
#include "messagecapture.h"
#include "core/settings/readerconfig.h"
#include "scratchmount.h"

#include <memory>

#include <sys/stat.h>
#include <sys/types.h>

namespace
{

QByteArray u8(const char16_t *text)
{
    return QString::fromUtf16(text).toUtf8();
}

// The 100 MB book: a character of three bytes, a megabyte at a time.
constexpr int HugeBlockCharacters = 1024 * 1024 / 3;
constexpr int HugeBlocks = 100;

template <int N> QByteArray raw(const char (&bytes)[N])
{
    return QByteArray(bytes, N - 1);
}

// Six pages: a preface and five chapters; page i (i >= 1) is "第i章\n正文i\n".
QByteArray sixPages()
{
    QByteArray bytes = u8(u"序言\n");
    for (int i = 1; i <= 5; ++i)
        bytes += u8(u"第%1章\n正文%1\n").replace("%1", QByteArray::number(i));
    return bytes;
}

// Values the reader keeps in every group, which no case may change.
struct Kept {
    QString group;
    QString key;
    QVariant value;
};
const QList<Kept> &keptValues()
{
    static const QList<Kept> values = {
        {ConfigKeys::WindowGroup, ConfigKeys::Width, 1234},
        {ConfigKeys::ReadingGroup, ConfigKeys::FontSize, 15.5},
        {ConfigKeys::ReadingGroup, QStringLiteral("another"), 9},
        {ConfigKeys::LibraryGroup, QStringLiteral("another"), QStringLiteral("/books/another.txt")},
        {ConfigKeys::HistoryGroup, QStringLiteral("20200930123456"), QStringLiteral("another")},
        {ConfigKeys::BookmarkGroup, QStringLiteral("another_第一章_1"),
         QStringLiteral("20200930123456")},
        {ConfigKeys::ShotcutsGroup, QStringLiteral("nextpage"), QStringLiteral("Ctrl+N")},
    };
    return values;
}

// Every key of the settings file with its value, parsed afresh from a copy (this process keeps
// a parsed copy of the file it uses, which is not what is on disk).
QMap<QString, QVariant> parsedSettings(const QString &fileName, const QString &scratch)
{
    QMap<QString, QVariant> values;
    const QString copy =
        scratch + QStringLiteral("/parsed-%1.conf").arg(QRandomGenerator::global()->generate());
    if (!QFile::copy(fileName, copy))
        return values;
    QSettings settings(copy, QSettings::IniFormat);
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key));
    QFile::remove(copy);
    return values;
}

QByteArray fileBytes(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestBadInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void bookFile_data();
    void bookFile();
    void fileChangesWhileOpen_data();
    void fileChangesWhileOpen();
    void damagedSettings_data();
    void damagedSettings();
    void unwritableSettings_data();
    void unwritableSettings();
    void specialBookNames_data();
    void specialBookNames();

private:
    QString settingsRoot() const { return m_dir->filePath(QStringLiteral("config")); }
    QString settingsFile() const
    {
        return settingsRoot() + QStringLiteral("/quorvel/quorvel-bramoli.conf");
    }
    void useSettingsRoot(const QString &root) const
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root);
    }
    void storeKeptValues() const;
    void verifyKeptValues() const;
    QString makeBookFile(const QString &kind, QString *skipReason) const;
    QString writeFile(const QString &fileName, const QByteArray &bytes) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    ReaderConfig *m_config = nullptr;
};

void TestBadInput::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-bramoli"));
    m_config = ReaderConfig::Instance();
}

void TestBadInput::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(settingsRoot()));
    useSettingsRoot(settingsRoot());
}

void TestBadInput::cleanup()
{
    // A folder left without permissions would keep the scratch folder from being removed.
    if (m_dir)
        QProcess::execute(QStringLiteral("chmod"),
                          {QStringLiteral("-R"), QStringLiteral("u+rwx"), m_dir->path()});
    // What a case could not write (its file system is gone or writable again) is written
    // before its folder goes, not into the next case's file.
    QVERIFY(m_config->flush());
    m_dir.reset();
}

void TestBadInput::storeKeptValues() const
{
    for (const Kept &kept : keptValues())
        m_config->setValue(kept.group, kept.key, kept.value);
}

void TestBadInput::verifyKeptValues() const
{
    for (const Kept &kept : keptValues())
        QCOMPARE(m_config->value(kept.group, kept.key).toString(), kept.value.toString());
}

QString TestBadInput::writeFile(const QString &fileName, const QByteArray &bytes) const
{
    const QString path = m_dir->filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// The file a case puts in the library (it may be no file at all).
QString TestBadInput::makeBookFile(const QString &kind, QString *skipReason) const
{
    if (kind == QLatin1String("missing"))
        return m_dir->filePath(QStringLiteral("missing.txt"));
    if (kind == QLatin1String("no permission")) {
        if (ScratchMount::isRoot()) {
            *skipReason = QStringLiteral("running as root, which reads a file without read "
                                         "permission all the same (the read-error row stands "
                                         "for an unreadable file)");
            return QString();
        }
        const QString path = writeFile(QStringLiteral("locked.txt"), sixPages());
        QFile::setPermissions(path, QFileDevice::Permissions());
        return path;
    }
    if (kind == QLatin1String("read error"))
        return QStringLiteral("/proc/self/mem"); // opens, but no byte at offset 0 can be read
    if (kind == QLatin1String("directory")) {
        const QString path = m_dir->filePath(QStringLiteral("folder.txt"));
        return QDir().mkdir(path) ? path : QString();
    }
    if (kind == QLatin1String("named pipe")) {
        const QString path = m_dir->filePath(QStringLiteral("pipe.txt"));
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    }
    if (kind == QLatin1String("device"))
        return QStringLiteral("/dev/zero");
    if (kind == QLatin1String("empty"))
        return writeFile(QStringLiteral("empty.txt"), QByteArray());
    if (kind == QLatin1String("noise")) {
        QRandomGenerator random(7);
        QByteArray bytes(64 * 1024, Qt::Uninitialized);
        for (char &c : bytes)
            c = char(random.bounded(256));
        return writeFile(QStringLiteral("noise.txt"), bytes);
    }
    if (kind == QLatin1String("no line end")) {
        // 100 MB: one line of a Chinese character repeated, written a megabyte at a time.
        const QString path = m_dir->filePath(QStringLiteral("huge.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        const QByteArray block = u8(u"字").repeated(HugeBlockCharacters);
        for (int i = 0; i < HugeBlocks; ++i) {
            if (file.write(block) != block.size())
                return QString();
        }
        return path;
    }
    if (kind == QLatin1String("CR line ends"))
        return writeFile(QStringLiteral("cr.txt"), u8(u"序\r第一章\r正文\r"));
    if (kind == QLatin1String("UTF-8 BOM"))
        return writeFile(QStringLiteral("bom.txt"),
                         "\xEF\xBB\xBF" + u8(u"第一章 开端\n正文\n第二章\n正文\n"));
    if (kind == QLatin1String("UTF-16")) {
        const QString text = QStringLiteral("第一章\n正文\n第二章\n正文\n");
        QByteArray bytes("\xFF\xFE");
        bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        return writeFile(QStringLiteral("utf16.txt"), bytes);
    }
    return QString();
}

void TestBadInput::bookFile_data()
{
    // decoded: the book has an encoding; pages: the page count (-1: as the line-by-line reading
    // gives it, -2: at least one); firstPage: the text of page 0 (null: not checked), or, for a
    // huge page, firstPageLength.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("firstPage");
    QTest::addColumn<int>("firstPageLength");

    const QString any;
    QTest::newRow("missing file") << "missing" << false << 0 << "" << 0;
    QTest::newRow("no read permission") << "no permission" << false << 0 << "" << 0;
    QTest::newRow("read error") << "read error" << true << 1 << "" << 0;
    QTest::newRow("directory") << "directory" << false << 0 << "" << 0;
    QTest::newRow("named pipe") << "named pipe" << false << 0 << "" << 0;
    QTest::newRow("device") << "device" << false << 0 << "" << 0;
    QTest::newRow("empty file") << "empty" << true << 1 << "" << 0;
    QTest::newRow("random bytes") << "noise" << true << -1 << any << -1;
    QTest::newRow("100 MB without a line end")
        << "no line end" << true << 1 << any << HugeBlocks * HugeBlockCharacters;
    QTest::newRow("CR line ends only") << "CR line ends" << true << 1 << "序\r第一章\r正文\r" << -1;
    QTest::newRow("UTF-8 with BOM") << "UTF-8 BOM" << true << 3 << "第一章 开端\n正文\n" << -1;
    QTest::newRow("UTF-16 with BOM") << "UTF-16" << true << -2 << any << -1;
}

void TestBadInput::bookFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, decoded);
    QFETCH(int, pages);
    QFETCH(QString, firstPage);
    QFETCH(int, firstPageLength);

    QString skipReason;
    const QString path = makeBookFile(kind, &skipReason);
    if (!skipReason.isEmpty())
        QSKIP(qPrintable(skipReason));
    QVERIFY(!path.isEmpty());
    storeKeptValues();
    const QString name = QStringLiteral("book");
    m_config->setValue(ConfigKeys::LibraryGroup, name, path);
    QVERIFY(m_config->setBookPosition(name, 3));

    StoredBook book(name);
    QCOMPARE(book.textCodec != nullptr, decoded);
    QCOMPARE(book.currentPage, 3);
    const int count = book.pageTitles.size();
    QCOMPARE(book.pagePositions.size(), count);
    if (pages == -1) {
        const PageTable reference = literalPaging(path, book.textCodec, name);
        QCOMPARE(book.pagePositions, reference.positions);
        QCOMPARE(book.pageTitles.mid(1), reference.titles.mid(1));
    } else if (pages == -2) {
        QVERIFY(count >= 1);
    } else {
        QCOMPARE(count, pages);
    }
    const qint64 size = QFileInfo(path).isFile() ? QFileInfo(path).size() : 0;
    for (int i = 0; i < count; ++i) {
        QVERIFY(book.pagePositions.at(i) >= (i ? book.pagePositions.at(i - 1) : 0));
        QVERIFY(book.pagePositions.at(i) <= qMax<qint64>(size - 1, 0));
    }

    const QString text = book.pageContent(0);
    if (!firstPage.isNull())
        QCOMPARE(text, firstPage);
    if (firstPageLength >= 0)
        QCOMPARE(text.size(), firstPageLength);
    for (int i = 0; i < count && i < 50; ++i) {
        book.pageContent(i);
        book.pagePreview(i, 800);
    }
    QCOMPARE(book.pageContent(count), QString());

    // A book without pages refuses every move and keeps its stored page; a book with pages
    // goes where it is sent.
    if (count == 0) {
        QVERIFY(!book.moveNext());
        QVERIFY(!book.movePrevious());
        QVERIFY(!book.moveToPage(0));
        QVERIFY(!book.moveToRatio(0.5f));
        QCOMPARE(m_config->bookPosition(name), 3);
    } else {
        QVERIFY(book.moveToPage(0));
        QCOMPARE(m_config->bookPosition(name), 0);
    }
    verifyKeptValues();
}

void TestBadInput::fileChangesWhileOpen_data()
{
    // The book of six pages is open at page 2 when its file changes. page2 and page4: what those
    // pages read afterwards; moves: whether moves are still made (and stored).
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("page2");
    QTest::addColumn<QString>("page4");
    QTest::addColumn<bool>("moves");

    const QString page2 = QStringLiteral("第2章\n正文2\n");
    const QString page4 = QStringLiteral("第4章\n正文4\n");
    const QString none;
    QTest::newRow("deleted") << "delete" << none << none << false;
    QTest::newRow("truncated") << "truncate" << page2 << none << true;
    QTest::newRow("grown") << "grow" << page2 << page4 << true;
    // The open book is the file it opened: one written anew under the same name is read when
    // the book is opened again.
    QTest::newRow("deleted and written again") << "delete and restore" << none << none << false;
    QTest::newRow("replaced by a directory") << "directory" << none << none << false;
    // Moved away (a disk unmounted) and back: nothing is read meanwhile, then all is as before.
    QTest::newRow("moved away") << "rename" << none << none << false;
    QTest::newRow("moved away and back") << "rename and back" << page2 << page4 << true;
}

void TestBadInput::fileChangesWhileOpen()
{
    QFETCH(QString, change);
    QFETCH(QString, page2);
    QFETCH(QString, page4);
    QFETCH(bool, moves);

    storeKeptValues();
    const QString name = QStringLiteral("book");
    const QString path = writeFile(QStringLiteral("book.txt"), sixPages());
    QVERIFY(!path.isEmpty());
    m_config->addBook(path);
    QVERIFY(m_config->setBookPosition(name, 2));
    StoredBook book(name);
    QCOMPARE(book.pageTitles.size(), 6);

    if (change == QLatin1String("delete")) {
        QVERIFY(QFile::remove(path));
    } else if (change == QLatin1String("truncate")) {
        QVERIFY(QFile::resize(path, book.pagePositions.at(3) + 4)); // "第3" is left of page 3
    } else if (change == QLatin1String("grow")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.write(u8(u"尾声\n")) > 0);
    } else if (change == QLatin1String("delete and restore")) {
        QVERIFY(QFile::remove(path));
        QVERIFY(!book.moveNext());
        QCOMPARE(writeFile(QStringLiteral("book.txt"), sixPages()), path);
    } else if (change.startsWith(QLatin1String("rename"))) {
        QVERIFY(QFile::rename(path, path + QStringLiteral(".away")));
        QCOMPARE(book.pageContent(2), QString());
        QVERIFY(!book.moveNext());
        if (change == QLatin1String("rename and back"))
            QVERIFY(QFile::rename(path + QStringLiteral(".away"), path));
    } else if (change == QLatin1String("directory")) {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    }

    MessageCapture capture;
    QCOMPARE(book.pageContent(2), page2);
    QCOMPARE(book.pageContent(4), page4);
    if (change == QLatin1String("truncate"))
        QCOMPARE(book.pageContent(3), QStringLiteral("第3"));
    if (change == QLatin1String("grow"))
        QCOMPARE(book.pageContent(5), QStringLiteral("第5章\n正文5\n尾声\n"));
    QCOMPARE(book.pagePreview(2, 800).isEmpty(), page2.isEmpty());
    if (!moves)
        QCOMPARE(capture.debugLines().size(), 3); // one line per read of the missing file

    // A move while the file is gone would store a page the reader never showed.
    QCOMPARE(book.moveNext(), moves);
    QCOMPARE(book.moveToPage(5), moves);
    QCOMPARE(book.moveToRatio(0.0f), moves);
    QCOMPARE(book.movePrevious(), false); // at page 0 when the moves were made, else refused
    QCOMPARE(m_config->bookPosition(name), moves ? 0 : 2);
    QCOMPARE(book.pageTitles.size(), 6);
    verifyKeptValues();

    // Opened again, the book written anew reads where it was left.
    if (change == QLatin1String("delete and restore")) {
        StoredBook reopened(name);
        QCOMPARE(reopened.currentPage, 2);
        QCOMPARE(reopened.pageContent(2), QStringLiteral("第2章\n正文2\n"));
        QVERIFY(reopened.moveNext());
        QCOMPARE(m_config->bookPosition(name), 3);
    }
}

void TestBadInput::damagedSettings_data()
{
    // The file as found. width, current: what the reader reads from it (the defaults where it
    // says nothing readable).
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("current");

    QRandomGenerator random(11);
    QByteArray noise(8192, Qt::Uninitialized);
    for (char &c : noise)
        c = char(random.bounded(256));
    // No '=' anywhere, so that no line can read as a key by chance.
    noise.replace('=', 'x');
    QTest::newRow("random bytes") << noise << 1000 << "";
    QTest::newRow("random bytes after good lines")
        << QByteArray("[Window]\nWidth=1300\n[Reading]\nCurrentBook=story\n") + noise << 1300
        << "story";
    QTest::newRow("truncated line") << QByteArray("[Window]\nWidth=1200\nHei") << 1200 << "";
    QTest::newRow("truncated name")
        << QByteArray("[Reading]\nCurrentBook=story\n%U4E66=3\nLineSp") << 1000 << "story";
    QTest::newRow("group header only") << QByteArray("[Reading]\n") << 1000 << "";
    QTest::newRow("unclosed group header")
        << QByteArray("[Window\nWidth=1100\n[Reading]\nCurrentBook=x\n") << 1100 << "x";
    QTest::newRow("NUL bytes") << raw("[Reading]\nCurrentBook=a\0b\n[Window]\nWidth=\0\n") << 0
                               << "a";
}

void TestBadInput::damagedSettings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, width);
    QFETCH(QString, current);

    QVERIFY(QDir().mkpath(QFileInfo(settingsFile()).absolutePath()));
    {
        QFile file(settingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
    QCOMPARE(m_config->windowSize().width(), width);
    QCOMPARE(m_config->currentBook().left(current.size()), current);
    // Every accessor reads something, whatever the file holds.
    m_config->toolbarState();
    m_config->lineSpace();
    m_config->darkMode();
    m_config->textColor();
    m_config->backgroundColor();
    m_config->searchEngine();
    for (const QString &key : m_config->allKeys(ConfigKeys::ReadingGroup))
        m_config->bookPosition(key);
    QCOMPARE(fileBytes(settingsFile()), bytes); // reading wrote nothing

    // The reader goes on storing; whatever the file held that could be read stays.
    const QMap<QString, QVariant> before = parsedSettings(settingsFile(), m_dir->path());
    const QString name = QStringLiteral("damagedbook");
    QVERIFY(m_config->setBookPosition(name, 4));
    m_config->addBookmark(name, 4, QStringLiteral("第四章"));
    const QMap<QString, QVariant> after = parsedSettings(settingsFile(), m_dir->path());
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QVERIFY2(after.contains(it.key()), qPrintable(it.key()));
        QCOMPARE(after.value(it.key()), it.value());
    }
    QCOMPARE(m_config->bookPosition(name), 4);
    QCOMPARE(after.value(QStringLiteral("Bookmark/damagedbook_第四章_4")).toString().size(), 14);
}

void TestBadInput::unwritableSettings_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("read-only settings file") << "read-only file";
    QTest::newRow("read-only settings directory") << "read-only directory";
    QTest::newRow("full disk") << "full disk";
    QTest::newRow("settings directory cannot be made") << "cannot be made";
}

void TestBadInput::unwritableSettings()
{
    QFETCH(QString, fault);

    const QString bookPath = writeFile(QStringLiteral("book.txt"), sixPages());
    QVERIFY(!bookPath.isEmpty());
    const QString root = m_dir->filePath(QStringLiteral("settings"));
    QVERIFY(QDir().mkpath(root));
    // As root, permission bits stop nothing: a small file system of our own is made read-only
    // or full instead.
    std::unique_ptr<ScratchMount> mount;
    if (fault == QLatin1String("full disk") || ScratchMount::isRoot()) {
        if (fault != QLatin1String("cannot be made")) {
            mount = std::make_unique<ScratchMount>(root, 64);
            if (!mount->mounted())
                QSKIP("a small file system cannot be mounted here (needs root)");
        }
    }

    const QString name = QStringLiteral("book");
    QString file;
    if (fault == QLatin1String("cannot be made")) {
        // Where the settings directory belongs there is a file.
        const QString blocker = writeFile(QStringLiteral("blocker"), "x");
        useSettingsRoot(blocker + QStringLiteral("/config"));
        file = blocker + QStringLiteral("/config/quorvel/quorvel-bramoli.conf");
    } else {
        useSettingsRoot(root);
        file = root + QStringLiteral("/quorvel/quorvel-bramoli.conf");
        storeKeptValues();
        m_config->addBook(bookPath);
        QVERIFY(m_config->setBookPosition(name, 2));
        m_config->setCurrentBook(name);
        QVERIFY(QFileInfo(file).isFile());
    }
    const QByteArray stored = fileBytes(file);

    QFile filler(root + QStringLiteral("/filler"));
    if (fault == QLatin1String("read-only file") && !mount) {
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner));
    } else if (fault == QLatin1String("read-only directory") && !mount) {
        QVERIFY(QFile::setPermissions(QFileInfo(file).absolutePath(),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    } else if (mount && fault != QLatin1String("full disk")) {
        QVERIFY(mount->makeReadOnly());
    } else if (fault == QLatin1String("full disk")) {
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

    // The reader goes on: moves, records and appearance are lost, nothing else.
    {
        StoredBook book(name);
        if (fault == QLatin1String("cannot be made")) {
            QVERIFY(!book.textCodec); // no library without a settings file
        } else {
            QCOMPARE(book.pageTitles.size(), 6);
            QCOMPARE(book.currentPage, 2);
            QVERIFY(book.moveNext());
            QVERIFY(book.moveToRatio(1.0f));
        }
    }
    m_config->setCurrentBook(QStringLiteral("other"));
    m_config->addBookmark(name, 5, QStringLiteral("第五章"));
    m_config->setTextColor(QColor(9, 9, 9));
    m_config->addBook(bookPath);

    // The file on disk is as it was. Within the run the settings layer still holds what it
    // could not write, reads it back, and writes it with the next write that succeeds.
    QCOMPARE(fileBytes(file), stored);
    QCOMPARE(m_config->currentBook(), QStringLiteral("other"));
    QCOMPARE(m_config->textColor(), QColor(9, 9, 9));
    if (fault == QLatin1String("cannot be made")) {
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(m_config->windowSize(), QSize(1000, 600));
        // The way cleared: all of it is written.
        QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("blocker"))));
        QVERIFY(m_config->flush());
        const QMap<QString, QVariant> parsed = parsedSettings(file, m_dir->path());
        QCOMPARE(parsed.value(QStringLiteral("Reading/CurrentBook")).toString(),
                 QStringLiteral("other"));
        QCOMPARE(parsed.value(QStringLiteral("Library/book")).toString(), bookPath);
        return;
    }

    // Room again: the next move is stored, and every value kept.
    if (fault == QLatin1String("full disk")) {
        filler.close();
        QVERIFY(filler.remove());
        StoredBook book(name);
        QVERIFY(book.moveToPage(3));
        const QMap<QString, QVariant> parsed = parsedSettings(file, m_dir->path());
        QCOMPARE(parsed.value(QStringLiteral("Reading/book")).toInt(), 3);
        for (const Kept &kept : keptValues()) {
            QCOMPARE(parsed.value(kept.group + QLatin1Char('/') + kept.key).toString(),
                     kept.value.toString());
        }
    }
}

void TestBadInput::specialBookNames_data()
{
    // The file's name, and whether the book's page is stored under its name (a name that is a
    // setting of "Reading" keeps that setting instead).
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("storesPage");

    for (const char *c : {"\\", "%", "=", ";", "#", "[", "]", "&", "<", "\n", " "}) {
        const QString character = QString::fromLatin1(c);
        const QString row = character == QLatin1String("\n")
                                ? QStringLiteral("newline")
                                : QStringLiteral("'%1'").arg(character);
        QTest::newRow(qPrintable(row)) << QStringLiteral("前%1后.txt").arg(character) << true;
    }
    QTest::newRow("'%1' placeholder") << "a%1b%2.txt" << true;
    QTest::newRow("setting key of Reading") << "FontSize.txt" << false;
    QTest::newRow("current-book key") << "CurrentBook.txt" << false;
}

void TestBadInput::specialBookNames()
{
    QFETCH(QString, fileName);
    QFETCH(bool, storesPage);

    storeKeptValues();
    const QString path = writeFile(fileName, sixPages());
    QVERIFY(!path.isEmpty());
    const QString name = QFileInfo(path).baseName();
    m_config->addBook(path);
    m_config->setCurrentBook(name);
    QCOMPARE(m_config->currentBook(), name);

    {
        StoredBook book{QString()};
        QCOMPARE(book.bookName, name);
        QVERIFY(book.textCodec);
        QCOMPARE(book.pageTitles.size(), 6);
        QVERIFY(book.moveToPage(4));
    }
    m_config->addBookmark(name, 4, QStringLiteral("第4章"));
    StoredBook reopened(name);
    QCOMPARE(reopened.currentPage, storesPage ? 4 : 0);

    // On disk, parsed afresh: the library entry, the page, the bookmark, every other value.
    const QMap<QString, QVariant> parsed = parsedSettings(settingsFile(), m_dir->path());
    QCOMPARE(m_config->value(ConfigKeys::LibraryGroup, name).toString(), path);
    QCOMPARE(m_config->bookPosition(name), storesPage ? 4 : 0);
    QVERIFY(
        m_config->allKeys(ConfigKeys::BookmarkGroup).contains(name + QStringLiteral("_第4章_4")));
    QCOMPARE(parsed.value(QStringLiteral("Reading/CurrentBook")).toString(), name);
    QCOMPARE(parsed.value(QStringLiteral("Reading/FontSize")).toDouble(), 15.5);
    verifyKeptValues();
}

QTEST_GUILESS_MAIN(TestBadInput)
#include "tst_badinput.moc"
