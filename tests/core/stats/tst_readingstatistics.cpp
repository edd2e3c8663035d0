// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "core/settings/readerconfig.h"
#include "core/stats/readingstatistics.h"

using Stats = ReadingStatistics;

namespace
{
// The store under test runs as Here. There stands for a second machine whose figures arrive
// through the file or a merge and must stay apart from Here's.
const QString Here = QStringLiteral("0f1e2d3c-aaaa-bbbb-cccc-000000000001");
const QString There = QStringLiteral("0f1e2d3c-aaaa-bbbb-cccc-000000000002");
const QDate Day(2026, 3, 14);

// A missing or unreadable file gives empty bytes, the same as an empty file, so check for
// existence separately where the difference matters.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content and does not create folders. To append, pass readAll() plus the new
// bytes: the argument is evaluated before the file is opened and emptied.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A line of the file as this version writes it.
QByteArray line(const QString &machine, const char *month, const char *records)
{
    // Nothing is escaped or checked, so `records` can carry wrong types and impossible days on
    // purpose. A record is [day, book, seconds, characters] with an optional 1 for finished, such
    // as [15,"B",60,20,1].
    return "{\"m\":\"" + machine.toUtf8() + "\",\"month\":\"" + month + "\",\"r\":" + records +
           "}\n";
}

// Sets the fields by name, so the tables in merge_data() do not depend on the order in which
// Figures declares them.
Stats::Figures figures(qint64 seconds, qint64 characters, bool finished = false)
{
    Stats::Figures result;
    result.seconds = seconds;
    result.characters = characters;
    result.finished = finished;
    return result;
}
} // namespace

// Needed by merge_data() and merge(), which pass whole tables as QVariant columns.
Q_DECLARE_METATYPE(ReadingStatistics::Table)

class ReadingStatisticsTest : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls this before each test function and again before each data row, so no test sees a
    // file left by another.
    void init();
    void recordedFiguresAreReadBack();
    void fileLiesBesideTheSettings();
    void eachPageCountsOnceADay();
    void badLinesAreSkippedAndGoodOnesKept_data();
    void badLinesAreSkippedAndGoodOnesKept();
    void tornLastLineDoesNotSwallowTheNextOne();
    void linesOfALaterFormatSurviveARewrite();
    void unwritableFileKeepsTheFigures();
    void queriesSumOverMachinesAndBooks();
    void fiveYearsStaySmall();
    void merge_data();
    void merge();
    void exportedFiguresMergeElsewhere();
    void garbageFromTheServerChangesNothing_data();
    void garbageFromTheServerChangesNothing();

private:
    // Held by pointer so that init() can replace it; replacing it also deletes the previous folder
    // with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void ReadingStatisticsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The folder "sub" is not created here. Stores that flush first must create it themselves, and
    // tests that write the file by hand call mkpath before.
    m_path = m_dir->filePath(QStringLiteral("sub/reading-statistics.jsonl"));
}

// Writes through one store and reads through another, so the figures have to survive the trip
// through the file, Chinese titles included.
void ReadingStatisticsTest::recordedFiguresAreReadBack()
{
    {
        Stats stats(m_path, Here);
        stats.addSeconds(QStringLiteral("三体"), Day, 600);
        stats.addSeconds(QStringLiteral("三体"), Day, 30);
        QVERIFY(stats.countPage(QStringLiteral("三体"), Day, 4, 3210));
        stats.markFinished(QStringLiteral("三体"), Day.addDays(1));
        stats.addSeconds(QStringLiteral("Other"), Day.addDays(1), 90);
        QVERIFY(stats.flush());
    }
    Stats again(m_path, Here);
    const Stats::Table &table = again.table();
    // One entry per machine, day and book: 三体 on Day, 三体 on the next day with nothing but its
    // finished mark, and Other on the next day.
    QCOMPARE(table.size(), 3);
    // Two additions under the same key add up, 600 + 30. This differs from merging, where the
    // larger figure wins.
    QCOMPARE(table.value({Here, Day, QStringLiteral("三体")}).seconds, qint64(630));
    QCOMPARE(table.value({Here, Day, QStringLiteral("三体")}).characters, qint64(3210));
    QVERIFY(table.value({Here, Day.addDays(1), QStringLiteral("三体")}).finished);
    QCOMPARE(table.value({Here, Day.addDays(1), QStringLiteral("Other")}).seconds, qint64(90));
    // A second flush with nothing new writes nothing; reading compacted the file to one line.
    QCOMPARE(readAll(m_path).count('\n'), 1);
}

