// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTemporaryDir>
#include <QtTest>

#include "core/stats/readingclock.h"
#include "core/stats/readingstatistics.h"

namespace
{
// Given both to the store that records and to the one that reads back, and compared with the key
// of each row in counts(), so figures filed under another machine fail the test.
const QString Machine = QStringLiteral("machine-1");
// 2026-03-14 20:00 local time: the day most events fall on.
const QDateTime Start(QDate(2026, 3, 14), QTime(20, 0));

// One thing the window tells the clock, `at` seconds after Start.
struct Event {
    // counts() turns each kind into one call on the clock. Events are replayed in the order listed
    // and not sorted by `at`, which is what lets a row describe a clock that was set back.
    enum Kind { Activated, Deactivated, Page, Activity, Closed } kind;
    qint64 at;
    // From here on the fields matter to Page events only. Their defaults let the other helpers
    // fill in just the kind and the time.
    QString book = QString();
    int page = 0;
    int pageCount = 10;
    qint64 characters = 0;
};

Event activated(qint64 at)
{
    return {Event::Activated, at};
}
Event deactivated(qint64 at)
{
    return {Event::Deactivated, at};
}
// Page numbers start at 0, so with the default 10 pages the last one is 9. The defaults suit rows
// where neither the text length nor the end of the book matters.
Event page(qint64 at, const char *book, int page, qint64 characters = 1000, int pageCount = 10)
{
    return {Event::Page, at, QString::fromUtf8(book), page, pageCount, characters};
}
Event activity(qint64 at)
{
    return {Event::Activity, at};
}
Event closed(qint64 at)
{
    return {Event::Closed, at};
}

// What must have been counted: seconds per "book@day" (day 0 is Start's), characters per book,
// the books finished.
using Seconds = QMap<QString, qint64>;
using Characters = QMap<QString, qint64>;
} // namespace

// QTest passes columns around as QVariant, which needs the type declared as a metatype. The macro
// has to stand outside any namespace and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(QVector<Event>)

class ReadingClockTest : public QObject
{
    Q_OBJECT
private slots:
    void counts_data();
    void counts();
    void recordedOnlyWhenWritten();
};

