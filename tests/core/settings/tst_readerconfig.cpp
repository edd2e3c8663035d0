// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "core/settings/readerconfig.h"
#include "filewrites.h"

#include <functional>
#include <memory>

// Checks one shared settings object against real files: values go in through its setters and come
// back through its getters, through a second QSettings object, or as raw bytes from disk. The
// object is fetched once and outlives the cases, while a new temporary directory is put under it
// before a case and removed afterwards. Later cases count writes of the file to tell storing at
// once, batching and deferring apart. A counter therefore has to be created after the file has
// been prepared, and anything pending has to be written before the directory goes.
class TestReaderConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around every data row as well as around every plain case,
    // so two rows of one table don't see each other's settings file.
    void init();
    void cleanup();

    void instanceIsOneObjectWithNamesCopiedOnce();
    void defaultsWithoutFile();
    void textInNumericKeyReadsZero();
    void darkModeStoredAsText();
    void colourAndSizeRoundTrip();
    void changeByAnotherWriterSeenAtOnce_data();
    void changeByAnotherWriterSeenAtOnce();
    void genericHelpers();

    void addBookStoresBaseName();
    void addBookSameNameReplacesPath();
    void addBookRefusesMissingOrNamelessPath_data();
    void addBookRefusesMissingOrNamelessPath();
    void addBooksWritesWhatOneByOneWrites();
    void setCurrentBookWritesCurrentAndHistory();
    void bookmarks();

    void keysAsStored_data();
    void keysAsStored();
    void recordsWrittenAsStored();
    void bookmarkTitleWithSlash();
    void plainKeyUnchangedOnDisk();
    void reservedNames_data();
    void reservedNames();
    void reservedNameKeepsSetting();
    void chineseScript();
    void placeRoundTrip_data();
    void placeRoundTrip();
    void storedPlaceRead_data();
    void storedPlaceRead();

    void corruptFileGivesDefaults();
    void unwritableLocationKeepsWrites_data();
    void unwritableLocationKeepsWrites();
    void batchWritesOnceWhatOneByOneWrites();
    void nestedBatchesWriteOnceAtTheEnd();
    void batchToUnwritableLocationKeepsWrites();

    void deferredStoreReadAtOnceWrittenLater_data();
    void deferredStoreReadAtOnceWrittenLater();
    void deferredStoreSeenByAnotherAccess();
    void deferredStoresWrittenOnce();
    void deferredStoresWrittenAtDestruction();
    void otherBookWritesPendingFirst();
    void batchWritesDeferredStoresWithItsOwn();

private:
    // QSettings builds the native path as base directory, organization name, then application name
    // with ".conf". These two helpers spell the same path out by hand, so they have to agree with
    // the names set in initTestCase() and the base set in init().
    QString settingsDir() const { return m_dir->path() + QStringLiteral("/quorvel"); }
    QString settingsFile() const { return settingsDir() + QStringLiteral("/quorvel-bramoli.conf"); }
    void writeSettingsFile(const QByteArray &bytes) const;
    QByteArray readSettingsFile() const;
    QString makeFile(const QString &relativePath) const;
    // The stamp has a fixed width of 14 digits with the year first, so comparing two stamps as
    // strings compares them in time. The cases rely on this when they bracket a store between two
    // calls of now().
    static QString now()
    {
        return QDateTime::currentDateTime().toString(ConfigKeys::TimestampFormat);
    }

    // Owns the directory that holds both the settings file and the sample books. Resetting or
    // replacing the pointer deletes everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Borrowed from ReaderConfig::Instance() and never deleted here. It is the same object in all
    // cases, so a mode such as deferred writing would carry over if cleanup() did not switch it
    // off.
    ReaderConfig *m_config = nullptr;
};

void TestReaderConfig::initTestCase()
{
    // The names have to be set before the first Instance() call, because the configuration copies
    // them once at that point. Set later, they would not reach it, as
    // instanceIsOneObjectWithNamesCopiedOnce() shows.
    QCoreApplication::setOrganizationName(QStringLiteral("quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-bramoli"));
    m_config = ReaderConfig::Instance();
}

void TestReaderConfig::init()
{
    // Every case gets a settings location of its own.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // setPath() affects QSettings objects constructed from now on, not existing ones. The shared
    // configuration is older than this directory, so the cases depend on it following the new path
    // at its next access.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir->path());
}

void TestReaderConfig::cleanup()
{
    // Whatever a case left pending is written to its own location before that goes.
    m_config->setWritesDeferred(false);
    // This stands before the reset because QVERIFY leaves the function on failure: the directory
    // is then still there, and goes when the next init() replaces the pointer.
    QVERIFY(!m_config->hasPendingWrite());
    m_dir.reset();
}

