// SPDX-License-Identifier: GPL-3.0-or-later
#include <QJsonArray>
#include <QtTest>

#include "core/sync/syncmerge.h"
#include "core/sync/syncrecord.h"
#include "core/sync/syncsettingsrecord.h"

namespace
{
// The fingerprint that file() gives a record unless told otherwise, and the one merge() asks for.
// A record joins the merge under this value, so a row about a different book has to pass its own.
const QString Book = QStringLiteral("1048576-0123456789abcdef0123456789abcdef");
// Times here are milliseconds since 1970, as Qt's qint64 epoch times are, so they can be added to
// Ten directly.
constexpr qint64 Minute = 60 * 1000;
constexpr qint64 Hour = 60 * Minute;
// 2026-03-01 10:00 UTC: a time well inside any clock's range.
constexpr qint64 Ten = 1772359200000LL;

// A bookmark in short form for the tables. The title is a UTF-8 literal that file() decodes, and
// removed defaults to false, so {3, "第三章", Ten} is a live bookmark and a fourth value of true
// makes it a removal.
struct Mark {
    int page;
    const char *title;
    qint64 time;
    bool removed = false;
};

// One machine's file as it would lie on the server.
QByteArray file(const char *machine, int page, qint64 positionTime, qint64 written,
                const QVector<Mark> &marks = {}, const QVector<qint64> &history = {},
                const QString &fingerprint = Book)
{
    // Encoding and headings are not set here and keep the record's defaults. A test that needs
    // them parses the bytes and sets the fields afterwards.
    SyncRecord record;
    record.fingerprint = fingerprint;
    record.machineId = QString::fromLatin1(machine);
    // merge() derives the expected name from the winner's id in the same way, machine-b giving
    // MACHINE-B, so the two must change together.
    record.machineName = record.machineId.toUpper();
    record.written = written;
    // A position time of 0 stands for a machine that has no position. Page, offset and time are
    // then left alone, and the rows built with file(..., 0, 0, ...) expect no position after the
    // merge.
    if (positionTime > 0) {
        record.page = page;
        // The offset is tied to the page, 90 for page 9, so merge() can tell that both came from
        // the same record.
        record.offset = page * 10;
        record.positionTime = positionTime;
    }
    for (const Mark &mark : marks)
        record.bookmarks.append(
            SyncBookmark{mark.page, QString::fromUtf8(mark.title), mark.time, mark.removed});
    record.history = history;
    // Returning bytes rather than the record sends each test input through toJson() and
    // fromJson(), as a real file would go.
    return record.toJson();
}

// Turns bookmarks into text such as "3 第三章 removed", so a failed comparison can be read. The
// list's order is kept and is therefore compared too. Times are left out of the text.
QStringList describe(const QVector<SyncBookmark> &marks)
{
    QStringList described;
    for (const SyncBookmark &mark : marks)
        described.append(QString::number(mark.page) + QLatin1Char(' ') + mark.title +
                         (mark.removed ? QStringLiteral(" removed") : QString()));
    return described;
}
} // namespace

// Checks the merge rules and the record formats on data held in memory. Qt Test calls a slot
// ending in _data first, then the slot of the same name once for each row it added, so the column
// names and types there must match the QFETCH lines here. Most inputs are written with toJson()
// and read back, so the format is exercised along with the merge. No test depends on another
// having run.
class TestSyncMerge : public QObject
{
    Q_OBJECT
private slots:
    void merge_data();
    void merge();
    void choicesNewestWins();
    void clockSkew_data();
    void clockSkew();
    void recordRoundTrip();
    void damagedRecordsAreRefused_data();
    void damagedRecordsAreRefused();
    void everyCutOfARecordIsRefused();
    void settingsPartsNewestWins();
    void damagedSettingsAreRefused_data();
    void damagedSettingsAreRefused();
};