void ReadingStatisticsTest::fileLiesBesideTheSettings()
{
    // These names are process-wide and remain set for the tests that run afterwards. They match
    // the ones given to QSettings below, whose file name serves as the reference.
    QCoreApplication::setOrganizationName(QStringLiteral("quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-bramoli"));
    const QSettings settings(QStringLiteral("quorvel"), QStringLiteral("quorvel-bramoli"));
    const QString path = Stats::defaultFilePath(*ReaderConfig::Instance());
    // Only the folders are compared, so the check holds wherever the platform keeps its settings
    // files.
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(settings.fileName()).absolutePath());
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("reading-statistics.jsonl"));
    QVERIFY(path != settings.fileName());
}

// A page is identified by book, day and page number together; countPage() tells by its result
// whether the page was new and its characters were added.
void ReadingStatisticsTest::eachPageCountsOnceADay()
{
    {
        Stats stats(m_path, Here);
        QVERIFY(stats.countPage(QStringLiteral("Book"), Day, 7, 1000));
        QVERIFY(!stats.countPage(QStringLiteral("Book"), Day, 7, 1000));
        QVERIFY(stats.countPage(QStringLiteral("Book"), Day, 8, 500));
        // The same page number in another book is a different page.
        QVERIFY(stats.countPage(QStringLiteral("Other"), Day, 7, 100));
        QVERIFY(stats.flush());
    }
    // Started again the same day: the pages already counted are still known.
    Stats stats(m_path, Here);
    // Refusing page 7 here requires the page numbers to be in the file, not only the sum of
    // characters.
    QVERIFY(!stats.countPage(QStringLiteral("Book"), Day, 7, 1000));
    QVERIFY(stats.countPage(QStringLiteral("Book"), Day.addDays(1), 7, 1000));
    // 1000 + 500 + 100 from the first run and 1000 for the next day. The two refused calls add
    // nothing.
    QCOMPARE(stats.totals().characters, qint64(2600));
}