// Replaces the whole file without going through QSettings, which makes it both the way to prepare
// a starting state and the way to imitate a foreign program. A failing check in here marks the
// case as failed but returns from this helper only, so the caller goes on.
void TestReaderConfig::writeSettingsFile(const QByteArray &bytes) const
{
    QVERIFY(QDir().mkpath(settingsDir()));
    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

QByteArray TestReaderConfig::readSettingsFile() const
{
    // A file that is absent or can't be opened gives an empty array, the same as an empty file.
    // Cases that need to tell these apart test for existence themselves.
    QFile file(settingsFile());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Creates the file and its parent directories below "books", which lies beside the settings
// directory and not in it, so listings of the latter aren't disturbed. The path is returned even
// when the file could not be created; a book that is missing then shows up as a refused addBook().
QString TestReaderConfig::makeFile(const QString &relativePath) const
{
    const QString path = m_dir->path() + QStringLiteral("/books/") + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("text\n");
    return path;
}

void TestReaderConfig::instanceIsOneObjectWithNamesCopiedOnce()
{
    QCOMPARE(ReaderConfig::Instance(), m_config);
    QCOMPARE(m_config->organizationName(), QStringLiteral("quorvel"));
    QCOMPARE(m_config->applicationName(), QStringLiteral("quorvel-bramoli"));

    // The application name is changed after the copy was taken. The configuration must go on
    // naming the old one, or it would start to use a different file in the middle of a run.
    QCoreApplication::setApplicationName(QStringLiteral("someone-else"));
    QCOMPARE(ReaderConfig::Instance()->applicationName(), QStringLiteral("quorvel-bramoli"));
    // Put back for the cases that follow, one of which constructs a ReaderConfig of its own.
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-bramoli"));
}

void TestReaderConfig::defaultsWithoutFile()
{
    // With no file at all, every getter has to supply its own fallback. The same values are
    // expected again in corruptFileGivesDefaults(), so a changed default has to be changed in both
    // places.
    QCOMPARE(m_config->windowSize(), QSize(1000, 600));
    QCOMPARE(m_config->toolbarState(), 0);
    QCOMPARE(m_config->statusbarState(), 1);
    QCOMPARE(m_config->sidebarState(), 1);
    QCOMPARE(m_config->lineSpace(), 1.1);
    QCOMPARE(m_config->darkMode(), false);
    QCOMPARE(m_config->textColor(), QColor(0, 0, 0, 255));
    QCOMPARE(m_config->backgroundColor(), QColor(204, 250, 226, 255));
    QCOMPARE(m_config->searchEngine(), QStringLiteral("Baidu"));
    QCOMPARE(m_config->currentBook(), QString());
    QCOMPARE(m_config->readingHistoryItem(QStringLiteral("20200930123456")), QString());
    QCOMPARE(m_config->bookPosition(QStringLiteral("story")), 0);
    QVERIFY(m_config->childKeys(ConfigKeys::LibraryGroup).isEmpty());
    // Reading alone never creates the file.
    QVERIFY(!QFileInfo::exists(settingsFile()));
}

void TestReaderConfig::textInNumericKeyReadsZero()
{
    // A key that is present but not a number is different from a missing key: "wide" converts to
    // 0, while the absent Height falls back to 600. The default therefore doesn't hide a damaged
    // value.
    writeSettingsFile("[Window]\nWidth=wide\n");
    QCOMPARE(m_config->windowSize(), QSize(0, 600));
}

void TestReaderConfig::darkModeStoredAsText()
{
    m_config->setValue(ConfigKeys::ReadingGroup, ConfigKeys::DarkMode, true);
    QCOMPARE(m_config->darkMode(), true);
    const QByteArray ini = readSettingsFile();
    // The exact bytes matter here: the boolean has to be written as the word "true", directly
    // under its group header. Reading it back through darkMode() alone would not show a change of
    // notation.
    QVERIFY2(ini.contains("[Reading]\nDarkMode=true\n"), ini.constData());

    m_config->setValue(ConfigKeys::ReadingGroup, ConfigKeys::DarkMode, false);
    QCOMPARE(m_config->darkMode(), false);
}

void TestReaderConfig::colourAndSizeRoundTrip()
{
    m_config->setTextColor(QColor(10, 20, 30, 40));
    m_config->setBackgroundColor(QColor(250, 240, 230, 128));
    m_config->setWindowSize(QSize(1280, 720));
    QCOMPARE(m_config->textColor(), QColor(10, 20, 30, 40));
    QCOMPARE(m_config->backgroundColor(), QColor(250, 240, 230, 128));
    QCOMPARE(m_config->windowSize(), QSize(1280, 720));
    // The two single keys show how a colour is split up: blue is the third component, so B of (10,
    // 20, 30, 40) is 30, and alpha of (250, 240, 230, 128) is 128. A getter and setter that
    // swapped components in the same way would pass the round trip but fail here.
    QCOMPARE(m_config->value(ConfigKeys::ReadingGroup, ConfigKeys::TextColorB).toInt(), 30);
    QCOMPARE(m_config->value(ConfigKeys::ReadingGroup, ConfigKeys::BackgroundColorA).toInt(), 128);
}

void TestReaderConfig::changeByAnotherWriterSeenAtOnce_data()
{
    QTest::addColumn<int>("historyEntries");
    QTest::addColumn<bool>("deferred");
    QTest::newRow("small file") << 0 << false;
    // Large enough that Qt would drop the parsed file from its cache after every access,
    // which the configuration prevents: a change must still be seen.
    QTest::newRow("long history") << 2000 << false;
    // The other writer comes while the store is still pending.
    QTest::newRow("small file, deferred") << 0 << true;
    QTest::newRow("long history, deferred") << 2000 << true;
}

void TestReaderConfig::changeByAnotherWriterSeenAtOnce()
{
    QFETCH(int, historyEntries);
    QFETCH(bool, deferred);
    // The mode is set before the first store, so in the deferred rows the search engine below is
    // still waiting in memory when the second writer arrives.
    m_config->setWritesDeferred(deferred);
    if (historyEntries > 0) {
        // The history is written through a separate object that is destroyed at the end of this
        // block, and a QSettings destructor writes what it holds. The configuration then meets a
        // file that is already large.
        QSettings history(QStringLiteral("quorvel"), QStringLiteral("quorvel-bramoli"));
        history.beginGroup(ConfigKeys::HistoryGroup);
        // The keys are counted up from a 14-digit number and need not be real times: entry 99
        // becomes 20200101000099. For this case just their number and length count.
        for (int i = 0; i < historyEntries; ++i)
            history.setValue(QString::number(20200101000000LL + i), QStringLiteral("story"));
    }
    m_config->setValue(ConfigKeys::WebGroup, ConfigKeys::SearchEngine, QStringLiteral("Bing"));
    QCOMPARE(m_config->searchEngine(), QStringLiteral("Bing"));
    // Proves that the row really tests what its name says: pending in the deferred rows, already
    // written in the others.
    QCOMPARE(m_config->hasPendingWrite(), deferred);

    {
        // Within one process Qt shares unsaved values between objects on the same file, so this
        // later value replaces "Bing" even where "Bing" was never written. The block ends the
        // object's life and with it forces the write.
        QSettings other(QStringLiteral("quorvel"), QStringLiteral("quorvel-bramoli"));
        other.setValue(QStringLiteral("Web/SearchEngine"), QStringLiteral("Sogou"));
    }
    QCOMPARE(m_config->searchEngine(), QStringLiteral("Sogou"));

    // Outside the process, too: the file is rewritten behind the settings layer's back, while
    // a store of another key is pending, which is kept.
    m_config->setValue(ConfigKeys::WebGroup, ConfigKeys::TranslateEngine, QStringLiteral("DeepL"));
    // Truncates the file to one key. In the rows that write at once, TranslateEngine was already
    // in the old file and is lost with it; in the deferred rows it exists in memory and is laid
    // over the new content.
    writeSettingsFile("[Web]\nSearchEngine=Google\n");
    QCOMPARE(m_config->searchEngine(), QStringLiteral("Google"));
    // Deferred gives "DeepL", at once gives an empty string, as a key that no longer exists.
    QCOMPARE(m_config->value(ConfigKeys::WebGroup, ConfigKeys::TranslateEngine).toString(),
             deferred ? QStringLiteral("DeepL") : QString());
    // The flush has to merge, not overwrite: "Google" came from outside while a store was pending,
    // and has to survive the write of the other key.
    QVERIFY(m_config->flush());
    QCOMPARE(groupOnDisk(settingsFile(), ConfigKeys::WebGroup).value(ConfigKeys::SearchEngine),
             QStringLiteral("Google"));
}

void TestReaderConfig::genericHelpers()
{
    m_config->setValue(ConfigKeys::LibraryGroup, QStringLiteral("a"), QStringLiteral("/a.txt"));
    m_config->setValue(ConfigKeys::LibraryGroup, QStringLiteral("b"), QStringLiteral("/b.txt"));
    m_config->setValue(ConfigKeys::HistoryGroup, QStringLiteral("20200930123456"),
                       QStringLiteral("a"));
    // The keys come back sorted, which lets the cases compare whole lists and take the last
    // history key as the newest.
    QCOMPARE(m_config->childKeys(ConfigKeys::LibraryGroup),
             QStringList({QStringLiteral("a"), QStringLiteral("b")}));

    // An empty key must not stand for the whole group.
    m_config->removeKey(ConfigKeys::LibraryGroup, QString());
    QCOMPARE(m_config->childKeys(ConfigKeys::LibraryGroup).size(), 2);

    m_config->removeKey(ConfigKeys::LibraryGroup, QStringLiteral("a"));
    QCOMPARE(m_config->childKeys(ConfigKeys::LibraryGroup), QStringList{QStringLiteral("b")});

    m_config->removeGroup(ConfigKeys::LibraryGroup);
    QVERIFY(m_config->childKeys(ConfigKeys::LibraryGroup).isEmpty());
    // The history entry was put in next to the two books so that removing the library group can be
    // shown to stop at that group.
    QCOMPARE(m_config->readingHistoryItem(QStringLiteral("20200930123456")), QStringLiteral("a"));
}

void TestReaderConfig::addBookStoresBaseName()
{
    // The key is the file name up to its first dot, as QFileInfo::baseName() cuts it: "Vol.2.txt"
    // becomes "Vol", not "Vol.2".
    const QString path = makeFile(QStringLiteral("Vol.2.txt"));
    m_config->addBook(path);
    QCOMPARE(m_config->childKeys(ConfigKeys::LibraryGroup), QStringList{QStringLiteral("Vol")});
    QCOMPARE(m_config->value(ConfigKeys::LibraryGroup, QStringLiteral("Vol")).toString(), path);

    // The path is kept as handed over, not normalised.
    const QString untidy = m_dir->path() + QStringLiteral("/books/../books/Vol.2.txt");
    // Both paths lead to the same file and the same key, so this replaces the entry instead of
    // adding one. Had the path been tidied first, the stored value would be equal to the first
    // one.
    m_config->addBook(untidy);
    QCOMPARE(m_config->value(ConfigKeys::LibraryGroup, QStringLiteral("Vol")).toString(), untidy);
}

void TestReaderConfig::addBookSameNameReplacesPath()
{
    // Books are told apart by base name alone. "a/story.txt" and "b/story.txt" share the key
    // "story", so the second path takes the place of the first and the list stays at one entry.
    m_config->addBook(makeFile(QStringLiteral("a/story.txt")));
    const QString second = makeFile(QStringLiteral("b/story.txt"));
    m_config->addBook(second);
    QCOMPARE(m_config->childKeys(ConfigKeys::LibraryGroup), QStringList{QStringLiteral("story")});
    QCOMPARE(m_config->value(ConfigKeys::LibraryGroup, QStringLiteral("story")).toString(), second);
}

void TestReaderConfig::addBookRefusesMissingOrNamelessPath_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << QStringLiteral("missing.txt") << false
                                  << QStringLiteral(" not exists");
    // ".txt" does exist, but everything before its first dot is empty, which leaves no key to
    // store the path under.
    QTest::newRow("no base name") << QStringLiteral(".txt") << true
                                  << QStringLiteral(" has no book name, not added");
}

void TestReaderConfig::addBookRefusesMissingOrNamelessPath()
{
    QFETCH(QString, relativePath);
    QFETCH(bool, create);
    QFETCH(QString, message);
    // When the file is not to be created, just the path is put together; calling makeFile() would
    // create it and defeat the row.
    const QString path =
        create ? makeFile(relativePath) : m_dir->path() + QStringLiteral("/books/") + relativePath;
    // Checks the starting condition, since makeFile() doesn't report a failure. Without it the
    // nameless row could be refused as a missing file.
    QCOMPARE(QFileInfo::exists(path), create);

    // The expected message has to be announced before the call, and Qt Test fails the case if it
    // never arrives. The quotes and spaces are those qDebug() puts around and between streamed
    // strings, so changing how the line is streamed changes this text too.
    QTest::ignoreMessage(QtDebugMsg,
                         qPrintable(QStringLiteral("\"%1\" \"%2\" \n").arg(path, message)));
    m_config->addBook(path);
    QVERIFY(m_config->childKeys(ConfigKeys::LibraryGroup).isEmpty());
    // A refused book must not leave an empty settings file behind either.
    QVERIFY(!QFileInfo::exists(settingsFile()));
}

// Many books at once store what adding them one by one stores, to the byte: the same keys,
// values and order, the later of two files of one name winning, nothing for a missing or a
// nameless file, each of which is logged all the same.
void TestReaderConfig::addBooksWritesWhatOneByOneWrites()
{
    // The starting content has a "story" entry that the list below replaces, a "zeta" entry that
    // it doesn't mention, and a reading group that adding books has no reason to touch.
    const QByteArray before = "[Library]\nstory=/old/story.txt\nzeta=/old/zeta.txt\n\n"
                              "[Reading]\nCurrentBook=zeta\nzeta=4\n";
    const QString missing = m_dir->path() + QStringLiteral("/books/gone.txt");
    // Created once, outside the loop, like the paths below, so that both rounds store the same
    // text and the files can be compared byte for byte.
    const QString nameless = makeFile(QStringLiteral(".txt"));
    const QStringList paths = {
        makeFile(QStringLiteral("a/story.txt")),
        makeFile(QStringLiteral("Vol.2.txt")),
        missing,
        nameless,
        makeFile(QStringLiteral("青山.txt")),
        makeFile(QStringLiteral("a\\b.txt")),
        makeFile(QStringLiteral("x%2Fy.txt")),
        makeFile(QStringLiteral("b/story.v2.txt")),
        makeFile(QStringLiteral("B.TXT")),
        makeFile(QStringLiteral("a/story.txt")),
    };

    QByteArray stored[2];
    // Round 0 adds the books singly and round 1 all together. The order matters for the checks
    // after the loop, which go through the configuration and so read the location selected last,
    // that of the addBooks() round.
    for (const int batch : {0, 1}) {
        const QString dir =
            m_dir->path() + (batch ? QStringLiteral("/batch") : QStringLiteral("/one-by-one"));
        // Gives each round its own file with the same starting content. The configuration has to
        // follow the path change between the rounds.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/quorvel")));
        QFile file(dir + QStringLiteral("/quorvel/quorvel-bramoli.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), qint64(before.size()));
        // Closing writes out the buffered bytes before the configuration reads the file. The same
        // QFile is opened again for reading further down.
        file.close();

        // An announced message is used up by one arrival, so both are announced in each round.
        // This also shows that adding in bulk logs the refused files just as adding singly does.
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable(QStringLiteral("\"%1\" \" not exists\" \n").arg(missing)));
        QTest::ignoreMessage(
            QtDebugMsg,
            qPrintable(QStringLiteral("\"%1\" \" has no book name, not added\" \n").arg(nameless)));
        if (batch) {
            m_config->addBooks(paths);
        } else {
            for (const QString &path : paths)
                m_config->addBook(path);
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        stored[batch] = file.readAll();
    }
    // Comparing bytes covers the order of keys and the escaping as well as the values, which
    // reading key by key would not.
    QCOMPARE(stored[1], stored[0]);
    QCOMPARE(m_config->value(ConfigKeys::LibraryGroup, QStringLiteral("story")).toString(),
             paths.last());
    // Seven keys: story, zeta, Vol, 青山, a\b, x%2Fy and B. The ten paths include two refused ones
    // and three that all reduce to "story", so six names remain, and "zeta" was there before.
    QCOMPARE(m_config->allKeys(ConfigKeys::LibraryGroup).size(), 7);
    QCOMPARE(m_config->currentBook(), QStringLiteral("zeta"));
}

void TestReaderConfig::setCurrentBookWritesCurrentAndHistory()
{
    // The stamp is taken inside setCurrentBook() and can't be known exactly. Taking the time
    // before and after gives a range it has to fall in, even if the clock moves on to the next
    // second during the call.
    const QString before = now();
    m_config->setCurrentBook(QStringLiteral("story"));
    const QString after = now();

    QCOMPARE(m_config->currentBook(), QStringLiteral("story"));
    const QStringList keys = m_config->childKeys(ConfigKeys::HistoryGroup);
    QCOMPARE(keys.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{14}$")).match(keys.first()).hasMatch(),
             qPrintable(keys.first()));
    QVERIFY(keys.first() >= before && keys.first() <= after);
    QCOMPARE(m_config->readingHistoryItem(keys.first()), QStringLiteral("story"));
    // An unknown time stamp gives an empty string instead of some neighbouring entry.
    QCOMPARE(m_config->readingHistoryItem(QStringLiteral("19990101000000")), QString());

    // A second opening adds an entry, unless it falls in the same second, where it replaces.
    const QString secondBefore = now();
    m_config->setCurrentBook(QStringLiteral("other"));
    const QString secondAfter = now();
    QCOMPARE(m_config->currentBook(), QStringLiteral("other"));
    const QStringList again = m_config->childKeys(ConfigKeys::HistoryGroup);
    // History keys are sorted stamps, so the last one belongs to the newest opening.
    QCOMPARE(m_config->readingHistoryItem(again.last()), QStringLiteral("other"));
    // If both readings of the clock agree, the stamp in between is known. Equal to the first key,
    // the entry was replaced and one remains; later than it, there are two. If the second changed
    // during the call, either value is possible and the number of entries is left unchecked.
    if (secondBefore == secondAfter && secondAfter == keys.first())
        QCOMPARE(again.size(), 1);
    else if (secondBefore == secondAfter)
        QCOMPARE(again, QStringList({keys.first(), secondAfter}));

    // The name is recorded without any check, the empty one too.
    m_config->setCurrentBook(QString());
    QCOMPARE(m_config->currentBook(), QString());
}

void TestReaderConfig::bookmarks()
{
    const QString before = now();
    // The key is book, title and page joined by "_", and the value is the time. Adding the same
    // bookmark twice therefore renews the stamp of one entry instead of making two.
    m_config->addBookmark(QStringLiteral("story"), 12, QStringLiteral("第三章"));
    m_config->addBookmark(QStringLiteral("story"), 12, QStringLiteral("第三章"));
    const QString after = now();
    QCOMPARE(m_config->childKeys(ConfigKeys::BookmarkGroup),
             QStringList{QStringLiteral("story_第三章_12")});
    const QString stamp =
        m_config->value(ConfigKeys::BookmarkGroup, QStringLiteral("story_第三章_12")).toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{14}$")).match(stamp).hasMatch(),
             qPrintable(stamp));
    QVERIFY(stamp >= before && stamp <= after);

    // Without a book name nothing is stored, so the list still holds the one entry from above.
    m_config->addBookmark(QString(), 3, QStringLiteral("Title"));
    QCOMPARE(m_config->childKeys(ConfigKeys::BookmarkGroup).size(), 1);

    // Stored, though readers that split at "_" will see four fields and pass it over.
    m_config->addBookmark(QStringLiteral("my_story"), 3, QStringLiteral("Title"));
    QVERIFY(m_config->childKeys(ConfigKeys::BookmarkGroup)
                .contains(QStringLiteral("my_story_Title_3")));

    // A title that looks like a placeholder is kept as it is.
    m_config->addBookmark(QStringLiteral("story"), 4, QStringLiteral("涨了%1成"));
    QVERIFY(m_config->childKeys(ConfigKeys::BookmarkGroup)
                .contains(QStringLiteral("story_涨了%1成_4")));
}

// Keys as existing settings files hold them, in the settings layer's own INI text: the key
// the program uses, and the same key in the file.
void TestReaderConfig::keysAsStored_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("raw");
    // The settings layer escapes keys on its own: a backslash becomes %5C and a space %20, while
    // letters and digits stay as they are.
    QTest::newRow("backslash in a book name")
        << ConfigKeys::LibraryGroup << QStringLiteral("a\\b") << QByteArray("a%5Cb");
    // The percent sign itself is escaped to %25, so a name that already contains "%2F" becomes
    // "%252F" and comes back as the text "%2F", not as a slash. The two spellings in these rows
    // must stay different keys.
    QTest::newRow("%2F in a book name, upper case")
        << ConfigKeys::LibraryGroup << QStringLiteral("x%2Fy") << QByteArray("x%252Fy");
    QTest::newRow("%2f in a book name, lower case")
        << ConfigKeys::LibraryGroup << QStringLiteral("x%2fy") << QByteArray("x%252fy");
    QTest::newRow("percent alone")
        << ConfigKeys::ReadingGroup << QStringLiteral("50% off") << QByteArray("50%25%20off");
    QTest::newRow("backslash in a position key")
        << ConfigKeys::ReadingGroup << QStringLiteral("a\\b") << QByteArray("a%5Cb");
    QTest::newRow("Chinese bookmark")
        << ConfigKeys::BookmarkGroup << QStringLiteral("story_第三章_12")
        << QByteArray("story_%U7B2C%U4E09%U7AE0_12");
    // A "/" in a QSettings key separates levels and is written as a backslash in the INI text. The
    // backslash in this row is thus the separator, whereas one that belongs to a name appears as
    // %5C.
    QTest::newRow("bookmark of a title with '/'")
        << ConfigKeys::BookmarkGroup << QStringLiteral("story_第十章 上/下_9")
        << QByteArray("story_%U7B2C%U5341%U7AE0%20%U4E0A\\%U4E0B_9");
}

void TestReaderConfig::keysAsStored()
{
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(QByteArray, raw);

    // Read from the file as it is: listed, read and removed by the key itself.
    const QByteArray file = "[" + group.toLatin1() + "]\n" + raw + "=7\n";
    writeSettingsFile(file);
    // allKeys() is used here because the row with "/" is a key one level down, which childKeys()
    // would leave out.
    QCOMPARE(m_config->allKeys(group), QStringList{key});
    QCOMPARE(m_config->value(group, key).toInt(), 7);
    const QList<QPair<QString, QString>> listed{{key, QStringLiteral("7")}};
    QCOMPARE(m_config->stringValues(group), listed);
    m_config->removeKey(group, key);
    QVERIFY(m_config->allKeys(group).isEmpty());
    // Looks for the raw spelling in the file. Removing by the plain key has to hit the escaped
    // entry and not silently miss it.
    QVERIFY2(!readSettingsFile().contains(raw), readSettingsFile().constData());

    // Written back byte for byte.
    m_config->setValue(group, key, 7);
    // Equality with the original holds because removing the last key also removed the group
    // header; storing the key again creates the header and the line anew.
    QCOMPARE(readSettingsFile(), file);
}

// The reading records reach the file without any escaping of their own.
void TestReaderConfig::recordsWrittenAsStored()
{
    const QString backslashed = makeFile(QStringLiteral("a\\b.txt"));
    m_config->addBook(backslashed);
    m_config->addBook(makeFile(QStringLiteral("x%2Fy.txt")));
    m_config->addBook(makeFile(QStringLiteral("x%2fy.txt")));
    QVERIFY(m_config->setBookPosition(QStringLiteral("a\\b"), 4));
    QVERIFY(m_config->setBookPosition(QStringLiteral("x%2fy"), 5));
    m_config->addBookmark(QStringLiteral("a\\b"), 9, QStringLiteral("第十章 上/下"));

    const QByteArray ini = readSettingsFile();
    // Values follow other rules than keys: in a value a backslash is doubled, while in the key of
    // the same line it is written as %5C.
    QByteArray path = backslashed.toLatin1();
    path.replace("\\", "\\\\");
    QVERIFY2(ini.contains("\na%5Cb=" + path + "\n"), ini.constData());
    // The key carries %252F, but the path after "=" keeps its "%2F" unchanged, since a percent
    // sign is not escaped in a value.
    QVERIFY2(ini.contains("\nx%252Fy=" + m_dir->path().toLatin1() + "/books/x%2Fy.txt\n"),
             ini.constData());
    QVERIFY2(ini.contains("\nx%252fy=" + m_dir->path().toLatin1() + "/books/x%2fy.txt\n"),
             ini.constData());
    QVERIFY2(ini.contains("[Reading]\na%5Cb=4\nx%252fy=5\n"), ini.constData());
    // The value is a time stamp that the case doesn't know, so the comparison stops at its first
    // digit.
    QVERIFY2(ini.contains("[Bookmark]\na%5Cb_%U7B2C%U5341%U7AE0%20%U4E0A\\%U4E0B_9=2"),
             ini.constData());

    QCOMPARE(m_config->bookPosition(QStringLiteral("a\\b")), 4);
    QCOMPARE(m_config->bookPosition(QStringLiteral("x%2fy")), 5);
    // A position was stored for the lower-case spelling alone. The upper-case one has to be absent
    // and give 0, which shows that the two names don't run together in memory either.
    QCOMPARE(m_config->bookPosition(QStringLiteral("x%2Fy")), 0);
    QCOMPARE(
        m_config->allKeys(ConfigKeys::LibraryGroup),
        QStringList({QStringLiteral("a\\b"), QStringLiteral("x%2Fy"), QStringLiteral("x%2fy")}));
}

// A page title can hold '/': its bookmark key is a sub-key, which only allKeys() lists.
void TestReaderConfig::bookmarkTitleWithSlash()
{
    writeSettingsFile("[Bookmark]\n"
                      "story_%U7B2C%U4E09%U7AE0_12=20240101120000\n"
                      "story_%U7B2C%U5341%U7AE0%20%U4E0A\\%U4E0B_9=20240102120000\n");
    const QString slashed = QStringLiteral("story_第十章 上/下_9");
    const QString plain = QStringLiteral("story_第三章_12");
    QCOMPARE(m_config->childKeys(ConfigKeys::BookmarkGroup), QStringList{plain});
    const QStringList keys = m_config->allKeys(ConfigKeys::BookmarkGroup);
    QCOMPARE(keys, QStringList({plain, slashed}));
    // The page title is recovered by splitting at "_", giving exactly three parts here. The slash
    // stays inside the middle part because the key comes back as one string.
    QCOMPARE(keys.last().split(QLatin1Char('_'), Qt::SkipEmptyParts),
             QStringList(
                 {QStringLiteral("story"), QStringLiteral("第十章 上/下"), QStringLiteral("9")}));
    QCOMPARE(m_config->value(ConfigKeys::BookmarkGroup, slashed).toString(),
             QStringLiteral("20240102120000"));

    m_config->removeKey(ConfigKeys::BookmarkGroup, slashed);
    QCOMPARE(m_config->allKeys(ConfigKeys::BookmarkGroup), QStringList{plain});
    // Removing the nested key leaves neither an empty level nor a changed neighbour; the remaining
    // line is byte for byte what was put in.
    QCOMPARE(readSettingsFile(),
             QByteArray("[Bookmark]\nstory_%U7B2C%U4E09%U7AE0_12=20240101120000\n"));
}

void TestReaderConfig::plainKeyUnchangedOnDisk()
{
    // The same book name is a key in two groups, a page in one and a path in the other. Storing a
    // page must change the first and leave the second alone.
    writeSettingsFile("[Reading]\nstory=7\n\n[Library]\nstory=/books/story.txt\n");
    QCOMPARE(m_config->bookPosition(QStringLiteral("story")), 7);
    QVERIFY(m_config->setBookPosition(QStringLiteral("story"), 8));
    const QByteArray ini = readSettingsFile();
    QVERIFY2(ini.contains("[Reading]\nstory=8\n"), ini.constData());
    QVERIFY2(ini.contains("[Library]\nstory=/books/story.txt\n"), ini.constData());
    QCOMPARE(m_config->childKeys(ConfigKeys::ReadingGroup), QStringList{QStringLiteral("story")});
}

void TestReaderConfig::reservedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("reserved");
    // Book positions share the Reading group with these settings, so a book with such a name would
    // overwrite the setting. Each key listed here has to be refused; a new setting in that group
    // needs a row here as well as an entry among the reserved names.
    for (const QString &key :
         {ConfigKeys::CurrentBook, ConfigKeys::FontFamily, ConfigKeys::FontSize,
          ConfigKeys::LineSpace, ConfigKeys::CharacterSpace, ConfigKeys::ParagraphSpace,
          ConfigKeys::RemoveEmptyLine, ConfigKeys::DarkMode, ConfigKeys::TextColorR,
          ConfigKeys::TextColorG, ConfigKeys::TextColorB, ConfigKeys::TextColorA,
          ConfigKeys::BackgroundColorR, ConfigKeys::BackgroundColorG, ConfigKeys::BackgroundColorB,
          ConfigKeys::BackgroundColorA, ConfigKeys::ChineseScript})
        QTest::newRow(qPrintable(key)) << key << true;
    // The empty name is treated as reserved, so that it can't be used as a key for a position.
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("book") << QStringLiteral("story") << false;
    // The comparison is case-sensitive and covers the whole name. "fontsize" and "DarkModeNovel"
    // are therefore ordinary book names, and so is "Reading", which names the group and is not a
    // key in it.
    QTest::newRow("other case") << QStringLiteral("fontsize") << false;
    QTest::newRow("longer") << QStringLiteral("DarkModeNovel") << false;
    QTest::newRow("group name") << QStringLiteral("Reading") << false;
}

