// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "core/book/bookfingerprint.h"
#include "core/settings/readerconfig.h"
#include "core/settings/synckeys.h"
#include "core/sync/syncmerge.h"
#include "core/sync/syncprofile.h"

#include <memory>

namespace
{
// In milliseconds, to be added to the times of records.
constexpr qint64 Minute = 60 * 1000;

// Gives a time in the form the settings file uses for bookmarks and history. The form holds whole
// seconds, so a test that reads such a time back has to drop the milliseconds from what it
// expects.
QString stamp(const QDateTime &when)
{
    return when.toString(ConfigKeys::TimestampFormat);
}

// Every key of the settings file with its value, for "nothing else changed".
QMap<QString, QString> everything(const ReaderConfig &config)
{
    QSettings settings(config.organizationName(), config.applicationName());
    QMap<QString, QString> all;
    // The keys come with their group in front, as group/key. A test that edits this map has to
    // build its keys the same way.
    for (const QString &key : settings.allKeys())
        all.insert(key, settings.value(key).toString());
    return all;
}
} // namespace

// Tests how a SyncProfile turns a machine's settings into a record and writes a merged record
// back. It goes through real settings files and a real book file in temporary folders.
// localRecord() also remembers what it saw, and later calls compare with that to date changes and
// notice removals. The order of the calls in a test is therefore part of what it checks. init()
// gives each test function, and each row of a table, a fresh profile.
class TestSyncProfile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void recordOfABook();
    void changesAreDated_data();
    void changesAreDated();
    void removedBookmarkBecomesTombstone();
    void appliedUnderAnotherName();
    void applyDecidesOnlyWhatTheMergeDecided();
    void appliedValuesAreNotNewChanges();
    void clearedHistoryIsNotBroughtBack();
    void machineIdIsMadeOnce();

private:
    // Makes a configuration under the given application name.
    std::unique_ptr<ReaderConfig> profile(const QString &name);
    QString writeBook(const QString &name, const QByteArray &bytes);

    QTemporaryDir m_dir;
    QTemporaryDir m_configHome;
    std::unique_ptr<ReaderConfig> m_config;
    QString m_book;
    QString m_fingerprint;
    // Counts the profiles made so far, so that each gets a new name.
    int m_profiles = 0;
};

// Each profile is a settings file of its own: ReaderConfig takes the application's names when
// it is made.
std::unique_ptr<ReaderConfig> TestSyncProfile::profile(const QString &name)
{
    // The application's name is process-wide, so it is kept here and put back once the
    // configuration has been made. The organization's name stays set.
    const QString before = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName(QStringLiteral("quorvel-sync-test"));
    QCoreApplication::setApplicationName(name);
    auto config = std::make_unique<ReaderConfig>();
    QCoreApplication::setApplicationName(before);
    return config;
}

// Returns the path of the written file, or an empty string if it could not be opened or not all
// bytes were written. The file is closed on return, so the caller reads the full content.
QString TestSyncProfile::writeBook(const QString &name, const QByteArray &bytes)
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return file.fileName();
}

// Settings files and sync state of a run of their own: nothing is left from an earlier run.
void TestSyncProfile::initTestCase()
{
    QVERIFY(m_configHome.isValid());
    // QSettings takes its folder from this variable on Unix systems other than macOS. Qt Test runs
    // this slot before the first init(), so the variable is set before any configuration is made.
    qputenv("XDG_CONFIG_HOME", m_configHome.path().toUtf8());
}

void TestSyncProfile::init()
{
    QVERIFY(m_dir.isValid());
    // The names run profile-1, profile-2 and so on. A name used twice could let one test find the
    // settings and sync state of another.
    m_config = profile(QStringLiteral("profile-%1").arg(++m_profiles));
    // The file's name without its ending is the book's name in the settings, which is why the
    // tests ask for 三体. The content is the same each time.
    m_book = writeBook(QStringLiteral("三体.txt"),
                       QByteArray("第一章\n正文\n第二章\n正文\n").repeated(50));
    m_config->addBook(m_book);
    m_fingerprint = bookFingerprint(m_book);
    // Records are matched to books by fingerprint, so without one the tests would fail later in
    // ways harder to read.
    QVERIFY(!m_fingerprint.isEmpty());
}