// Each case: what the file holds; what must be read from it.
void ReadingStatisticsTest::badLinesAreSkippedAndGoodOnesKept_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<qint64>("characters");
    QTest::addColumn<int>("books");

    // Present in all rows but the empty file. It gives 660 s, 1020 characters and 2 books, so a
    // row that expects just these shows that its bad part added nothing and did not stop the
    // reading.
    const QByteArray good = line(Here, "2026-03", "[[14,\"A\",600,1000],[15,\"B\",60,20,1]]");
    QTest::newRow("good only") << good << qint64(660) << qint64(1020) << 2;
    // The second copy breaks off halfway and has no newline, as after an interrupted write.
    QTest::newRow("torn last line")
        << good + good.left(good.size() / 2) << qint64(660) << qint64(1020) << 2;
    QTest::newRow("garbage line") << QByteArray("\x01\xff garbage {{{\n") + good << qint64(660)
                                  << qint64(1020) << 2;
    // Built from a count and a fill byte, because a string literal would end at its first zero
    // byte.
    QTest::newRow("binary") << QByteArray(300, '\0') + "\n" + good << qint64(660) << qint64(1020)
                            << 2;
    // Both lines are valid JSON, so parsing alone does not reject them; the line must also be an
    // object.
    QTest::newRow("not an object")
        << "[1,2,3]\n\"text\"\n" + good << qint64(660) << qint64(1020) << 2;
    QTest::newRow("bad month") << line(Here, "2026-13", "[[1,\"X\",5,5]]") + good << qint64(660)
                               << qint64(1020) << 2;
    // The day has to be checked against its month and year: February 2026 has 28 days, so 30 fails
    // although it is below 31.
    QTest::newRow("day past the month's end")
        << line(Here, "2026-02", "[[30,\"X\",5,5]]") + good << qint64(660) << qint64(1020) << 2;
    // One bad record does not cost the rest of its line: X is dropped, Y stays and adds 7 to both
    // sums and one book.
    QTest::newRow("negative seconds")
        << line(Here, "2026-04", "[[1,\"X\",-5,5],[2,\"Y\",7,7]]") + good << qint64(667)
        << qint64(1027) << 3;
    // A day has 86400 s.
    QTest::newRow("more seconds than a day has")
        << line(Here, "2026-04", "[[1,\"X\",100000,5]]") + good << qint64(660) << qint64(1020) << 2;
    // The text "5" is not converted to a number; the record is dropped.
    QTest::newRow("text for a number")
        << line(Here, "2026-04", "[[1,\"X\",\"5\",5]]") + good << qint64(660) << qint64(1020) << 2;
    QTest::newRow("fraction") << line(Here, "2026-04", "[[1,\"X\",1.5,5]]") + good << qint64(660)
                              << qint64(1020) << 2;
    QTest::newRow("empty book name")
        << line(Here, "2026-04", "[[1,\"\",5,5]]") + good << qint64(660) << qint64(1020) << 2;
    // Here a record may name its book by index into "b", counted from 0. Index 1 is Y and adds 5
    // to both sums; 2 is past the end of the two names and -1 before the start, so those records
    // are dropped.
    QTest::newRow("book named by its place in the line's list")
        << "{\"m\":\"" + Here.toUtf8() +
               "\",\"month\":\"2026-04\",\"b\":[\"X\",\"Y\"],"
               "\"r\":[[1,1,5,5],[2,2,7,7],[3,-1,7,7]]}\n" +
               good
        << qint64(665) << qint64(1025) << 3;
    // Without a machine the figures cannot be given a key, so the whole line is ignored.
    QTest::newRow("no machine") << QByteArray("{\"month\":\"2026-04\",\"r\":[[1,\"X\",5,5]]}\n") +
                                       good
                                << qint64(660) << qint64(1020) << 2;
    // The same figures twice (a line appended again) count once; the larger figure stands.
    QTest::newRow("repeated and grown")
        << good + line(Here, "2026-03", "[[14,\"A\",900,1000]]") + good << qint64(960)
        << qint64(1020) << 2;
    // An empty file is a valid start with nothing counted, not an error.
    QTest::newRow("empty file") << QByteArray() << qint64(0) << qint64(0) << 0;
    QTest::newRow("blank lines") << "\n\n  \n" + good + "\n\n" << qint64(660) << qint64(1020) << 2;
}

// Loads the prepared file, checks the sums, then adds a figure and loads again, because skipping
// bad lines must not harm the good ones when the file is written next.
void ReadingStatisticsTest::badLinesAreSkippedAndGoodOnesKept()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, seconds);
    QFETCH(qint64, characters);
    QFETCH(int, books);

    // The folder must exist before writeAll(), which does not create it.
    QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
    QVERIFY(writeAll(m_path, file));
    {
        Stats stats(m_path, Here);
        QCOMPARE(stats.totals().seconds, seconds);
        QCOMPARE(stats.totals().characters, characters);
        QCOMPARE(stats.totals().books, books);
        // The next write keeps what was good.
        stats.addSeconds(QStringLiteral("New"), QDate(2026, 5, 1), 60);
        QVERIFY(stats.flush());
    }
    Stats again(m_path, Here);
    // "New" appears in none of the rows, so it always adds exactly 60 s and one book to what was
    // read before.
    QCOMPARE(again.totals().seconds, seconds + 60);
    QCOMPARE(again.totals().characters, characters);
    QCOMPARE(again.totals().books, books + 1);
}