// QTest pairs this with counts() by the _data suffix and runs counts() once per row. The values
// streamed into a row must follow the order of the columns below.
void ReadingClockTest::counts_data()
{
    QTest::addColumn<QVector<Event>>("events");
    // Only sums above zero belong in this map and the next, because counts() leaves zeros out; a
    // row where no time counts therefore expects an empty map.
    QTest::addColumn<Seconds>("seconds");
    QTest::addColumn<Characters>("characters");
    QTest::addColumn<QStringList>("finished");

    // The longest gap between two signs is 130 s (170 to 300), within the limit, so all 400 s
    // count. Both pages stay up long enough to give their 1000 characters.
    QTest::newRow("steady reading")
        << QVector<Event>{activated(0),      page(0, "A", 0), activity(60), activity(120),
                          page(170, "A", 1), activity(300),   closed(400)}
        << Seconds{{"A@0", 400}} << Characters{{"A", 2000}} << QStringList();
    // The gaps are 100, 181, 60 and 59 s. The one of 181 s is dropped whole rather than cut to the
    // limit, which leaves 219 s.
    QTest::newRow("idle gap counts nothing, not even its first minutes")
        << QVector<Event>{activated(0),        page(0, "A", 0),          activity(100),
                          activity(100 + 181), activity(100 + 181 + 60), closed(400)}
        << Seconds{{"A@0", 100 + 60 + 59}} << Characters{{"A", 1000}} << QStringList();
    // Together with the 181 s gap above this pins the limit: 180 s still counts, one second more
    // does not.
    QTest::newRow("gap of exactly the limit counts")
        << QVector<Event>{activated(0), page(0, "A", 0), activity(180), closed(180)}
        << Seconds{{"A@0", 180}} << Characters{{"A", 1000}} << QStringList();
    // The 600 s before the deactivation are over the limit, so the deactivation must not be taken
    // for a sign of reading. The close at 2000 finds the window inactive and adds nothing.
    QTest::newRow("left idle, then the window deactivated: counting stopped at the last sign")
        << QVector<Event>{activated(0), page(0, "A", 0), activity(60), deactivated(60 + 600),
                          closed(2000)}
        << Seconds{{"A@0", 60}} << Characters{{"A", 1000}} << QStringList();
    // 0 to 30 counts, then 200 to 270. The activity at 100 must neither add time nor serve as a
    // starting point for the time after the window comes back.
    QTest::newRow("inactive window not counted, activity there neither")
        << QVector<Event>{activated(0),   page(0, "A", 0), deactivated(30), activity(100),
                          activated(200), activity(260),   closed(270)}
        << Seconds{{"A@0", 30 + 70}} << Characters{{"A", 1000}} << QStringList();
    // Time depends on the window being active, the page count does not: the page was up for 120 s
    // and gives its characters although no second is counted.
    QTest::newRow("never activated: nothing counted but pages read")
        << QVector<Event>{page(0, "A", 0), activity(60), closed(120)} << Seconds()
        << Characters{{"A", 1000}} << QStringList();
    // Pages 0, 1, 2 and 3 are up for 2, 5, 4 and 1 s, so only the 500 characters of page 1 count.
    // The seconds do not depend on this: all 12 are kept.
    QTest::newRow("a page left after 2 s is not counted, after 5 s it is")
        << QVector<Event>{activated(0),         page(0, "A", 0, 1000), page(2, "A", 1, 500),
                          page(7, "A", 2, 300), page(11, "A", 3, 7),   closed(12)}
        << Seconds{{"A@0", 12}} << Characters{{"A", 500}} << QStringList();
    // Each view lasts 10 s and would count by itself. The second views of pages 0 and 1 add time
    // but no characters, hence 1000 + 500.
    QTest::newRow("a page read twice a day counts once")
        << QVector<Event>{activated(0),           page(0, "A", 0, 1000), page(10, "A", 1, 500),
                          page(20, "A", 0, 1000), page(30, "A", 1, 500), closed(40)}
        << Seconds{{"A@0", 40}} << Characters{{"A", 1500}} << QStringList();
    // Page 4 is reported at 0 and again at 3, then closed at 6. Restarting its timer would give
    // two stays of 3 s, both too short; one stay of 6 s counts.
    QTest::newRow("the same page shown again is not left")
        << QVector<Event>{activated(0), page(0, "A", 4, 1000), page(3, "A", 4, 1000), closed(6)}
        << Seconds{{"A@0", 6}} << Characters{{"A", 1000}} << QStringList();
    // Reaching index 9 of 10 is enough for finished. That page is up for only 1 s, so its own 100
    // characters are missing from the sum.
    QTest::newRow("last page reached: finished")
        << QVector<Event>{activated(0), page(0, "A", 8, 100, 10), page(30, "A", 9, 100, 10),
                          closed(31)}
        << Seconds{{"A@0", 31}} << Characters{{"A", 100}} << QStringList{"A"};
    QTest::newRow("last but one: not finished")
        << QVector<Event>{activated(0), page(0, "A", 8, 100, 10), closed(30)}
        << Seconds{{"A@0", 30}} << Characters{{"A", 100}} << QStringList();
    // The time up to the switch at 120 belongs to A, though the event that ends it already names
    // B.
    QTest::newRow("another book opened: time and pages go to each")
        << QVector<Event>{activated(0), page(0, "A", 0, 1000), activity(60), page(120, "B", 0, 70),
                          closed(180)}
        << Seconds{{"A@0", 120}, {"B@0", 60}} << Characters{{"A", 1000}, {"B", 70}}
        << QStringList();
    // Start is 20:00, so 4 * 3600 is midnight. The 90 s gap from 23:59:00 to 00:00:30 is split
    // into 60 s for day 0 and 30 s for day 1, and the close adds another 30 s to day 1.
    QTest::newRow("over midnight: each day its part")
        << QVector<Event>{activated(4 * 3600 - 60), page(4 * 3600 - 60, "A", 0),
                          activity(4 * 3600 + 30), closed(4 * 3600 + 60)}
        << Seconds{{"A@0", 60}, {"A@1", 60}} << Characters{{"A", 1000}} << QStringList();
    // After 100 s the time falls back to 50. Measuring the close from there would add 70 s and
    // give 170; the expected 120 means only the 20 s past the latest time already counted are
    // added.
    QTest::newRow("clock set back: nothing counted twice or negative")
        << QVector<Event>{activated(0), page(0, "A", 0), activity(100), activity(50), closed(120)}
        << Seconds{{"A@0", 120}} << Characters{{"A", 1000}} << QStringList();
}