void TestReaderConfig::reservedNames()
{
    QFETCH(QString, name);
    QFETCH(bool, reserved);
    QCOMPARE(ReaderConfig::isReservedReadingKey(name), reserved);

    writeSettingsFile("[Reading]\nCurrentBook=story\nFontSize=15\nLineSpace=2\nDarkMode=true\n"
                      "TextColorR=9\n");
    const QByteArray before = readSettingsFile();
    // The return value is the caller's sign that the page was not kept: false for a reserved name,
    // true otherwise.
    QCOMPARE(m_config->setBookPosition(name, 3), !reserved);
    if (reserved) {
        // A reserved name reads as page 0 even when the file has a number under it. For "FontSize"
        // the stored 15 must not be taken for a page.
        QCOMPARE(m_config->bookPosition(name), 0);
        QCOMPARE(readSettingsFile(), before);
    } else {
        QCOMPARE(m_config->bookPosition(name), 3);
    }
}

void TestReaderConfig::reservedNameKeepsSetting()
{
    writeSettingsFile("[Reading]\nFontSize=15\nLineSpace=2\nTextColorR=9\n");
    QVERIFY(!m_config->setBookPosition(ConfigKeys::FontSize, 3));
    QVERIFY(!m_config->setBookPosition(ConfigKeys::LineSpace, 1));
    QCOMPARE(m_config->bookPosition(ConfigKeys::FontSize), 0);
    QCOMPARE(m_config->bookPosition(ConfigKeys::TextColorR), 0);
    QCOMPARE(m_config->value(ConfigKeys::ReadingGroup, ConfigKeys::FontSize).toDouble(), 15.0);
    QCOMPARE(m_config->lineSpace(), 2.0);
    // Just the red part is in the file. Green and blue fall back to 0 and alpha to 255, which is
    // the colour that QColor(9, 0, 0) describes.
    QCOMPARE(m_config->textColor(), QColor(9, 0, 0));
}