void TestSyncMerge::merge_data()
{
    // Each row: the files on the server (with the server's Last-Modified of each), and what the
    // merge decides. A file that does not parse takes no part, as the session leaves it out.
    QTest::addColumn<QList<QByteArray>>("files");
    // One entry for each file, at the same index. merge() looks the time up by the file's place in
    // the list, so a file that fails to parse still needs its entry or the later ones would be
    // paired with the wrong time.
    QTest::addColumn<QList<qint64>>("serverTimes");
    QTest::addColumn<int>("page"); // -1: no position
    QTest::addColumn<QString>("winner");
    QTest::addColumn<QStringList>("bookmarks");
    QTest::addColumn<QList<qint64>>("history");

    // Both files list an opening at 9:00. The merged history must hold it once, so the two lists
    // of one and two entries make two entries, 9:00 and 10:20.
    const QByteArray a5 = file("machine-a", 5, Ten, Ten + Minute, {}, {Ten - Hour});
    const QByteArray b9 = file("machine-b", 9, Ten + 30 * Minute, Ten + 31 * Minute, {},
                               {Ten - Hour, Ten + 20 * Minute});

    // Each server time equals the time the file says it was written, so there is no skew to
    // correct and 10:30 beats 10:00.
    QTest::newRow("two machines: the newer position")
        << QList<QByteArray>{a5, b9} << QList<qint64>{Ten + Minute, Ten + 31 * Minute} << 9
        << "machine-b" << QStringList() << QList<qint64>{Ten - Hour, Ten + 20 * Minute};
    // The same files and result as the row above with the list reversed. The winner has to follow
    // from the times, not from which file was read first.
    QTest::newRow("two machines, read in the other order")
        << QList<QByteArray>{b9, a5} << QList<qint64>{Ten + 31 * Minute, Ten + Minute} << 9
        << "machine-b" << QStringList() << QList<qint64>{Ten - Hour, Ten + 20 * Minute};

    // B's clock runs an hour ahead: it read at 9:30 by the server's clock but says 10:30, after
    // A's 10:00. The server saw its file at 9:31 while B's clock said 10:31.
    QTest::newRow("clock ahead: corrected by the server's time")
        << QList<QByteArray>{a5, file("machine-b", 9, Ten + 30 * Minute, Ten + 31 * Minute)}
        << QList<qint64>{Ten + Minute, Ten - 29 * Minute} << 5 << "machine-a" << QStringList()
        << QList<qint64>{Ten - Hour};
    // B's clock runs an hour behind: it read at 10:30 by the server's clock but says 9:30.
    QTest::newRow("clock behind: corrected by the server's time")
        << QList<QByteArray>{a5, file("machine-b", 9, Ten - 30 * Minute, Ten - 29 * Minute)}
        << QList<qint64>{Ten + Minute, Ten + 31 * Minute} << 9 << "machine-b" << QStringList()
        << QList<qint64>{Ten - Hour};
    // A minute between the writer's clock and the server's is the upload and the server's
    // rounding: times are compared as written.
    QTest::newRow("a small difference is no skew")
        << QList<QByteArray>{file("machine-a", 5, Ten + 2 * Minute, Ten + 3 * Minute),
                             file("machine-b", 9, Ten + Minute, Ten + 2 * Minute)}
        << QList<qint64>{Ten + 2 * Minute, Ten + 3 * Minute} << 5 << "machine-a" << QStringList()
        << QList<qint64>();
    // A server time of 0 gives a skew of 0, so nothing is shifted and 10:30 still beats 10:00.
    QTest::newRow("server time unknown: times as written")
        << QList<QByteArray>{a5, b9} << QList<qint64>{0, 0} << 9 << "machine-b" << QStringList()
        << QList<qint64>{Ten - Hour, Ten + 20 * Minute};
    // Both positions are at 10:00 and neither clock is off, so time cannot settle it. Machines
    // that merge the same files must agree on a winner, or they would keep moving each other's
    // position. The expected one is machine-b.
    QTest::newRow("equal times: the same winner whatever the order")
        << QList<QByteArray>{file("machine-b", 9, Ten, Ten), file("machine-a", 5, Ten, Ten)}
        << QList<qint64>{Ten, Ten} << 9 << "machine-b" << QStringList() << QList<qint64>();

    // Three states of one bookmark: page and title are the same, so they are merged as one entry
    // and the time decides. It is added at 10:00, removed at 10:01 and added again at 10:02.
    const Mark added{3, "第三章", Ten};
    const Mark removedLater{3, "第三章", Ten + Minute, true};
    const Mark addedAgain{3, "第三章", Ten + 2 * Minute};
    // The removal at 10:01 beats the add at 10:00. It stays in the merged list as a removed entry
    // instead of vanishing, so that a machine still holding the bookmark can learn of it. Neither
    // file has a position, hence -1 and an empty winner.
    QTest::newRow("a removed bookmark stays removed")
        << QList<QByteArray>{file("machine-a", 0, 0, Ten + 5 * Minute, {added}),
                             file("machine-b", 0, 0, Ten + 5 * Minute, {removedLater})}
        << QList<qint64>{Ten + 5 * Minute, Ten + 5 * Minute} << -1 << QString()
        << QStringList{"3 第三章 removed"} << QList<qint64>();
    // The add at 10:02 beats the removal at 10:01. The result is one live entry, without the old
    // removal beside it.
    QTest::newRow("a bookmark added again after its removal")
        << QList<QByteArray>{file("machine-a", 0, 0, Ten + 5 * Minute, {addedAgain}),
                             file("machine-b", 0, 0, Ten + 5 * Minute, {removedLater})}
        << QList<qint64>{Ten + 5 * Minute, Ten + 5 * Minute} << -1 << QString()
        << QStringList{"3 第三章"} << QList<qint64>();
    // Both are at 10:00, so the time gives no answer and the removal is taken.
    QTest::newRow("a removal and an add at the same moment: removed")
        << QList<QByteArray>{file("machine-a", 0, 0, Ten, {{3, "第三章", Ten}}),
                             file("machine-b", 0, 0, Ten, {{3, "第三章", Ten, true}})}
        << QList<qint64>{Ten, Ten} << -1 << QString() << QStringList{"3 第三章 removed"}
        << QList<qint64>();
    // Different bookmarks are all kept. The expected order is by page, 1, 3, 8, although machine-b
    // lists page 8 before page 1.
    QTest::newRow("bookmarks of both machines")
        << QList<QByteArray>{file("machine-a", 0, 0, Ten, {{3, "第三章", Ten}}),
                             file("machine-b", 0, 0, Ten, {{8, "第八章", Ten}, {1, "楔子", Ten}})}
        << QList<qint64>{Ten, Ten} << -1 << QString()
        << QStringList{"1 楔子", "3 第三章", "8 第八章"} << QList<qint64>();
    // B's clock is an hour ahead: its removal at "10:30" was at 9:30, before A added the
    // bookmark at 10:00.
    QTest::newRow("clock skew in a removal")
        << QList<QByteArray>{file("machine-a", 0, 0, Ten + Minute, {{3, "第三章", Ten}}),
                             file("machine-b", 0, 0, Ten + 40 * Minute,
                                  {{3, "第三章", Ten + 30 * Minute, true}})}
        << QList<qint64>{Ten + Minute, Ten - 20 * Minute} << -1 << QString()
        << QStringList{"3 第三章"} << QList<qint64>();

    // Half a file does not parse, so merge() skips it together with its server time. What is left
    // is a5 alone: page 5 and the one opening at 9:00, without b9's 10:20.
    QTest::newRow("a file the server cut short is left out")
        << QList<QByteArray>{a5, b9.left(b9.size() / 2)}
        << QList<qint64>{Ten + Minute, Ten + 31 * Minute} << 5 << "machine-a" << QStringList()
        << QList<qint64>{Ten - Hour};
    // A network can answer with a page of its own in place of the file. It is not JSON, so it must
    // count as absent and leave a5's result untouched.
    QTest::newRow("a proxy's page is left out")
        << QList<QByteArray>{a5, QByteArray("<html><body>Proxy login</body></html>")}
        << QList<qint64>{Ten + Minute, Ten + 31 * Minute} << 5 << "machine-a" << QStringList()
        << QList<qint64>{Ten - Hour};
    // This file is whole but carries another fingerprint. Its position at 11:00 is the later one,
    // yet neither that nor its bookmark nor its opening may show up, or two books would be mixed.
    QTest::newRow("another book's record is left out")
        << QList<QByteArray>{a5, file("machine-b", 9, Ten + Hour, Ten + Hour, {{1, "x", Ten}},
                                      {Ten}, QStringLiteral("5-00112233445566778899"))}
        << QList<qint64>{Ten + Minute, Ten + Hour} << 5 << "machine-a" << QStringList()
        << QList<qint64>{Ten - Hour};
    // With no inputs the merge still returns a record for Book, with no position, bookmarks or
    // history.
    QTest::newRow("nothing on the server") << QList<QByteArray>() << QList<qint64>() << -1
                                           << QString() << QStringList() << QList<qint64>();
}