// Replays a row's events on a clock that writes to a fresh file, lets clock and store go, then
// loads the file into a second store and compares what it holds.
void ReadingClockTest::counts()
{
    QFETCH(QVector<Event>, events);
    QFETCH(Seconds, seconds);
    QFETCH(Characters, characters);
    QFETCH(QStringList, finished);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("stats.jsonl"));
    {
        // The clock keeps a pointer to the store, so the store is declared first and destroyed
        // last. The block ends both before the file is read again.
        ReadingStatistics statistics(path, Machine);
        ReadingClock clock(&statistics);
        for (const Event &event : qAsConst(events)) {
            const QDateTime at = Start.addSecs(event.at);
            switch (event.kind) {
            case Event::Activated:
                clock.windowActivated(true, at);
                break;
            case Event::Deactivated:
                clock.windowActivated(false, at);
                break;
            case Event::Page:
                clock.pageShown(event.book, event.page, event.pageCount, event.characters, at);
                break;
            case Event::Activity:
                clock.activity(at);
                break;
            case Event::Closed:
                clock.bookClosed(at);
                break;
            }
        }
    }
    // What was written, read back as at the next start.
    const ReadingStatistics statistics(path, Machine);
    Seconds gotSeconds;
    Characters gotCharacters;
    QStringList gotFinished;
    const ReadingStatistics::Table &table = statistics.table();
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        // The comparison maps drop the machine from the key, so it has to be checked here.
        QCOMPARE(it.key().machine, Machine);
        // A row may hold only characters or a finished mark; its zero seconds are left out so that
        // expectations need not list them. For 15 March the key becomes "A@1".
        if (it->seconds > 0)
            gotSeconds.insert(it.key().book + QLatin1Char('@') +
                                  QString::number(Start.date().daysTo(it.key().day)),
                              it->seconds);
        // Summed over the days, unlike the seconds, so the rows do not tell on which day a page
        // was counted.
        if (it->characters > 0)
            gotCharacters[it.key().book] += it->characters;
        if (it->finished)
            gotFinished.append(it.key().book);
    }
    QCOMPARE(gotSeconds, seconds);
    QCOMPARE(gotCharacters, characters);
    QCOMPARE(gotFinished, finished);
}

// Nothing reaches the file until the session ends (the window deactivated, the book closed or
// another one opened), so that a page turn costs no write.
void ReadingClockTest::recordedOnlyWhenWritten()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("stats.jsonl"));
    // Store and clock stay alive to the end of the test, so the file checked below can only come
    // from the deactivation and not from a destructor.
    ReadingStatistics statistics(path, Machine);
    ReadingClock clock(&statistics);
    clock.windowActivated(true, Start);
    clock.pageShown(QStringLiteral("A"), 0, 10, 1000, Start);
    clock.pageShown(QStringLiteral("A"), 1, 10, 1000, Start.addSecs(60));
    clock.activity(Start.addSecs(90));
    // By now a page has been turned and 90 s have passed, yet the file must not even have been
    // created.
    QVERIFY(!QFile::exists(path));
    clock.windowActivated(false, Start.addSecs(100));
    QVERIFY(QFile::exists(path));
    // A new store sees only what is in the file; asking `statistics` would also pass with figures
    // still held in memory.
    QCOMPARE(ReadingStatistics(path, Machine).totals().seconds, qint64(100));
    // Page 0 was left after 60 s and counts. Page 1 has been up for 40 s but is still showing, and
    // losing the window does not count as leaving it.
    QCOMPARE(ReadingStatistics(path, Machine).totals().characters, qint64(1000));
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(ReadingClockTest)
#include "tst_readingclock.moc"