void TestReaderConfig::chineseScript()
{
    // Without a stored value the getter gives this name and not an empty string.
    QCOMPARE(m_config->chineseScript(), QStringLiteral("AsWritten"));
    writeSettingsFile("[Reading]\nChineseScript=Traditional\n");
    QCOMPARE(m_config->chineseScript(), QStringLiteral("Traditional"));
    // A book of that name keeps no page there, and leaves the setting alone.
    QVERIFY(!m_config->setBookPosition(ConfigKeys::ChineseScript, 4));
    QCOMPARE(m_config->chineseScript(), QStringLiteral("Traditional"));
}

// The place in a page: its own group, the book name as the key exactly, "page:offset".
void TestReaderConfig::placeRoundTrip_data()
{
    QTest::addColumn<QString>("book");
    QTest::addColumn<QByteArray>("line");
    // The place is one text, page and offset joined by a colon, so 3 and 1200 are stored together
    // as "3:1200" and can't come from two different moments.
    QTest::newRow("plain") << QStringLiteral("story") << QByteArray("story=3:1200");
    // "CurrentBook" is refused as a position key, yet a place for it is accepted, because the
    // Offset group holds nothing but book names.
    QTest::newRow("named like a reading key")
        << QStringLiteral("CurrentBook") << QByteArray("CurrentBook=3:1200");
    QTest::newRow("named like the group")
        << QStringLiteral("Offset") << QByteArray("Offset=3:1200");
    QTest::newRow("Chinese") << QStringLiteral("呼兰河传")
                             << QByteArray("%U547C%U5170%U6CB3%U4F20=3:1200");
}