// The file changes behind an open store, which therefore cannot know from its own loading that the
// last line now lacks its newline.
void ReadingStatisticsTest::tornLastLineDoesNotSwallowTheNextOne()
{
    {
        Stats stats(m_path, Here);
        stats.addSeconds(QStringLiteral("A"), Day, 600);
        QVERIFY(stats.flush());
        // The power failed while another line was written, after these figures were read.
        QVERIFY(writeAll(m_path, readAll(m_path) + "{\"m\":\"" + Here.toUtf8() + "\",\"mo"));
        // Appended directly to the torn text, B's line would become part of one unreadable line
        // and be lost at the next start.
        stats.addSeconds(QStringLiteral("B"), Day, 120);
        QVERIFY(stats.flush());
    }
    Stats again(m_path, Here);
    QCOMPARE(again.table().value({Here, Day, QStringLiteral("A")}).seconds, qint64(600));
    QCOMPARE(again.table().value({Here, Day, QStringLiteral("B")}).seconds, qint64(120));
}

void ReadingStatisticsTest::linesOfALaterFormatSurviveARewrite()
{
    QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
    // Carries a version and fields this store has no figures for. It must be kept as it stands
    // rather than interpreted.
    const QByteArray later = "{\"v\":7,\"m\":\"x\",\"whatever\":[1,2]}";
    QVERIFY(writeAll(m_path, later + "\n" + line(Here, "2026-03", "[[14,\"A\",600,1000]]") +
                                 line(Here, "2026-03", "[[15,\"A\",60,0]]")));
    {
        Stats stats(m_path, Here);
        // 600 + 60 from the two March lines; the unknown line adds nothing.
        QCOMPARE(stats.totals().seconds, qint64(660));
        stats.addSeconds(QStringLiteral("A"), Day, 1);
        // Compacting rewrites the file from the figures in memory, which is where a line that
        // could not be understood would disappear unless it was kept aside.
        QVERIFY(stats.compact());
    }
    const QByteArray bytes = readAll(m_path);
    // Compared as bytes with the newline, so re-encoding the line or joining it to another one
    // also fails. The file's content is printed on failure.
    QVERIFY2(bytes.contains(later + "\n"), bytes.constData());
    Stats again(m_path, Here);
    QCOMPARE(again.totals().seconds, qint64(661));
}

void ReadingStatisticsTest::unwritableFileKeepsTheFigures()
{
    // The file's folder is a file: nothing can be written there.
    const QString blocked = m_dir->filePath(QStringLiteral("blocker"));
    // A plain file in place of a folder blocks the path for any user, whereas taking away write
    // permission would not stop root.
    QVERIFY(writeAll(blocked, "x"));
    Stats stats(blocked + QStringLiteral("/reading-statistics.jsonl"), Here);
    stats.addSeconds(QStringLiteral("A"), Day, 60);
    // The failure must be reported, and the figures must stay in memory so that they are not lost
    // with it.
    QVERIFY(!stats.flush());
    QCOMPARE(stats.totals().seconds, qint64(60));
    QCOMPARE(readAll(blocked), QByteArray("x"));
}