// Does what the session does with downloaded files: parses each, drops those that fail, pairs the
// rest with their server times and merges them. Everything the merge decided is then compared with
// the row.
void TestSyncMerge::merge()
{
    QFETCH(QList<QByteArray>, files);
    QFETCH(QList<qint64>, serverTimes);
    QFETCH(int, page);
    QFETCH(QString, winner);
    QFETCH(QStringList, bookmarks);
    QFETCH(QList<qint64>, history);

    QVector<MergeInput> inputs;
    for (int i = 0; i < files.size(); ++i) {
        // An empty result means the bytes were refused. The index still counts the refused file,
        // which keeps the server times in step.
        const std::optional<SyncRecord> record = SyncRecord::fromJson(files[i]);
        if (record)
            inputs.append(MergeInput{*record, serverTimes[i]});
    }
    const MergeResult result = mergeRecords(Book, inputs);

    QCOMPARE(result.merged.fingerprint, Book);
    // A page of -1 in the row means no position is expected. Page and offset carry no meaning then
    // and are not compared.
    QCOMPARE(result.merged.hasPosition(), page >= 0);
    if (page >= 0) {
        QCOMPARE(result.merged.page, page);
        QCOMPARE(result.merged.offset, page * 10);
    }
    QCOMPARE(result.positionMachineId, winner);
    // An empty winner gives an empty name, so the rows without a position are covered by the same
    // line.
    QCOMPARE(result.positionMachineName, winner.toUpper());
    QCOMPARE(describe(result.merged.bookmarks), bookmarks);
    // The history column is a QList, so the merged vector is copied into one for the comparison.
    // The order counts, and the rows list the oldest opening first.
    QCOMPARE(QList<qint64>(result.merged.history.cbegin(), result.merged.history.cend()), history);
}