// Runs after each test, failed ones included, and deletes the profile's settings file.
void TestSyncProfile::cleanup()
{
    QSettings settings(m_config->organizationName(), m_config->applicationName());
    QFile::remove(settings.fileName());
    // The configuration goes last, since its names were needed to find the file.
    m_config.reset();
}

// Fills the settings with two books whose names overlap and checks that the record holds the
// values of the one asked for.
void TestSyncProfile::recordOfABook()
{
    // The name is the first book's name plus an underscore and more text. Bookmark keys also use
    // underscores, so matching the beginning of a key is not enough to tell whose bookmark it is.
    const QString other = writeBook(QStringLiteral("三体_外传.txt"), "另一本书\n");
    m_config->addBook(other);
    m_config->setBookPosition(QStringLiteral("三体"), 7);
    // The place repeats the page it was taken on. Its offset counts while that page is still the
    // book's position, as the end of this test shows.
    m_config->setBookPlace(QStringLiteral("三体"), 7, 120);
    m_config->setBookEncoding(QStringLiteral("三体"), QStringLiteral("GBK"));
    m_config->setBookHeadings(QStringLiteral("三体"), QStringLiteral("labels"));
    const QDateTime added = QDateTime::currentDateTime().addDays(-1);
    // A bookmark's key joins book, title and page with underscores, and its value is the time it
    // was added. This one reads as title 第三章 on page 2.
    m_config->setValue(ConfigKeys::BookmarkGroup, QStringLiteral("三体_第三章_2"), stamp(added));
    // The slash in the title matters because QSettings uses that sign to divide groups. The title
    // has to come back as 一/二.
    m_config->setValue(ConfigKeys::BookmarkGroup, QStringLiteral("三体_一/二_5"), stamp(added));
    // The other book's bookmark also begins with "三体_".
    m_config->setValue(ConfigKeys::BookmarkGroup, QStringLiteral("三体_外传_序_0"), stamp(added));
    // History is stored the other way round from bookmarks: the time is the key and the book's
    // name the value. Two openings in the same second would therefore share one key.
    m_config->setValue(ConfigKeys::HistoryGroup, stamp(added), QStringLiteral("三体"));
    m_config->setValue(ConfigKeys::HistoryGroup, stamp(added.addSecs(60)),
                       QStringLiteral("三体_外传"));

    SyncProfile sync(*m_config);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const SyncRecord record =
        sync.localRecord(QStringLiteral("三体"), m_fingerprint, now, SyncProfile::Moment::Leaving);

    QCOMPARE(record.fingerprint, m_fingerprint);
    QCOMPARE(record.machineId, sync.machineId());
    QCOMPARE(record.page, 7);
    QCOMPARE(record.offset, 120);
    // This position has not been in a record before, and the book is being left, so it is dated
    // with the time passed in.
    QCOMPARE(record.positionTime, now);
    QCOMPARE(record.encoding, QStringLiteral("GBK"));
    QCOMPARE(record.headings, QStringLiteral("labels"));
    // Three bookmarks begin with the name and an underscore, but one belongs to the other book.
    // The two left are ordered by page, 2 and then 5.
    QCOMPARE(record.bookmarks.size(), 2);
    QCOMPARE(record.bookmarks[0].page, 2);
    QCOMPARE(record.bookmarks[0].title, QStringLiteral("第三章"));
    // Both sides are cut to seconds, since the stored form has lost the milliseconds.
    QCOMPARE(record.bookmarks[0].time / 1000, added.toMSecsSinceEpoch() / 1000);
    QCOMPARE(record.bookmarks[1].title, QStringLiteral("一/二"));
    QVERIFY(!record.bookmarks[0].removed);
    // The opening a minute later belongs to the other book and is left out. Dividing and
    // multiplying by 1000 clears the milliseconds, turning 5678 into 5000.
    QCOMPARE(record.history, QVector<qint64>{added.toMSecsSinceEpoch() / 1000 * 1000});

    // The place belongs to another page: the page's start.
    m_config->setBookPosition(QStringLiteral("三体"), 8);
    QCOMPARE(
        sync.localRecord(QStringLiteral("三体"), m_fingerprint, now, SyncProfile::Moment::Leaving)
            .offset,
        -1);
}

