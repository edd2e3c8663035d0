// SPDX-License-Identifier: GPL-3.0-or-later
// Two readers at once on one settings file: each turns pages and adds bookmarks in its own
// book, as fast as it can. Afterwards the file parses, both books' last pages are stored, every
// bookmark either reader added is there and nothing the file held before is lost.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include "core/book/bookbrowser.h"
#include "storedbook.h"
#include "core/settings/readerconfig.h"

#include <cstring>
#include <memory>

namespace
{

constexpr int Moves = 1000;
constexpr int BookmarkEvery = 10;
constexpr int Pages = 90;
// In the second kind of run every stored page has two digits, so that most writes leave the
// file the same size: the settings layer must still see the other reader's writes.
constexpr int FirstTwoDigitPage = 10;

// The second process: opens `book` and makes `moves` moves of every kind (with `sameSize`,
// only jumps between pages of two digits), adding a bookmark every few moves. Prints each bookmark
// key it added and, last, the page it ended on.
int runWorker(const QString &book, int moves, bool sameSize)
{
    StoredBook browser(book);
    if (!browser.textCodec || browser.pageTitles.size() != Pages)
        return 2;
    ReaderConfig *config = ReaderConfig::Instance();
    QRandomGenerator random(quint32(qHash(book)));
    QTextStream out(stdout);
    for (int i = 0; i < moves; ++i) {
        switch (sameSize ? 2 : random.bounded(4)) {
        case 0:
            if (!browser.moveNext())
                browser.movePrevious();
            break;
        case 1:
            if (!browser.movePrevious())
                browser.moveNext();
            break;
        case 2:
            browser.moveToPage(FirstTwoDigitPage + int(random.bounded(Pages - FirstTwoDigitPage)));
            break;
        default:
            browser.moveToRatio(float(random.generateDouble()));
            break;
        }
        if (i % BookmarkEvery == 0) {
            const int page = browser.currentPage;
            config->addBookmark(book, page, browser.pageTitle(page));
            out << "bookmark " << book << '_' << browser.pageTitle(page) << '_' << page << '\n';
        }
    }
    out << "position " << browser.currentPage << '\n';
    return 0;
}

QByteArray pagedBook()
{
    QByteArray bytes = "preface\n";
    for (int i = 1; i < Pages; ++i)
        bytes += "第" + QByteArray::number(i) + "章\ntext\n";
    return bytes;
}

} // namespace

class TestTwoInstances : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void concurrentMovesAndBookmarks_data();
    void concurrentMovesAndBookmarks();

private:
    QString writeBook(const QString &name) const;
    // The file parsed afresh, not through this process's cached copy of it.
    QMap<QString, QVariant> parsedFile(QSettings::Status *status) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestTwoInstances::initTestCase()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestTwoInstances::init()
{
    QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName()).clear();
}

QString TestTwoInstances::writeBook(const QString &name) const
{
    const QString path = m_dir->filePath(name + QStringLiteral(".txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pagedBook()) != pagedBook().size())
        return QString();
    return path;
}

QMap<QString, QVariant> TestTwoInstances::parsedFile(QSettings::Status *status) const
{
    const QString source =
        QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName())
            .fileName();
    const QString copy =
        m_dir->filePath(QStringLiteral("copy-%1.conf")).arg(QRandomGenerator::global()->generate());
    QMap<QString, QVariant> values;
    if (!QFile::copy(source, copy)) {
        *status = QSettings::AccessError;
        return values;
    }
    QSettings settings(copy, QSettings::IniFormat);
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key));
    *status = settings.status();
    return values;
}

void TestTwoInstances::concurrentMovesAndBookmarks_data()
{
    QTest::addColumn<bool>("sameSize");
    QTest::newRow("moves of every kind") << false;
    QTest::newRow("writes of the same size") << true;
}

void TestTwoInstances::concurrentMovesAndBookmarks()
{
    QFETCH(bool, sameSize);
    // What the reader has stored before: every group, including bookmarks and history.
    ReaderConfig *config = ReaderConfig::Instance();
    const QStringList books = {QStringLiteral("甲书"), QStringLiteral("乙书")};
    for (const QString &book : books) {
        const QString path = writeBook(book);
        QVERIFY(!path.isEmpty());
        config->addBook(path);
    }
    config->setValue(ConfigKeys::LibraryGroup, QStringLiteral("other"), QStringLiteral("/x.txt"));
    config->setWindowSize(QSize(1200, 800));
    config->setValue(ConfigKeys::WindowGroup, ConfigKeys::ToolbarState, 1);
    config->setTextColor(QColor(1, 2, 3));
    config->setValue(ConfigKeys::ReadingGroup, QStringLiteral("other"), 17);
    config->setValue(ConfigKeys::ShotcutsGroup, QStringLiteral("nextpage"),
                     QStringLiteral("Ctrl+N"));
    config->setValue(ConfigKeys::HistoryGroup, QStringLiteral("20200930123456"),
                     QStringLiteral("other"));
    config->setValue(ConfigKeys::BookmarkGroup, QStringLiteral("other_第一章_1"),
                     QStringLiteral("20200930123456"));
    QSettings::Status status = QSettings::NoError;
    const QMap<QString, QVariant> before = parsedFile(&status);
    QCOMPARE(status, QSettings::NoError);
    QVERIFY(before.size() > 10);

    QProcess workers[2];
    for (int i = 0; i < 2; ++i) {
        workers[i].setProgram(QCoreApplication::applicationFilePath());
        workers[i].setArguments({QStringLiteral("--worker"), books.at(i), QString::number(Moves),
                                 sameSize ? QStringLiteral("same-size") : QStringLiteral("any")});
        workers[i].setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    for (QProcess &worker : workers)
        worker.start();
    for (QProcess &worker : workers) {
        QVERIFY(worker.waitForFinished(240000));
        QCOMPARE(worker.exitStatus(), QProcess::NormalExit);
        QCOMPARE(worker.exitCode(), 0);
    }

    const QMap<QString, QVariant> after = parsedFile(&status);
    QCOMPARE(status, QSettings::NoError);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (books.contains(it.key().section(QLatin1Char('/'), 1)) &&
            it.key().startsWith(ConfigKeys::ReadingGroup))
            continue; // the two positions, which the readers moved
        QVERIFY2(after.contains(it.key()), qPrintable(it.key()));
        QCOMPARE(after.value(it.key()), it.value());
    }
    for (int i = 0; i < 2; ++i) {
        const QStringList lines = QString::fromUtf8(workers[i].readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), Moves / BookmarkEvery + 1);
        for (const QString &line : lines) {
            const QString word = line.section(QLatin1Char(' '), 0, 0);
            const QString rest = line.section(QLatin1Char(' '), 1);
            if (word == QLatin1String("bookmark")) {
                const QString key = ConfigKeys::BookmarkGroup + QLatin1Char('/') + rest;
                QVERIFY2(after.contains(key), qPrintable(key));
            } else {
                QCOMPARE(word, QStringLiteral("position"));
                const QString key = ConfigKeys::ReadingGroup + QLatin1Char('/') + books.at(i);
                QCOMPARE(after.value(key).toString(), rest);
            }
        }
    }
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-bramoli"));
    if (argc == 5 && std::strcmp(argv[1], "--worker") == 0)
        return runWorker(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]).toInt(),
                         std::strcmp(argv[4], "same-size") == 0);
    TestTwoInstances test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_twoinstances.moc"