// There's figures come from the file and Here's are only in memory, never flushed by the test; the
// queries have to cover both.
void ReadingStatisticsTest::queriesSumOverMachinesAndBooks()
{
    QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
    QVERIFY(writeAll(m_path, line(There, "2026-03", "[[14,\"B\",1200,50,1],[1,\"A\",60,0]]") +
                                 line(There, "2025-12", "[[31,\"C\",3000,7]]")));
    Stats stats(m_path, Here);
    stats.addSeconds(QStringLiteral("A"), Day, 600);
    stats.addSeconds(QStringLiteral("B"), Day.addDays(-1), 120);
    stats.addSeconds(QStringLiteral("A"), QDate(2026, 2, 28), 180);
    // A finished mark without any seconds. With There's mark on the same book it tests that a book
    // finished on two machines is one finished book.
    stats.markFinished(QStringLiteral("B"), Day);

    // Oldest day first with Day at index 29, so the window runs from 13 February to 14 March and a
    // day n days back is at 29 - n.
    const QVector<double> days = stats.minutesPerDay(Day, 30);
    QCOMPARE(days.size(), 30);
    QCOMPARE(days.last(), 30.0);     // 600 s here + 1200 s there
    QCOMPARE(days.at(28), 2.0);      // the day before
    QCOMPARE(days.at(29 - 14), 3.0); // 28 February
    QCOMPARE(days.at(29 - 13), 1.0); // 1 March
    double sum = 0;
    // 30 + 2 + 3 + 1. Whole minutes add up exactly in a double, so an exact comparison works.
    for (double minutes : days)
        sum += minutes;
    QCOMPARE(sum, 36.0); // 31 December is outside the 30 days

    // Index 0 is January. March gets 600 + 120 here and 1200 + 60 there, 1980 s or 33 minutes.
    const QVector<double> months = stats.minutesPerMonth(2026);
    QCOMPARE(months.size(), 12);
    QCOMPARE(months.at(1), 3.0);
    QCOMPARE(months.at(2), 33.0);
    // The year separates the figures: C's 3000 s on 31 December show up here and not in 2026.
    QCOMPARE(stats.minutesPerMonth(2025).at(11), 50.0);

    // Ordered by seconds over all machines and days: C 3000, B 1200 + 120, A 600 + 180 + 60. The
    // limit of 2 cuts off A with its 840 s.
    const QVector<Stats::BookTotal> top = stats.topBooks(2);
    QCOMPARE(top.size(), 2);
    QCOMPARE(top.at(0).book, QStringLiteral("C"));
    QCOMPARE(top.at(0).seconds, qint64(3000));
    QCOMPARE(top.at(1).book, QStringLiteral("B"));
    QCOMPARE(top.at(1).seconds, qint64(1320));
    QVERIFY(top.at(1).finished);

    const Stats::Totals totals = stats.totals();
    QCOMPARE(totals.seconds, qint64(5160));
    // 50 from B and 7 from C.
    QCOMPARE(totals.characters, qint64(57));
    QCOMPARE(totals.books, 3);
    QCOMPARE(totals.booksFinished, 1); // B, finished on both machines
    // Distinct dates: 31 December, 28 February and 1, 13 and 14 March. The 14th counts once
    // although both machines read on it.
    QCOMPARE(totals.days, 5);
}