// The moment says when the record is made: on leaving the book, at some later point, or while
// opening it. It decides how a changed position is dated.
void TestSyncProfile::changesAreDated_data()
{
    // The moment travels as an int, so the enum need not be known to Qt's type system, and is
    // turned back into the enum in the test.
    QTest::addColumn<int>("moment");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("expected"); // "now", "before", "opening", "observed"
    // The time tells when the reader moved, not when the record was made. If an unchanged position
    // were dated anew, this machine would win over one where the reading went on.
    QTest::newRow("unchanged keeps its time")
        << int(SyncProfile::Moment::Leaving) << false << "before";
    QTest::newRow("changed and left now") << int(SyncProfile::Moment::Leaving) << true << "now";
    // Found later: not before the last opening, nor before the previous record.
    QTest::newRow("changed, found later") << int(SyncProfile::Moment::Later) << true << "observed";
    QTest::newRow("changed, found at the next opening")
        << int(SyncProfile::Moment::Opening) << true << "observed";
}

// Takes two records twenty minutes apart with an opening in between. If start is 9:30, the first
// record is at 9:30, the opening at 9:40, and the second record with another opening at 9:50.
void TestSyncProfile::changesAreDated()
{
    QFETCH(int, moment);
    QFETCH(bool, changed);
    QFETCH(QString, expected);

    const QString name = QStringLiteral("三体");
    SyncProfile sync(*m_config);
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - 30 * Minute;
    m_config->setBookPosition(name, 3);
    // This call also stores position 3 and its time as the state that the second call compares
    // with.
    const SyncRecord first =
        sync.localRecord(name, m_fingerprint, start, SyncProfile::Moment::Leaving);
    QCOMPARE(first.positionTime, start);

    // An opening of the book after that record, and one "just now" at the later record.
    const qint64 opened = start + 10 * Minute;
    // The book was opened ten minutes after the first record, so a move found later cannot be
    // older than this.
    m_config->setValue(ConfigKeys::HistoryGroup, stamp(QDateTime::fromMSecsSinceEpoch(opened)),
                       name);
    const qint64 now = start + 20 * Minute;
    // When the moment is Opening, this entry is the opening under way, which did not lead to the
    // move.
    m_config->setValue(ConfigKeys::HistoryGroup, stamp(QDateTime::fromMSecsSinceEpoch(now)), name);
    if (changed)
        m_config->setBookPosition(name, 4);

    const SyncRecord second =
        sync.localRecord(name, m_fingerprint, now, SyncProfile::Moment(moment));
    QCOMPARE(second.page, changed ? 4 : 3);
    // The openings are read from the settings in whole seconds, so a time taken from one has no
    // milliseconds. Times passed in by the caller keep theirs.
    const qint64 openedSecond = opened / 1000 * 1000;
    const qint64 nowSecond = now / 1000 * 1000;
    // With the times above, an unchanged position stays at 9:30 and one changed on leaving gets
    // 9:50. Found at the next opening, the change belongs to the session opened at 9:40. Found
    // later, it takes the latest opening, 9:50.
    if (expected == QLatin1String("before"))
        QCOMPARE(second.positionTime, start);
    else if (expected == QLatin1String("now"))
        QCOMPARE(second.positionTime, now);
    else if (SyncProfile::Moment(moment) == SyncProfile::Moment::Opening)
        QCOMPARE(second.positionTime, openedSecond); // not the opening under way
    else
        QCOMPARE(second.positionTime, nowSecond);
}