// Encoding and headings each have their own time and are decided apart. Here the encoding comes
// from b and the headings from a, which a merge that took one record as a whole could not produce.
void TestSyncMerge::choicesNewestWins()
{
    SyncRecord a = *SyncRecord::fromJson(file("machine-a", 1, Ten, Ten));
    a.encoding = QStringLiteral("GBK");
    // The encoding is chosen at 10:01 here and at 10:02 in b, so b wins. For the headings it is
    // 10:05 here against 10:03, so a wins.
    a.encodingTime = Ten + Minute;
    a.headings = QStringLiteral("labels");
    a.headingsTime = Ten + 5 * Minute;
    SyncRecord b = *SyncRecord::fromJson(file("machine-b", 1, Ten, Ten));
    // Back to the automatic encoding later: empty is a choice too.
    b.encoding = QString();
    b.encodingTime = Ten + 2 * Minute;
    b.headings = QStringLiteral("standard");
    b.headingsTime = Ten + 3 * Minute;
    // Its encoding is empty like b's, but it has no time, and the time is what makes an empty
    // value a choice.
    SyncRecord c = *SyncRecord::fromJson(file("machine-c", 1, Ten, Ten)); // chose nothing

    // The server times equal the written times, so the choice times are compared as they stand.
    const MergeResult result = mergeRecords(Book, {{a, Ten}, {b, Ten}, {c, Ten}});
    QCOMPARE(result.merged.encoding, QString());
    // An empty encoding would also come out if nobody had chosen one. The time shows that b's
    // choice was taken.
    QCOMPARE(result.merged.encodingTime, Ten + 2 * Minute);
    QCOMPARE(result.merged.headings, QStringLiteral("labels"));
    QCOMPARE(result.merged.headingsTime, Ten + 5 * Minute);
    // All three records count as used, c included, although it settled neither the encoding nor
    // the headings.
    QCOMPARE(result.used, 3);
}