// Five years of reading every day, a few books at a time, written as the reader would write it:
// a flush after each session.
void ReadingStatisticsTest::fiveYearsStaySmall()
{
    const QDate first(2021, 1, 1);
    const int years = 5;
    qint64 seconds = 0;
    qint64 largest = 0;
    {
        Stats stats(m_path, Here);
        // Runs on across days and books so that a page number never repeats. Repeated pages would
        // be refused by countPage() and leave the file smaller than real reading does.
        int page = 0;
        // The end is exclusive. With the leap day of 2024 this makes 1826 days and, at three
        // flushes a day, 5478 flushes.
        for (QDate day = first; day < first.addYears(years); day = day.addDays(1)) {
            const int week = int(first.daysTo(day) / 7);
            // Three books at a time, a new one every week: long Chinese titles.
            for (int book = 0; book < 3; ++book) {
                // The offset of 17 keeps the three titles of a week apart and brings each title
                // back later: number 40 is book 2 in week 6, book 1 in week 23 and book 0 in week
                // 40.
                const QString name =
                    QStringLiteral("大奉打更人第%1卷全本校对版").arg(week + book * 17);
                stats.addSeconds(name, day, 1800 + book * 300);
                seconds += 1800 + book * 300;
                for (int i = 0; i < 20; ++i)
                    stats.countPage(name, day, page++, 4000);
                QVERIFY(stats.flush());
                // Measured after each flush, because the file grows between compactions and its
                // peak would not show at the end. A new QFileInfo is used each time since an
                // existing one may return a cached size.
                largest = std::max(largest, QFileInfo(m_path).size());
            }
        }
    }
    // Read again (and so compacted) as at the next start.
    Stats stats(m_path, Here);
    const qint64 size = QFileInfo(m_path).size();
    qInfo("five years: %lld bytes compacted, at most %lld bytes between compactions", size,
          largest);
    // About 112 bytes a day for three books with their titles, seconds, characters and pages.
    QVERIFY2(size < 200 * 1024, qPrintable(QString::number(size)));
    // Between compactions the file may exceed its compacted size, but by less than twice the
    // slack, so the limit follows the constant if that is changed.
    QVERIFY2(largest < size + 2 * Stats::CompactionSlack, qPrintable(QString::number(largest)));
    // Small is not enough: after all the compactions not one second may be missing.
    QCOMPARE(stats.totals().seconds, seconds);
    QCOMPARE(stats.totals().days, int(first.daysTo(first.addYears(years))));
}

void ReadingStatisticsTest::merge_data()
{
    QTest::addColumn<Stats::Table>("a");
    QTest::addColumn<Stats::Table>("b");
    QTest::addColumn<Stats::Table>("expected");

    // The three keys below differ from this one in exactly one part each: machine, day or book.
    // Merging has to keep them all apart.
    const Stats::Key here{Here, Day, QStringLiteral("A")};
    const Stats::Key there{There, Day, QStringLiteral("A")};
    const Stats::Key otherDay{Here, Day.addDays(1), QStringLiteral("A")};
    const Stats::Key otherBook{Here, Day, QStringLiteral("B")};

    QTest::newRow("both empty") << Stats::Table() << Stats::Table() << Stats::Table();
    QTest::newRow("one side empty") << Stats::Table{{here, figures(60, 10)}} << Stats::Table()
                                    << Stats::Table{{here, figures(60, 10)}};
    QTest::newRow("two machines, same day and book, both kept")
        << Stats::Table{{here, figures(60, 10)}} << Stats::Table{{there, figures(120, 5)}}
        << Stats::Table{{here, figures(60, 10)}, {there, figures(120, 5)}};
    // The larger figure is taken field by field, not the larger entry as a whole: 120 s come from
    // b, 900 characters from a, and finished holds if either side has it.
    QTest::newRow("same key: each figure the larger")
        << Stats::Table{{here, figures(60, 900)}} << Stats::Table{{here, figures(120, 5, true)}}
        << Stats::Table{{here, figures(120, 900, true)}};
    // Adding would count the same reading again each time the machines exchange their figures.
    QTest::newRow("same figures: not added up")
        << Stats::Table{{here, figures(60, 10)}} << Stats::Table{{here, figures(60, 10)}}
        << Stats::Table{{here, figures(60, 10)}};
    QTest::newRow("other day and other book apart")
        << Stats::Table{{here, figures(60, 10)}}
        << Stats::Table{{otherDay, figures(1, 1)}, {otherBook, figures(2, 2)}}
        << Stats::Table{
               {here, figures(60, 10)}, {otherDay, figures(1, 1)}, {otherBook, figures(2, 2)}};
}

// merged() returns a new table and leaves its arguments as they are, which is why a and b can be
// used again in the later checks.
void ReadingStatisticsTest::merge()
{
    QFETCH(Stats::Table, a);
    QFETCH(Stats::Table, b);
    QFETCH(Stats::Table, expected);
    QCOMPARE(Stats::merged(a, b), expected);
    // The order of the two does not matter, nor merging again.
    QCOMPARE(Stats::merged(b, a), expected);
    // Merging b a second time must change nothing, so an exchange may be repeated after a failure.
    QCOMPARE(Stats::merged(Stats::merged(a, b), b), expected);
}