void TestReaderConfig::placeRoundTrip()
{
    QFETCH(QString, book);
    QFETCH(QByteArray, line);
    writeSettingsFile("[Reading]\nCurrentBook=story\nstory=3\n");
    QVERIFY(m_config->setBookPlace(book, 3, 1200));
    const ReaderConfig::Place place = m_config->bookPlace(book);
    QVERIFY(place.valid);
    QCOMPARE(place.page, 3);
    QCOMPARE(place.offset, 1200);
    const QByteArray ini = readSettingsFile();
    // The line has to follow the header directly, which makes it the first key of the group and
    // shows that no extra level or escaping has crept in.
    QVERIFY2(ini.contains("[Offset]\n" + line + "\n"), ini.constData());
    // Nothing else moved.
    QVERIFY2(ini.contains("[Reading]\nCurrentBook=story\nstory=3\n"), ini.constData());
    QCOMPARE(m_config->childKeys(ConfigKeys::OffsetGroup), QStringList{book});
}

void TestReaderConfig::storedPlaceRead_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("offset");
    QTest::newRow("page and offset") << QByteArray("4:250") << true << 4 << 250;
    // Page 0 with offset 0 is a real place. Its numbers are the same as those of an unreadable
    // one, so a caller has to look at the valid flag and not at the numbers.
    QTest::newRow("top of page 0") << QByteArray("0:0") << true << 0 << 0;
    QTest::newRow("no offset") << QByteArray("4") << false << 0 << 0;
    QTest::newRow("no page") << QByteArray(":250") << false << 0 << 0;
    QTest::newRow("negative") << QByteArray("4:-5") << false << 0 << 0;
    QTest::newRow("words") << QByteArray("four:ten") << false << 0 << 0;
    // The offset is larger than the greatest 32-bit int, 2147483647, and its conversion fails. The
    // page part "4" is readable, but the result is refused as a whole and page is 0, not 4.
    QTest::newRow("too large") << QByteArray("4:99999999999") << false << 0 << 0;
}