// The skew is the time the file says it was written minus the server's time for it, so it is
// positive for a clock that runs ahead. Small differences and unknown times give 0.
void TestSyncMerge::clockSkew_data()
{
    QTest::addColumn<qint64>("written");
    QTest::addColumn<qint64>("serverTime");
    QTest::addColumn<qint64>("skew");
    QTest::newRow("same clock") << Ten << Ten << qint64(0);
    // Two minutes apart is still counted as the same clock, while an hour is corrected in full.
    // The rows do not pin down where the limit lies between them.
    QTest::newRow("within the tolerance") << Ten + 2 * Minute << Ten << qint64(0);
    // Written at 11:00 by its own clock and at 10:00 by the server's gives one hour. The next row
    // is the mirror image and gives minus one hour.
    QTest::newRow("ahead") << Ten + Hour << Ten << Hour;
    QTest::newRow("behind") << Ten - Hour << Ten << -Hour;
    // Without a check for 0 the difference would be the whole span since 1970, and every time in
    // the record would be shifted by that much. The next row covers the same for the written time.
    QTest::newRow("server time unknown") << Ten + Hour << qint64(0) << qint64(0);
    QTest::newRow("written unknown") << qint64(0) << Ten << qint64(0);
}

void TestSyncMerge::clockSkew()
{
    QFETCH(qint64, written);
    QFETCH(qint64, serverTime);
    QFETCH(qint64, skew);
    // The leading :: is needed, because inside this class the plain name means the test slot,
    // which hides the free function.
    QCOMPARE(::clockSkew(written, serverTime), skew);

    // Shifting moves the compared times, never the openings.
    SyncRecord record =
        *SyncRecord::fromJson(file("machine-a", 2, Ten, Ten, {{1, "t", Ten}}, {Ten}));
    // Passing the negated skew moves the record onto the server's clock. With the clock an hour
    // ahead, 10:00 becomes 9:00; an hour behind, it becomes 11:00.
    const SyncRecord moved = withClockShifted(record, -skew);
    QCOMPARE(moved.positionTime, Ten - skew);
    QCOMPARE(moved.bookmarks.first().time, Ten - skew);
    // Openings are matched by their exact value, like the 9:00 that a5 and b9 share. If they were
    // shifted, one opening could turn into two.
    QCOMPARE(moved.history, QVector<qint64>{Ten});
}

// Writes a record and reads it back. The fields get differing times, so a mix-up between two of
// them would show.
void TestSyncMerge::recordRoundTrip()
{
    SyncRecord record;
    record.fingerprint = Book;
    record.machineId = QStringLiteral("0f1e2d3c-aaaa-bbbb-cccc-000011112222");
    record.machineName = QStringLiteral("书房");
    record.bookName = QStringLiteral("三体");
    record.written = Ten;
    record.page = 12;
    // Unlike a page, an offset may be negative: -1 stands for the start of the page and has to
    // survive the JSON.
    record.offset = -1;
    record.positionTime = Ten - Minute;
    record.encoding = QStringLiteral("GBK");
    record.encodingTime = Ten - Hour;
    // The title holds a space, a slash and an underscore, and the second bookmark is a removal, so
    // both the text and the flag are tested.
    record.bookmarks = {{2, QStringLiteral("第二章 a/b_c"), Ten, false},
                        {5, QStringLiteral("x"), Ten, true}};
    record.history = {Ten - Hour, Ten};

    const std::optional<SyncRecord> back = SyncRecord::fromJson(record.toJson());
    QVERIFY(back);
    QVERIFY(back->sameContent(record));
    // The written time is compared by itself, so this check does not rest on whether sameContent()
    // looks at it.
    QCOMPARE(back->written, record.written);
    // The headings were not chosen, and after reading back the time must still be 0, the mark of
    // no choice.
    QCOMPARE(back->headingsTime, qint64(0));
}