// Plays both ends of an exchange: one store exports, the other merges, and a third reads the
// receiver's file.
void ReadingStatisticsTest::exportedFiguresMergeElsewhere()
{
    const QString therePath = m_dir->filePath(QStringLiteral("there.jsonl"));
    Stats there(therePath, There);
    there.addSeconds(QStringLiteral("A"), Day, 300);
    there.markFinished(QStringLiteral("A"), Day);
    there.countPage(QStringLiteral("A"), Day, 1, 77);
    QVERIFY(there.flush());

    Stats here(m_path, Here);
    // Not flushed before the merge. Since the test never flushes this store, the check of `again`
    // below also requires mergeJson() to write out pending figures along with the merged ones.
    here.addSeconds(QStringLiteral("A"), Day, 60);
    QVERIFY(here.mergeJson(there.exportJson()));
    QVERIFY(here.mergeJson(there.exportJson())); // twice: nothing counts twice
    // 300 + 60: the keys differ in the machine, so the two figures stand side by side and add up
    // in the totals.
    QCOMPARE(here.totals().seconds, qint64(360));
    QCOMPARE(here.totals().characters, qint64(77));
    QCOMPARE(here.totals().booksFinished, 1);
    // The merged figures are in the file, with this machine's own.
    Stats again(m_path, Here);
    QCOMPARE(again.table().value({There, Day, QStringLiteral("A")}).seconds, qint64(300));
    QCOMPARE(again.table().value({Here, Day, QStringLiteral("A")}).seconds, qint64(60));
    // What this machine sends is its own figures only: the others send theirs.
    const std::optional<Stats::Table> sent = Stats::fromJson(again.exportJson());
    QVERIFY(sent);
    // There's entry is in this store as well but must not be exported. The list stands in
    // parentheses because the preprocessor would otherwise split the macro's arguments at the
    // commas inside the braces.
    QCOMPARE(sent->keys(), (QList<Stats::Key>{{Here, Day, QStringLiteral("A")}}));
}

void ReadingStatisticsTest::garbageFromTheServerChangesNothing_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("empty") << QByteArray();
    // What a network's login page may deliver in place of the figures, possibly as a successful
    // answer.
    QTest::newRow("a proxy's page") << QByteArray("<html><body>Login required</body></html>");
    QTest::newRow("truncated") << QByteArray(
        "{\"format\":\"quorvel-reading-statistics\",\"version\":1,\"entr");
    // Well-formed JSON with the expected fields; only the format name tells that it is something
    // else.
    QTest::newRow("other format") << QByteArray("{\"format\":\"x\",\"version\":1,\"entries\":[]}");
    // A higher version is refused whole instead of being read as far as it seems to fit.
    QTest::newRow("later version")
        << QByteArray("{\"format\":\"quorvel-reading-statistics\",\"version\":9,\"entries\":[]}");
}

void ReadingStatisticsTest::garbageFromTheServerChangesNothing()
{
    QFETCH(QByteArray, json);
    Stats stats(m_path, Here);
    stats.addSeconds(QStringLiteral("A"), Day, 60);
    // Written out first so that nothing is pending; any change in the bytes afterwards comes from
    // the merge.
    QVERIFY(stats.flush());
    const QByteArray before = readAll(m_path);
    // The caller must be able to tell a refused answer from a merge that brought nothing new.
    QVERIFY(!stats.mergeJson(json));
    QCOMPARE(readAll(m_path), before);
    QCOMPARE(stats.totals().seconds, qint64(60));
}

QTEST_GUILESS_MAIN(ReadingStatisticsTest)
#include "tst_readingstatistics.moc"