void TestReaderConfig::storedPlaceRead()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, valid);
    QFETCH(int, page);
    QFETCH(int, offset);
    writeSettingsFile("[Offset]\nstory=" + stored + "\n");
    const ReaderConfig::Place place = m_config->bookPlace(QStringLiteral("story"));
    QCOMPARE(place.valid, valid);
    QCOMPARE(place.page, page);
    QCOMPARE(place.offset, offset);
    // An empty book name has no place to read, and storing one is refused, whatever the file
    // holds.
    QVERIFY(!m_config->bookPlace(QString()).valid);
    QVERIFY(!m_config->setBookPlace(QString(), 1, 1));
}

void TestReaderConfig::corruptFileGivesDefaults()
{
    QByteArray garbage;
    // Multiplying by the odd number 131 and keeping the low eight bits visits all 256 byte values
    // before repeating, here 16 times over: 7, 138, 13 and so on. The damage is therefore the same
    // in every run.
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 131 + 7) & 0xff));
    // The length is given explicitly because the text starts with a zero byte; without it the
    // array would end there and be empty. The bytes after it include the start of a group header
    // and an equals sign, which the parser reacts to.
    garbage.append(QByteArray("\x00\xff\xfe[\x80=\n", 7));
    writeSettingsFile(garbage);

    QCOMPARE(m_config->windowSize(), QSize(1000, 600));
    QCOMPARE(m_config->statusbarState(), 1);
    QCOMPARE(m_config->darkMode(), false);
    QCOMPARE(m_config->textColor(), QColor(0, 0, 0, 255));
    QCOMPARE(m_config->backgroundColor(), QColor(204, 250, 226, 255));
    QCOMPARE(m_config->searchEngine(), QStringLiteral("Baidu"));
    QCOMPARE(m_config->currentBook(), QString());

    // The reader is not stuck with the damage: new settings are kept.
    m_config->setCurrentBook(QStringLiteral("story"));
    QCOMPARE(m_config->currentBook(), QStringLiteral("story"));
}

void TestReaderConfig::unwritableLocationKeepsWrites_data()
{
    QTest::addColumn<bool>("deferred");
    QTest::newRow("written at once") << false;
    QTest::newRow("deferred") << true;
}