// Removing a bookmark deletes its key and leaves no trace in the settings. The profile has to
// notice it by comparing with the record before.
void TestSyncProfile::removedBookmarkBecomesTombstone()
{
    const QString name = QStringLiteral("三体");
    SyncProfile sync(*m_config);
    m_config->addBookmark(name, 4, QStringLiteral("第五章"));
    m_config->addBookmark(name, 9, QStringLiteral("第十章"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // This first record is needed: it is where the profile learns of both bookmarks. One added and
    // removed between two records could not be noticed.
    QCOMPARE(
        sync.localRecord(name, m_fingerprint, now, SyncProfile::Moment::Leaving).bookmarks.size(),
        2);

    m_config->removeKey(ConfigKeys::BookmarkGroup, ReaderConfig::bookmarkKey(name, 4, "第五章"));
    // The bookmark on page 4 is known from the record before and is now gone from the settings.
    const SyncRecord after =
        sync.localRecord(name, m_fingerprint, now + Minute, SyncProfile::Moment::Leaving);
    // The removed one is still listed, so that the merge can pass the removal on to other
    // machines.
    QCOMPARE(after.bookmarks.size(), 2);
    QCOMPARE(after.bookmarks[0].title, QStringLiteral("第五章"));
    QVERIFY(after.bookmarks[0].removed);
    // The exact time of the removal is unknown, so it is dated with the record that found it.
    QCOMPARE(after.bookmarks[0].time, now + Minute);
    QVERIFY(!after.bookmarks[1].removed);

    // The tombstone stays in later records with its own time.
    const SyncRecord later =
        sync.localRecord(name, m_fingerprint, now + 2 * Minute, SyncProfile::Moment::Leaving);
    // The settings are no help by now, so the removal has to come from the stored state. If it
    // were dated anew each time, it would beat a later add on another machine.
    QVERIFY(later.bookmarks[0].removed);
    QCOMPARE(later.bookmarks[0].time, now + Minute);
}

void TestSyncProfile::appliedUnderAnotherName()
{
    // The same book on another machine, under another name and in another folder.
    std::unique_ptr<ReaderConfig> otherConfig = profile(QStringLiteral("other-machine"));
    QTemporaryDir otherDir;
    // A copy has the same bytes and so the same fingerprint, while its file name makes it a book
    // called santi.
    QVERIFY(QFile::copy(m_book, otherDir.filePath(QStringLiteral("santi.txt"))));
    otherConfig->addBook(otherDir.filePath(QStringLiteral("santi.txt")));
    SyncProfile there(*otherConfig);
    // The book is found by its content. Its name here has nothing in common with the name in the
    // record.
    QCOMPARE(there.booksWithFingerprint(m_fingerprint), QStringList{"santi"});

    const QString name = QStringLiteral("三体");
    m_config->setBookPosition(name, 12);
    m_config->setBookPlace(name, 12, 345);
    m_config->setBookEncoding(name, QStringLiteral("GBK"));
    m_config->addBookmark(name, 11, QStringLiteral("第十二章"));
    // This adds the opening that historyAdded counts further down.
    m_config->setCurrentBook(name);
    SyncProfile here(*m_config);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const SyncRecord record =
        here.localRecord(name, m_fingerprint, now, SyncProfile::Moment::Leaving);

    // A server time of 0 leaves the times as written. With a single record the merge hands on what
    // that record says.
    const MergeResult merged = mergeRecords(m_fingerprint, {{record, 0}});
    // This finds the local books by the record's fingerprint, so no name is given. The last
    // argument asks for the position to be set as well.
    const SyncProfile::Applied applied = there.applyToLibrary(merged.merged, true);
    QVERIFY(applied.position);
    QVERIFY(applied.encoding);
    QCOMPARE(applied.bookmarksAdded, 1);
    QCOMPARE(applied.historyAdded, 1);

    QCOMPARE(otherConfig->bookPosition(QStringLiteral("santi")), 12);
    QCOMPARE(otherConfig->bookPlace(QStringLiteral("santi")).offset, 345);
    QCOMPARE(otherConfig->bookEncoding(QStringLiteral("santi")), QStringLiteral("GBK"));
    // The key is built anew with the local name, title 第十二章 and page 11. Under the name 三体 this
    // machine would not find the bookmark.
    QVERIFY(otherConfig->value(ConfigKeys::BookmarkGroup, "santi_第十二章_11").isValid());
    const QStringList openings = otherConfig->childKeys(ConfigKeys::HistoryGroup);
    QCOMPARE(openings.size(), 1);
    // The history entry names the book as it is called here, for the same reason.
    QCOMPARE(otherConfig->readingHistoryItem(openings.first()), QStringLiteral("santi"));
    // cleanup() deals with m_config alone, so this second settings file is deleted here.
    QSettings cleanupOther(otherConfig->organizationName(), otherConfig->applicationName());
    QFile::remove(cleanupOther.fileName());
}

// Applies a record that is partly older than the settings, and compares all settings before and
// after to show that nothing else was touched.
void TestSyncProfile::applyDecidesOnlyWhatTheMergeDecided()
{
    const QString name = QStringLiteral("三体");
    const QDateTime now = QDateTime::currentDateTime();
    // Here: a bookmark added after the other machine removed it, an opening of another book in
    // the same second as one of the merged openings, and settings that sync has no say in.
    m_config->setValue(ConfigKeys::BookmarkGroup, ReaderConfig::bookmarkKey(name, 3, "新"),
                       stamp(now));
    // Added an hour ago, which is before the removal that the merged record dates ten minutes ago.
    m_config->setValue(ConfigKeys::BookmarkGroup, ReaderConfig::bookmarkKey(name, 4, "旧"),
                       stamp(now.addSecs(-3600)));
    // The time is the key, so writing the merged opening of the same second would overwrite this
    // book's entry.
    m_config->setValue(ConfigKeys::HistoryGroup, stamp(now.addSecs(-60)), QStringLiteral("别的书"));
    m_config->setValue(ConfigKeys::ReadingGroup, ConfigKeys::FontSize, 15.5);
    m_config->setBookPosition(name, 2);
    m_config->setBookEncoding(name, QStringLiteral("UTF-8"));
    SyncProfile sync(*m_config);
    // Lets the profile store the present values first. The snapshot comes afterwards, so anything
    // this call writes to the settings is not taken for a change made by apply().
    sync.localRecord(name, m_fingerprint, now.toMSecsSinceEpoch(), SyncProfile::Moment::Leaving);
    const QMap<QString, QString> before = everything(*m_config);

    SyncRecord merged;
    merged.fingerprint = m_fingerprint;
    merged.bookmarks = {
        {3, QStringLiteral("新"), now.addSecs(-600).toMSecsSinceEpoch(), true}, // older removal
        {4, QStringLiteral("旧"), now.addSecs(-600).toMSecsSinceEpoch(), true}, // newer removal
        {9, QStringLiteral("九"), now.addSecs(-600).toMSecsSinceEpoch(), true}, // not here
    };
    // The first time is already taken by the other book and has to be passed over. The second is
    // free and is added.
    merged.history = {now.addSecs(-60).toMSecsSinceEpoch(), now.addSecs(-120).toMSecsSinceEpoch()};
    merged.page = 30;
    // A minute newer than the local position, so it would be taken if the call below asked for it.
    merged.positionTime = now.toMSecsSinceEpoch() + Minute;
    // Position not asked for (the open book): only offered.
    const SyncProfile::Applied applied = sync.apply(name, merged, false);

    QVERIFY(!applied.position);
    // The merged record has no encoding choice, so UTF-8 stays. An empty field without a time must
    // not reset it.
    QVERIFY(!applied.encoding);
    // The bookmark on page 3 was added after the removal and stays, the one on page 4 is older and
    // goes, and there is none on page 9 to remove. That leaves one.
    QCOMPARE(applied.bookmarksRemoved, 1);
    QCOMPARE(applied.historyAdded, 1);
    // The expectation starts from the snapshot with one bookmark taken out and one opening put in.
    // The font size, the position, the encoding and the other book's opening must all be as
    // before.
    QMap<QString, QString> expected = before;
    expected.remove(ConfigKeys::BookmarkGroup + "/" + ReaderConfig::bookmarkKey(name, 4, "旧"));
    expected.insert(ConfigKeys::HistoryGroup + "/" + stamp(now.addSecs(-120)), name);
    QCOMPARE(everything(*m_config), expected);
}

// After a merged record is applied, the settings differ from the last local record. The profile
// must not take that difference for reading done on this machine.
void TestSyncProfile::appliedValuesAreNotNewChanges()
{
    const QString name = QStringLiteral("三体");
    SyncProfile sync(*m_config);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_config->setBookPosition(name, 1);
    // Stores page 1, dated ten minutes ago, as the known state.
    sync.localRecord(name, m_fingerprint, now - 10 * Minute, SyncProfile::Moment::Leaving);

    SyncRecord merged;
    merged.fingerprint = m_fingerprint;
    merged.page = 40;
    merged.offset = 7;
    // Five minutes ago is newer than the local ten, so page 40 replaces page 1.
    merged.positionTime = now - 5 * Minute;
    merged.headings = QStringLiteral("labels");
    merged.headingsTime = now - 6 * Minute;
    merged.bookmarks = {{39, QStringLiteral("第四十章"), now - 7 * Minute, false}};
    QVERIFY(sync.apply(name, merged, true).any());
    QCOMPARE(m_config->bookPosition(name), 40);

    // The next record carries the merged times, not "now": this machine did not read there.
    const SyncRecord next =
        sync.localRecord(name, m_fingerprint, now, SyncProfile::Moment::Leaving);
    QCOMPARE(next.page, 40);
    QCOMPARE(next.offset, 7);
    // apply() has to store the merged values with their times. Otherwise this call would see page
    // 40 where it knew page 1, date the move now, and beat the machine where the reading took
    // place.
    QCOMPARE(next.positionTime, now - 5 * Minute);
    QCOMPARE(next.headingsTime, now - 6 * Minute);
    // The bookmark that came with the merge is listed once and as live, so the profile neither
    // doubles it nor takes it for a removal.
    QCOMPARE(next.bookmarks.size(), 1);
    QVERIFY(!next.bookmarks[0].removed);
}

// Clearing the history is a local choice, but other machines still list the old openings. The
// profile has to remember which ones it knew, or the next merge would bring them back.
void TestSyncProfile::clearedHistoryIsNotBroughtBack()
{
    const QString name = QStringLiteral("三体");
    const QDateTime opened = QDateTime::currentDateTime().addSecs(-600);
    m_config->setValue(ConfigKeys::HistoryGroup, stamp(opened), name);
    SyncProfile sync(*m_config);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // This call makes the opening known to the profile. Without it the opening could not be told
    // from one made elsewhere.
    const SyncRecord record =
        sync.localRecord(name, m_fingerprint, now, SyncProfile::Moment::Leaving);
    QCOMPARE(record.history.size(), 1);

    m_config->removeGroup(ConfigKeys::HistoryGroup); // the user cleared the history here
    const SyncRecord cleared =
        sync.localRecord(name, m_fingerprint, now + 1000, SyncProfile::Moment::Leaving);
    // Unlike a bookmark, a cleared opening leaves no removed entry in the record. It is simply
    // absent.
    QVERIFY(cleared.history.isEmpty());

    // Another machine still lists that opening, and one of its own made later.
    SyncRecord merged;
    merged.fingerprint = m_fingerprint;
    merged.history = {record.history.first(), now + Minute};
    // Two openings are offered and one is added. The old one was known here and then cleared; the
    // other is new to this machine.
    QCOMPARE(sync.apply(name, merged, true).historyAdded, 1);
    QCOMPARE(m_config->childKeys(ConfigKeys::HistoryGroup),
             QStringList{stamp(QDateTime::fromMSecsSinceEpoch(now + Minute))});
}

// Other machines know this one by its id, so a changed id would look like a further machine with
// its own position.
void TestSyncProfile::machineIdIsMadeOnce()
{
    SyncProfile sync(*m_config);
    const QString id = sync.machineId();
    QVERIFY(id.size() >= 8);
    // A second object on the same configuration has to read the stored id and not make a new one.
    QCOMPARE(SyncProfile(*m_config).machineId(), id);
    QCOMPARE(m_config->value(SyncKeys::SyncGroup, SyncKeys::MachineId).toString(), id);
    m_config->setValue(SyncKeys::SyncGroup, SyncKeys::MachineName, QStringLiteral("书房"));
    // The name was set after the object was made, so it has to be read from the settings when
    // asked for.
    QCOMPARE(sync.machineName(), QStringLiteral("书房"));
}

// These tests need a core application object, since profile() works with its names, but no window
// system.
QTEST_GUILESS_MAIN(TestSyncProfile)
#include "tst_syncprofile.moc"