// Each row spoils one thing in a record that parses, or replaces it with something else a server
// may send.
void TestSyncMerge::damagedRecordsAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = file("machine-a", 4, Ten, Ten, {{1, "t", Ten}}, {Ten});
    // The undamaged record must parse. Otherwise the rows made from it would be refused for some
    // other reason and prove nothing.
    QVERIFY(SyncRecord::fromJson(good));
    // The text to replace has to match toJson()'s output to the space, as in "page": 4. If it is
    // not found, the bytes stay good and parse, so the row fails and the mismatch is noticed.
    auto with = [&good](const QByteArray &from, const QByteArray &to) {
        QByteArray changed = good;
        changed.replace(from, to);
        return changed;
    };
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("HTML") << QByteArray("<!DOCTYPE html><html><title>Sign in</title></html>");
    QTest::newRow("an array") << QByteArray("[1, 2, 3]");
    QTest::newRow("another format") << with("\"format\": 1", "\"format\": 2");
    // The machine's id may not be empty, since the merge names the winner by it.
    QTest::newRow("no machine") << with("\"machine\": \"machine-a\"", "\"machine\": \"\"");
    // This row and the two after it set out what a page may be: a number, whole and not negative.
    // None of them may be rounded or converted.
    QTest::newRow("negative page") << with("\"page\": 4", "\"page\": -4");
    QTest::newRow("page not whole") << with("\"page\": 4", "\"page\": 4.5");
    QTest::newRow("page as text") << with("\"page\": 4", "\"page\": \"4\"");
    QTest::newRow("time as text") << with("\"written\": 1772359200000", "\"written\": \"x\"");
    // The appended brace closes the object opened in place of the list, so the braces stay
    // balanced.
    QTest::newRow("history not a list") << with("\"history\": [", "\"history\": {\"a\": [") + "}";
    // Renaming the key removes the history without breaking the JSON. A missing list is refused
    // and not read as an empty one.
    QTest::newRow("no history") << with("\"history\"", "\"other\"");
    QTest::newRow("a bookmark without a title") << with("\"title\": \"t\"", "\"title\": \"\"");
}

void TestSyncMerge::damagedRecordsAreRefused()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!SyncRecord::fromJson(bytes));
}

// Tries each shorter length in turn, from the empty file up to one byte less than the whole.
void TestSyncMerge::everyCutOfARecordIsRefused()
{
    // Whatever length the server kept of a file, it is never taken for a record.
    const QByteArray good =
        file("machine-a", 4, Ten, Ten, {{1, "第一章", Ten}, {2, "第二章", Ten, true}}, {Ten});
    for (int length = 0; length < good.size(); ++length) {
        // The cut is made by bytes, so some lengths end in the middle of a Chinese character,
        // which takes three bytes in UTF-8.
        const QByteArray cut = good.left(length);
        // A cut that loses nothing but white space at the end still holds the whole record and may
        // parse, so it is passed over.
        if (cut.trimmed() == good.trimmed())
            continue;
        // The lengths are not rows of a table, so the length is given as the message to show which
        // cut was accepted.
        QVERIFY2(!SyncRecord::fromJson(cut), qPrintable(QString::number(length)));
    }
}