// What cannot be written stays readable, the blocked location untouched; once it can be
// written, the next store writes everything.
void TestReaderConfig::unwritableLocationKeepsWrites()
{
    QFETCH(bool, deferred);
    m_config->setWritesDeferred(deferred);
    // A directory where the file belongs cannot be written, whoever runs the test.
    QVERIFY(QDir().mkpath(settingsFile()));

    m_config->setTextColor(QColor(1, 2, 3, 4));
    m_config->setCurrentBook(QStringLiteral("story"));
    m_config->addBook(makeFile(QStringLiteral("story.txt")));
    QVERIFY(m_config->setBookPosition(QStringLiteral("story"), 4));
    // flush() has to report the failure. The stores themselves returned normally, so this and
    // hasPendingWrite() are how a caller learns that the file lacks them.
    QVERIFY(!m_config->flush());

    QCOMPARE(m_config->textColor(), QColor(1, 2, 3, 4));
    QCOMPARE(m_config->currentBook(), QStringLiteral("story"));
    QCOMPARE(m_config->bookPosition(QStringLiteral("story")), 4);
    QCOMPARE(m_config->childKeys(ConfigKeys::LibraryGroup), QStringList{QStringLiteral("story")});
    QCOMPARE(m_config->childKeys(ConfigKeys::HistoryGroup).size(), 1);

    QVERIFY(QFileInfo(settingsFile()).isDir());
    QVERIFY(QDir(settingsFile()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // The blocked directory is the sole entry of the settings directory, so the failed attempts
    // left no temporary or lock file beside it.
    QCOMPARE(QDir(settingsDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("quorvel-bramoli.conf")});

    QVERIFY(QDir(settingsFile()).removeRecursively());
    QVERIFY(m_config->setBookPosition(QStringLiteral("story"), 5));
    // Deferred, the write comes when the delay is over, and QTRY_VERIFY runs the event loop while
    // it waits. Without deferring, the store itself must have written, so no waiting is allowed
    // there.
    if (deferred)
        QTRY_VERIFY(!m_config->hasPendingWrite());
    QVERIFY(!m_config->hasPendingWrite());
    // The whole group is compared: everything stored while the location was blocked, with page 5
    // in place of the earlier 4, and no defaults that nobody had set.
    QCOMPARE(groupOnDisk(settingsFile(), ConfigKeys::ReadingGroup),
             (QMap<QString, QString>{{QStringLiteral("CurrentBook"), QStringLiteral("story")},
                                     {QStringLiteral("TextColorA"), QStringLiteral("4")},
                                     {QStringLiteral("TextColorB"), QStringLiteral("3")},
                                     {QStringLiteral("TextColorG"), QStringLiteral("2")},
                                     {QStringLiteral("TextColorR"), QStringLiteral("1")},
                                     {QStringLiteral("story"), QStringLiteral("5")}}));
    QCOMPARE(groupOnDisk(settingsFile(), ConfigKeys::LibraryGroup).keys(),
             QStringList{QStringLiteral("story")});
    // The history entry made while blocked is written once, not once for each failed attempt.
    QCOMPARE(groupOnDisk(settingsFile(), ConfigKeys::HistoryGroup).size(), 1);
}

// A batch stores what the same calls store one by one, byte for byte, in one write of the file
// made when it ends; meanwhile reads see what it holds, and the file is untouched.
void TestReaderConfig::batchWritesOnceWhatOneByOneWrites()
{
    const QByteArray before = "[Library]\nstory=/old/story.txt\nzeta=/old/zeta.txt\n\n"
                              "[Reading]\nCurrentBook=zeta\nzeta=4\n\n[Shotcuts]\nfont=Ctrl+1\n";
    // Made before the rounds begin, since its path is stored and has to be the same in both files.
    const QString book = makeFile(QStringLiteral("青山.txt"));
    // Each step, and what a read then gives.
    const auto steps = [&]() {
        // The checks inside the lambda leave just the lambda when they fail; the case is marked as
        // failed but the round continues.
        m_config->setWindowSize(QSize(1234, 567));
        QCOMPARE(m_config->windowSize(), QSize(1234, 567));
        m_config->setValue(ConfigKeys::WindowGroup, ConfigKeys::State, 2);
        m_config->setTextColor(QColor(1, 2, 3, 4));
        QCOMPARE(m_config->textColor(), QColor(1, 2, 3, 4));
        m_config->setValue(ConfigKeys::ShotcutsGroup, QStringLiteral("font"), QString());
        m_config->setValue(ConfigKeys::ShotcutsGroup, QStringLiteral("nextpage"),
                           QStringLiteral("Ctrl+Shift+Right"));
        m_config->removeKey(ConfigKeys::LibraryGroup, QStringLiteral("zeta"));
        QCOMPARE(m_config->childKeys(ConfigKeys::LibraryGroup), QStringList{"story"});
        m_config->addBook(book);
        QCOMPARE(m_config->allKeys(ConfigKeys::LibraryGroup), (QStringList{"story", "青山"}));
        QVERIFY(m_config->setBookPosition(QStringLiteral("青山"), 7));
        m_config->removeGroup(ConfigKeys::HistoryGroup);
        QCOMPARE(m_config->bookPosition(QStringLiteral("青山")), 7);
        // Removing the library entry of "zeta" doesn't touch the current book, which belongs to
        // another group.
        QCOMPARE(m_config->currentBook(), QStringLiteral("zeta"));
    };

    QByteArray stored[2];
    for (const int batch : {0, 1}) {
        const QString dir =
            m_dir->path() + (batch ? QStringLiteral("/batch") : QStringLiteral("/one-by-one"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/quorvel")));
        QFile file(dir + QStringLiteral("/quorvel/quorvel-bramoli.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), qint64(before.size()));
        file.close();

        // Created after the starting content is in place, so that preparing the file isn't counted
        // as a write.
        FileWrites writes(file.fileName());
        QVERIFY(writes.isValid());
        if (batch) {
            {
                // The scope object has to be destroyed before the next count is taken, as its
                // destructor makes the write. The braces around it serve that purpose.
                const ReaderConfig::Batch scope(m_config);
                steps();
                QCOMPARE(writes.count(), 0);
            }
            QCOMPARE(writes.count(), 1);
        } else {
            steps();
            // A lower bound suffices here. It also proves that the counter notices writes, without
            // which the count of 0 inside the batch would mean little.
            QVERIFY2(writes.count() >= 10, qPrintable(QString::number(writes.count())));
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        stored[batch] = file.readAll();
    }
    QCOMPARE(stored[1], stored[0]);
    // Two files that were both left unchanged would also be equal, so one stored value is looked
    // for as well.
    QVERIFY(stored[1].contains("Width=1234"));
}

void TestReaderConfig::nestedBatchesWriteOnceAtTheEnd()
{
    // Puts a file with a known width on disk before counting begins.
    m_config->setValue(ConfigKeys::WindowGroup, ConfigKeys::Width, 1);
    FileWrites writes(settingsFile());
    QVERIFY(writes.isValid());
    {
        const ReaderConfig::Batch outer(m_config);
        m_config->setValue(ConfigKeys::WindowGroup, ConfigKeys::Width, 2);
        {
            const ReaderConfig::Batch inner(m_config);
            m_config->setValue(ConfigKeys::WindowGroup, ConfigKeys::Height, 3);
        }
        // The inner batch has already ended here. It must not write, because the outer one is
        // still open and its stores would reach the disk half done.
        QCOMPARE(writes.count(), 0);
        QCOMPARE(m_config->windowSize(), QSize(2, 3));
    }
    QCOMPARE(writes.count(), 1);
    QVERIFY(readSettingsFile().contains("Width=2"));
    QVERIFY(readSettingsFile().contains("Height=3"));
    // And after it, each store is written at once again.
    m_config->setValue(ConfigKeys::WindowGroup, ConfigKeys::Width, 4);
    QCOMPARE(writes.count(), 2);
}

void TestReaderConfig::batchToUnwritableLocationKeepsWrites()
{
    QVERIFY(QDir().mkpath(settingsFile()));
    {
        const ReaderConfig::Batch batch(m_config);
        m_config->setTextColor(QColor(1, 2, 3, 4));
        m_config->setValue(ConfigKeys::ShotcutsGroup, QStringLiteral("font"),
                           QStringLiteral("Ctrl+1"));
    }
    // The destructor of a batch can't return a result, so a failed write shows itself through the
    // pending state.
    QVERIFY(m_config->hasPendingWrite());
    QCOMPARE(m_config->textColor(), QColor(1, 2, 3, 4));
    QCOMPARE(m_config->value(ConfigKeys::ShotcutsGroup, QStringLiteral("font")).toString(),
             QStringLiteral("Ctrl+1"));
    QVERIFY(QFileInfo(settingsFile()).isDir());

    // Written by the next batch that can write.
    QVERIFY(QDir(settingsFile()).removeRecursively());
    {
        // Stores a key that has nothing to do with the earlier ones. The checks below find all of
        // them on disk, so the values from the failed batch were carried over into this write.
        const ReaderConfig::Batch batch(m_config);
        m_config->setValue(ConfigKeys::WindowGroup, ConfigKeys::Width, 1200);
    }
    QVERIFY(!m_config->hasPendingWrite());
    QCOMPARE(groupOnDisk(settingsFile(), ConfigKeys::ShotcutsGroup).value(QStringLiteral("font")),
             QStringLiteral("Ctrl+1"));
    QCOMPARE(groupOnDisk(settingsFile(), ConfigKeys::ReadingGroup).value(ConfigKeys::TextColorA),
             QStringLiteral("4"));
    QCOMPARE(groupOnDisk(settingsFile(), ConfigKeys::WindowGroup).value(ConfigKeys::Width),
             QStringLiteral("1200"));
}

// A stored value is read back at once, through the configuration, while the file does not
// have it yet; the file has it once the delay has passed, in one write.
void TestReaderConfig::deferredStoreReadAtOnceWrittenLater_data()
{
    QTest::addColumn<QString>("store");
    QTest::newRow("position") << QStringLiteral("position");
    QTest::newRow("place") << QStringLiteral("place");
    QTest::newRow("current book") << QStringLiteral("current book");
    QTest::newRow("bookmark") << QStringLiteral("bookmark");
}

void TestReaderConfig::deferredStoreReadAtOnceWrittenLater()
{
    QFETCH(QString, store);
    writeSettingsFile("[Reading]\nCurrentBook=story\nstory=3\n\n[Offset]\nstory=3:100\n");
    // The counter comes after the file has been prepared, and the store after the counter. Any
    // write caused by the store itself would therefore be seen.
    m_config->setWritesDeferred(true);
    FileWrites writes(settingsFile());
    QVERIFY(writes.isValid());
    const QByteArray before = readSettingsFile();

    // What a read gives, and the group and key of the file that hold it.
    std::function<QString()> read;
    QString group = ConfigKeys::ReadingGroup;
    QString key = QStringLiteral("story");
    QString expected;
    if (store == QLatin1String("position")) {
        QVERIFY(m_config->setBookPosition(QStringLiteral("story"), 8));
        read = [&] { return QString::number(m_config->bookPosition(QStringLiteral("story"))); };
        expected = QStringLiteral("8");
    } else if (store == QLatin1String("place")) {
        QVERIFY(m_config->setBookPlace(QStringLiteral("story"), 8, 250));
        read = [&] {
            const ReaderConfig::Place place = m_config->bookPlace(QStringLiteral("story"));
            return QStringLiteral("%1:%2").arg(place.page).arg(place.offset);
        };
        group = ConfigKeys::OffsetGroup;
        expected = QStringLiteral("8:250");
    } else if (store == QLatin1String("current book")) {
        // Changing to another book first writes what is pending. Nothing is at this point, so the
        // count stays at 0 in this row too.
        m_config->setCurrentBook(QStringLiteral("other"));
        read = [&] { return m_config->currentBook(); };
        key = ConfigKeys::CurrentBook;
        expected = QStringLiteral("other");
    } else {
        m_config->addBookmark(QStringLiteral("story"), 8, QStringLiteral("第八章"));
        read = [&] { return m_config->allKeys(ConfigKeys::BookmarkGroup).join(QLatin1Char(',')); };
        group = ConfigKeys::BookmarkGroup;
        // groupOnDisk() is asked for the key as it is spelled in the file, with %U escapes, while
        // the expected value above the write is the plain name that allKeys() returns.
        key = QStringLiteral("story_%U7B2C%U516B%U7AE0_8");
        expected = QStringLiteral("story_第八章_8");
    }
    QCOMPARE(read(), expected);
    QVERIFY(m_config->hasPendingWrite());
    QCOMPARE(writes.count(), 0);
    QCOMPARE(readSettingsFile(), before);

    // The macro processes events while it polls, which lets the delay run out. A plain comparison
    // would look at once and find no write.
    QTRY_COMPARE(writes.count(), 1);
    QVERIFY(!m_config->hasPendingWrite());
    const QString onDisk = groupOnDisk(settingsFile(), group).value(key);
    // For a bookmark the expected text is the key, and what the file holds under it is a stamp, so
    // just its length can be checked.
    if (store == QLatin1String("bookmark"))
        QCOMPARE(onDisk.size(), 14); // the time stamp
    else
        QCOMPARE(onDisk, expected);
    QCOMPARE(read(), expected);
}

// Qt shares what is pending between its objects on one file: one opened elsewhere in the
// process reads the stored value too (and, opening the file, writes it).
void TestReaderConfig::deferredStoreSeenByAnotherAccess()
{
    writeSettingsFile("[Reading]\nstory=3\n");
    m_config->setWritesDeferred(true);
    QVERIFY(m_config->setBookPosition(QStringLiteral("story"), 9));
    // Still the old page: groupOnDisk() looks at the file itself and neither sees nor triggers the
    // pending write.
    QCOMPARE(groupOnDisk(settingsFile(), ConfigKeys::ReadingGroup).value(QStringLiteral("story")),
             QStringLiteral("3"));
    {
        const QSettings other(QStringLiteral("quorvel"), QStringLiteral("quorvel-bramoli"));
        QCOMPARE(other.value(QStringLiteral("Reading/story")).toInt(), 9);
    }
    QCOMPARE(groupOnDisk(settingsFile(), ConfigKeys::ReadingGroup).value(QStringLiteral("story")),
             QStringLiteral("9"));
    QCOMPARE(m_config->bookPosition(QStringLiteral("story")), 9);
    // The write was made by the other object, so the configuration's own pending state is checked
    // after a flush has settled it.
    QVERIFY(m_config->flush());
    QVERIFY(!m_config->hasPendingWrite());
}

// Page after page, and the place in each: one write for all of them, the last of each on disk.
void TestReaderConfig::deferredStoresWrittenOnce()
{
    writeSettingsFile("[Reading]\nCurrentBook=story\nstory=0\n");
    m_config->setWritesDeferred(true);
    FileWrites writes(settingsFile());
    QVERIFY(writes.isValid());
    // Eighty stores without a return to the event loop in between. Reading back within the loop
    // shows that each page is visible at once even though none has been written.
    for (int page = 1; page <= 40; ++page) {
        QVERIFY(m_config->setBookPosition(QStringLiteral("story"), page));
        QVERIFY(m_config->setBookPlace(QStringLiteral("story"), page, page * 10));
        QCOMPARE(m_config->bookPosition(QStringLiteral("story")), page);
    }
    QCOMPARE(writes.count(), 0);
    QTRY_VERIFY(!m_config->hasPendingWrite());
    QCOMPARE(writes.count(), 1);
    QCOMPARE(groupOnDisk(settingsFile(), ConfigKeys::ReadingGroup).value(QStringLiteral("story")),
             QStringLiteral("40"));
    QCOMPARE(groupOnDisk(settingsFile(), ConfigKeys::OffsetGroup).value(QStringLiteral("story")),
             QStringLiteral("40:400"));
    // Nothing left to write.
    QVERIFY(m_config->flush());
    QCOMPARE(writes.count(), 1);
}

void TestReaderConfig::deferredStoresWrittenAtDestruction()
{
    writeSettingsFile("[Reading]\nstory=1\n");
    FileWrites writes(settingsFile());
    QVERIFY(writes.isValid());
    {
        // A second object on the stack, apart from the shared one, so that its destructor can be
        // made to run here. What it holds has to be on disk when the block ends, without any event
        // loop to wait for.
        ReaderConfig config;
        config.setWritesDeferred(true);
        QVERIFY(config.setBookPosition(QStringLiteral("story"), 6));
        QVERIFY(config.setBookPlace(QStringLiteral("story"), 6, 30));
        QVERIFY(config.hasPendingWrite());
        QCOMPARE(writes.count(), 0);
    }
    QCOMPARE(writes.count(), 1);
    QCOMPARE(groupOnDisk(settingsFile(), ConfigKeys::ReadingGroup).value(QStringLiteral("story")),
             QStringLiteral("6"));
    QCOMPARE(groupOnDisk(settingsFile(), ConfigKeys::OffsetGroup).value(QStringLiteral("story")),
             QStringLiteral("6:30"));
}

// The last page of the book being left is on disk before another book is opened; opening the
// same one again writes nothing yet.
void TestReaderConfig::otherBookWritesPendingFirst()
{
    writeSettingsFile("[Reading]\nCurrentBook=story\nstory=1\n");
    m_config->setWritesDeferred(true);
    FileWrites writes(settingsFile());
    QVERIFY(writes.isValid());
    // This page is the store that is pending when the book is changed below.
    QVERIFY(m_config->setBookPosition(QStringLiteral("story"), 7));
    m_config->setCurrentBook(QStringLiteral("story"));
    QCOMPARE(writes.count(), 0);
    m_config->setCurrentBook(QStringLiteral("other"));
    QCOMPARE(writes.count(), 1);
    // The first write holds the last page of the old book but still names it as the current one.
    // The change to "other" is a store of its own that starts waiting after this write.
    QCOMPARE(groupOnDisk(settingsFile(), ConfigKeys::ReadingGroup),
             (QMap<QString, QString>{{QStringLiteral("CurrentBook"), QStringLiteral("story")},
                                     {QStringLiteral("story"), QStringLiteral("7")}}));
    QCOMPARE(m_config->currentBook(), QStringLiteral("other"));
    // The new current book follows in a second write once the delay is over.
    QTRY_COMPARE(writes.count(), 2);
    QCOMPARE(groupOnDisk(settingsFile(), ConfigKeys::ReadingGroup).value(ConfigKeys::CurrentBook),
             QStringLiteral("other"));
}

// A batch ends with one write, of its own stores and of those that were waiting.
void TestReaderConfig::batchWritesDeferredStoresWithItsOwn()
{
    writeSettingsFile("[Reading]\nstory=1\n");
    m_config->setWritesDeferred(true);
    FileWrites writes(settingsFile());
    QVERIFY(writes.isValid());
    // Made before the batch begins and still waiting when it starts, so it has to go out together
    // with the window size.
    QVERIFY(m_config->setBookPosition(QStringLiteral("story"), 2));
    {
        const ReaderConfig::Batch batch(m_config);
        m_config->setWindowSize(QSize(800, 500));
        QVERIFY(!m_config->flush()); // the batch writes, when it ends
        QCOMPARE(writes.count(), 0);
    }
    QCOMPARE(writes.count(), 1);
    // The batch's write also settles the earlier deferred store; nothing is left over that would
    // cause a second write later.
    QVERIFY(!m_config->hasPendingWrite());
    QCOMPARE(groupOnDisk(settingsFile(), ConfigKeys::ReadingGroup).value(QStringLiteral("story")),
             QStringLiteral("2"));
    QCOMPARE(groupOnDisk(settingsFile(), ConfigKeys::WindowGroup).value(ConfigKeys::Width),
             QStringLiteral("800"));
}

// Runs the cases under a QCoreApplication, without a display. That gives the waiting macros an
// event loop, and the colours and sizes used here are plain values that need no window system.
QTEST_GUILESS_MAIN(TestReaderConfig)
#include "tst_readerconfig.moc"