namespace
{
// Builds a settings record and passes it through its JSON form, so the merge works on what a
// reader would get. The result is dereferenced unchecked, so the arguments must make a record that
// parses.
SyncSettingsRecord settings(const char *machine, qint64 written,
                            const QMap<QString, SyncSettingsPart> &parts)
{
    SyncSettingsRecord record;
    record.machineId = QString::fromLatin1(machine);
    record.written = written;
    record.parts = parts;
    return *SyncSettingsRecord::fromJson(record.toJson());
}

// Gives a part a text value and a list value, the two kinds the tests use. The font size doubles
// as a label: every part gets a different one, which tells whose part won.
SyncSettingsPart part(const QString &fontSize, qint64 time)
{
    return SyncSettingsPart{{{QStringLiteral("Reading/FontSize"), fontSize},
                             {QStringLiteral("ChapterRules/DisabledBuiltIns"),
                              QJsonArray{QStringLiteral("a"), QStringLiteral("b")}}},
                            time};
}
} // namespace

void TestSyncMerge::settingsPartsNewestWins()
{
    // A's appearance is newer; B's rules are newer, but B's clock is an hour ahead, so its
    // appearance at "10:30" was at 9:30.
    const SyncSettingsRecord a =
        settings("machine-a", Ten + Minute,
                 {{"appearance", part("15", Ten)}, {"rules", part("1", Ten - Hour)}});
    // The file says 11:01 and the server 10:01, so an hour comes off. The appearance moves from
    // 10:30 to 9:30 and loses to A's 10:00; the rules move from 11:00 to 10:00 and beat A's 9:00.
    // The last part has time 0, so it was not set.
    const SyncSettingsRecord b = settings("machine-b", Ten + Hour + Minute,
                                          {{"appearance", part("18", Ten + 30 * Minute)},
                                           {"rules", part("2", Ten + Hour)},
                                           {"unset", part("3", 0)}});
    const QMap<QString, SyncSettingsPart> merged =
        mergeSettings({{a, Ten + Minute}, {b, Ten + Minute}});
    // The part with time 0 is absent from the result. QMap returns its keys sorted, so the order
    // is fixed.
    QCOMPARE(merged.keys(), (QStringList{"appearance", "rules"}));
    QCOMPARE(merged["appearance"].values.value("Reading/FontSize").toString(),
             QStringLiteral("15"));
    // A's clock agrees with the server's, so its time comes out as written.
    QCOMPARE(merged["appearance"].time, Ten);
    QCOMPARE(merged["rules"].values.value("Reading/FontSize").toString(), QStringLiteral("2"));
    QCOMPARE(merged["rules"].time, Ten); // on the server's clock
    // The winning part brings all its values along, and the list is still a list after the JSON
    // and the merge.
    QCOMPARE(merged["rules"].values.value("ChapterRules/DisabledBuiltIns").toArray().size(), 2);
}

void TestSyncMerge::damagedSettingsAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = settings("machine-a", Ten, {{"appearance", part("15", Ten)}}).toJson();
    // As with the records, the source of the rows must parse or their refusal would mean nothing.
    QVERIFY(SyncSettingsRecord::fromJson(good));
    auto with = [&good](const QByteArray &from, const QByteArray &to) {
        QByteArray changed = good;
        changed.replace(from, to);
        return changed;
    };
    // The last ten bytes hold the closing braces, so what is left is not complete JSON.
    QTest::newRow("cut short") << good.left(good.size() - 10);
    QTest::newRow("HTML") << QByteArray("<html>Proxy</html>");
    // Setting values are text or lists of text. A bare number is refused, and the next row shows
    // that one number inside a list is enough to refuse the record.
    QTest::newRow("a number for a value") << with("\"15\"", "15");
    QTest::newRow("a list holding a number") << with("\"a\"", "1");
    QTest::newRow("no machine") << with("\"machine\": \"machine-a\"", "\"machine\": \"\"");
    // The record's written time has the same number under another key, so this spoils the time of
    // the part alone.
    QTest::newRow("a part's time as text") << with("\"time\": 1772359200000", "\"time\": \"x\"");
}

void TestSyncMerge::damagedSettingsAreRefused()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!SyncSettingsRecord::fromJson(bytes));
}

// No application object is made. The tests work on values in memory and need neither settings nor
// an event loop.
QTEST_APPLESS_MAIN(TestSyncMerge)
#include "tst_syncmerge.moc"
