// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "core/chapters/chapterrule.h"
#include "core/chapters/chapterrulematcher.h"
#include "core/chapters/rulepager.h"
#include "stylednovel.h"

#include <atomic>

// Paging by rules other than the two of the heading scan, against the plainest reading: every
// line decoded and tried.
class TestRulePager : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this slot once before the others, so they can rely on the directory being
    // there.
    void initTestCase();
    void agreesWithLineByLine_data();
    void agreesWithLineByLine();
    void titlesAndPositions();
    void standardRulesGoThroughTheScan();
    void backtrackingRuleIsStopped();
    void ruleTakingEveryLineIsStopped();
    void longLinesArePassedOver();
    void cancelled();
    void byteLimit();
    void unusableRule();

private:
    // Returns the path of the written file, or an empty string on failure; opening a QFile without
    // a name then fails, and the caller's QVERIFY reports it.
    QString write(const QString &name, const QByteArray &bytes);
    // The directory and the files in it are removed when the test object is destroyed.
    QTemporaryDir m_dir;
};

namespace
{

// Parallel lists: titles[i] belongs to the line starting at byte positions[i] of the encoded file.
// They must grow together.
struct Table {
    QList<QString> titles;
    QList<qint64> positions;
};

// Turns the text into the bytes of a book file. UTF-16 gets a byte-order mark, the other encodings
// get none added.
QByteArray encode(const QString &text, const QByteArray &codecName, bool crlf)
{
    // Line ends are changed while the text is still characters, so in UTF-16 both CR and LF come
    // out as full two-byte units.
    QString t = text;
    if (crlf)
        t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (codecName == "UTF-8")
        return t.toUtf8();
    QTextCodec *codec = QTextCodec::codecForName(codecName);
    if (codecName.startsWith("UTF-16")) {
        QByteArray bom =
            codecName == "UTF-16BE" ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
        // The mark is put in front by hand, and IgnoreHeader keeps the codec from adding another.
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        return bom + codec->fromUnicode(t.constData(), t.size(), &state);
    }
    return codec->fromUnicode(t);
}

// Every line, decoded on its own, given to the rule's test.
Table lineByLine(const QByteArray &bytes, QTextCodec *codec, const QString &bookName,
                 const ChapterRule &rule)
{
    Table table;
    ChapterRuleMatcher matcher(rule);
    auto session = matcher.newSession();
    // Judges one line and records it if it is a heading. The title is trimmed, loses the book's
    // name and is trimmed again; blank or overlong titles are dropped before the matcher is asked.
    // The start stays that of the untrimmed line.
    const auto consider = [&](QString line, qint64 start) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        QString title = line.trimmed();
        if (!bookName.isEmpty() && title.startsWith(bookName))
            title = title.mid(bookName.size()).trimmed();
        if (title.isEmpty() || title.size() > matcher.maxLineLength())
            return;
        // The matcher gets the line with the book's name still in it next to the title without it,
        // so a pattern can be tried against either.
        if (matcher.test(session.get(), line, title) == ChapterRuleMatcher::Verdict::Heading) {
            table.titles.append(title);
            table.positions.append(start);
        }
    };
    // UTF-16 is walked in two-byte units. A search for the byte 0x0A would also hit half of other
    // characters, such as the low byte of U+4E0A.
    if (codec->name().startsWith("UTF-16")) {
        const bool big = codec->name() == "UTF-16BE";
        QString line;
        qint64 start = 0;
        for (int i = 0; i + 1 < bytes.size(); i += 2) {
            const uchar a = uchar(bytes.at(i)), b = uchar(bytes.at(i + 1));
            // In big-endian order the bytes 7B 2C make U+7B2C, which is 第; in little-endian order
            // the same character is stored as 2C 7B.
            const QChar c(big ? ushort(a << 8 | b) : ushort(b << 8 | a));
            if (c == QLatin1Char('\n')) {
                // The mark is dropped at the start of the file and nowhere else. A mark further on
                // is part of its line.
                if (start == 0 && line.startsWith(QChar(0xFEFF)))
                    line.remove(0, 1);
                // MaxLineBytes counts bytes, and each unit takes two of them.
                if (2 * line.size() <= RulePager::MaxLineBytes)
                    consider(line, start);
                line.clear();
                // i is the first byte of the line feed, so the next line begins two bytes on.
                start = i + 2;
                continue;
            }
            line.append(c);
        }
        // Text after the last line feed is a line too, and everyStyle() ends with such a line.
        if (!line.isEmpty())
            consider(line, start);
        return table;
    }
    qint64 start = 0;
    while (start < bytes.size()) {
        // Searching for the bare byte works for UTF-8, GBK and Big5, because none of them uses
        // 0x0A inside a multi-byte character.
        qint64 end = bytes.indexOf('\n', int(start));
        if (end < 0)
            end = bytes.size();
        // The length leaves out the line feed but includes a CR. A line that is too long is
        // skipped undecoded, and the walk goes on behind it.
        if (end - start <= RulePager::MaxLineBytes)
            consider(codec->toUnicode(bytes.mid(int(start), int(end - start))), start);
        // After a last line without a line feed this lands one past the end, which finishes the
        // loop.
        start = end + 1;
    }
    return table;
}

// Builds one text with a stretch in each of six heading styles, followed by hand-made awkward
// lines. The content is set by the arguments alone, so a mismatch can be reproduced.
QString everyStyle(int seed, const QString &bookName = QString())
{
    QString text;
    for (const HeadingStyle style :
         {HeadingStyle::Standard, HeadingStyle::Wide, HeadingStyle::Brackets, HeadingStyle::English,
          HeadingStyle::Numbered, HeadingStyle::ChineseNumbered}) {
        StyledNovelSpec spec;
        spec.style = style;
        spec.chapters = 12;
        spec.firstNumber = 95 + seed;
        spec.seed = quint32(seed * 10 + int(style));
        spec.minChapterChars = 100;
        spec.maxChapterChars = 600;
        spec.bookName = bookName;
        text += styledNovel(spec);
        // Headings behind the book's name, which the title drops.
        if (!bookName.isEmpty())
            text += bookName + QStringLiteral(" 第一〇三回 名后\n") + bookName +
                    QStringLiteral("【第五回】\n");
    }
    // Lines that the quick checks must not turn down: white space of every kind in front,
    // the longest headings, a byte-order mark inside the text.
    text += QStringLiteral("\u2003\u00A0\t第两百章 宽\n");
    // This heading has 47 characters and the next one 48, so a length check that is off by one
    // shows up as a difference between the two readings.
    text += QStringLiteral("第一章") + QString(44, QChar(0x6C34)) + QLatin1Char('\n');
    text += QStringLiteral("第一章") + QString(45, QChar(0x6C34)) + QLatin1Char('\n');
    text += QStringLiteral("\uFEFF第三〇回\n");
    // Two marks: the decoder drops one, and the line begins with the other.
    text += QStringLiteral("\uFEFF\uFEFF【第七回】\n");
    // Ten characters and 70 more: an English heading line of 80.
    text += QStringLiteral("Chapter 9 ") + QString(70, QLatin1Char('x')) + QLatin1Char('\n');
    // There is no line feed here on purpose. When two of these texts are joined, this line runs
    // into the first line of the second text, and the last one ends the file.
    text += QStringLiteral("last line without an end: 第七〇回");
    return text;
}

// Gathers the built-in rules that do not go through the heading scanner, and adds five patterns
// that differ in the fixed text they offer for a quick search.
QList<ChapterRule> rulesToTry()
{
    QList<ChapterRule> rules;
    for (const ChapterRule &rule : ChapterRule::builtIns()) {
        if (!rule.usesHeadingScanner())
            rules.append(rule);
    }
    const auto pattern = [&rules](const char *name, const char *expression) {
        ChapterRule rule;
        // The list grows with every call, so each added rule gets a different number for its key.
        rule.key = ChapterRule::userKey(rules.size());
        rule.name = QString::fromUtf8(name);
        rule.pattern = QString::fromUtf8(expression);
        rules.append(rule);
    };
    pattern("one literal", "^\\s*第.{1,9}[章回]");
    pattern("several literals", "(?<=[　\\s])(?:序章|楔子|尾声|番外|第\\s{0,4}["
                                "\\d〇零一二两三四五六七八九十百千]+?\\s{0,4}(?:章|回|卷))");
    // Three digits and a white space contain no fixed text, so lines cannot be turned down by
    // searching for a string.
    pattern("no literal", "^\\s*\\d{3}\\s");
    pattern("ascii literal", "Chapter \\d+");
    pattern("bracket class", "^[【〖]");
    return rules;
}

} // namespace

void TestRulePager::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString TestRulePager::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // A short write counts as failure as well, since a truncated book would shift or lose
    // headings. Truncate lets rows reuse one file name.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TestRulePager::agreesWithLineByLine_data()
{
    QTest::addColumn<QByteArray>("codecName");
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<QString>("bookName");
    QTest::addColumn<qint64>("blockSize");
    QTest::addColumn<int>("threads");
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << false << QString() << qint64(256 * 1024) << 1;
    // Many lines are longer than 64 bytes, so they run across block ends. As 64 is no multiple of
    // three, a block can also end inside a Han character, and with CRLF possibly between CR and
    // LF.
    QTest::newRow("UTF-8 CRLF, small blocks")
        << QByteArray("UTF-8") << true << QString() << qint64(64) << 1;
    QTest::newRow("UTF-8, parts on three threads")
        << QByteArray("UTF-8") << false << QString() << qint64(512) << 3;
    // With a book name, the text has extra headings that begin with it, and both readings must cut
    // it from the title.
    QTest::newRow("UTF-8 with the book's name")
        << QByteArray("UTF-8") << false << QStringLiteral("青山") << qint64(4096) << 2;
    QTest::newRow("GBK") << QByteArray("GBK") << false << QString() << qint64(256 * 1024) << 1;
    QTest::newRow("GBK CRLF, parts")
        << QByteArray("GBK") << true << QStringLiteral("青山") << qint64(100) << 3;
    QTest::newRow("Big5") << QByteArray("Big5-HKSCS") << false << QString() << qint64(1000) << 2;
    QTest::newRow("UTF-16LE") << QByteArray("UTF-16LE") << false << QString() << qint64(256 * 1024)
                              << 1;
    // 66 bytes are 33 units, so blocks end between units but still in the middle of lines.
    QTest::newRow("UTF-16BE, small blocks")
        << QByteArray("UTF-16BE") << true << QStringLiteral("青山") << qint64(66) << 1;
}

// Runs the pager with the row's block size and thread count and expects the same titles and byte
// positions as lineByLine(). These options may change how the file is cut up, but not what is
// found.
void TestRulePager::agreesWithLineByLine()
{
    QFETCH(QByteArray, codecName);
    QFETCH(bool, crlf);
    QFETCH(QString, bookName);
    QFETCH(qint64, blockSize);
    QFETCH(int, threads);
    QTextCodec *codec = QTextCodec::codecForName(codecName);
    // Checked before encode(), which uses the codec without testing it for null.
    QVERIFY(codec);
    const QByteArray bytes = encode(everyStyle(1, bookName) + everyStyle(2), codecName, crlf);
    const QString path = write(QStringLiteral("book.txt"), bytes);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    RulePager::Options options;
    options.blockSize = blockSize;
    options.threads = threads;
    options.minPartBytes = 1000;
    // The same open file goes to run() for one rule after another without a seek, so run() must
    // not depend on where the last run left it.
    for (const ChapterRule &rule : rulesToTry()) {
        const ChapterRuleMatcher matcher(rule);
        QVERIFY2(matcher.isValid(), qPrintable(matcher.error()));
        const RulePaging paged = RulePager(matcher, codec, bookName).run(file, options);
        // Both sides ask the same matcher class, so this compares how lines are found, decoded and
        // placed. It does not show that a pattern means the right thing.
        const Table expected = lineByLine(bytes, codec, bookName, rule);
        QVERIFY2(!paged.stopped, qPrintable(rule.name + QLatin1String(": ") + paged.stopReason));
        // Two empty tables would be equal as well, so a rule has to find at least five headings
        // before the comparison counts.
        QVERIFY2(expected.titles.size() >= 5, qPrintable(rule.name));
        QCOMPARE(paged.titles, expected.titles);
        QCOMPARE(paged.positions, expected.positions);
    }
}

void TestRulePager::titlesAndPositions()
{
    // Positions worked out by hand: UTF-8, every Han character 3 bytes.
    //   0  书名\n                 7
    //   7  【第一回】雪夜\n      22
    //  29  天黑了\n              10
    //  39  　【第二回】\n        19 (an ideographic space in front)
    //  58  完\n
    const QByteArray bytes = "书名\n【第一回】雪夜\n天黑了\n\u3000【第二回】\n完\n";
    QFile file(write(QStringLiteral("hand.txt"), bytes));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const ChapterRule rule = ChapterRule::builtIn(ChapterRule::BracketsKey);
    // The book's name is passed in, so the first line, which is nothing but that name, leaves an
    // empty title and is no heading.
    const ChapterPages pages =
        RulePager::pageBook(file, QTextCodec::codecForName("UTF-8"), QStringLiteral("书名"), rule,
                            RulePager::Options());
    // Text stands before the first heading, so the table opens with First Page at byte 0. The last
    // title is trimmed, but its position, 39, is that of the ideographic space in front.
    QCOMPARE(pages.titles,
             (QList<QString>{QStringLiteral("First Page"), QStringLiteral("【第一回】雪夜"),
                             QStringLiteral("【第二回】")}));
    QCOMPARE(pages.positions, (QList<qint64>{0, 7, 39}));
}

// The standard and the labelled rule page as the book engine always has.
void TestRulePager::standardRulesGoThroughTheScan()
{
    // In bytes the lines start at 0, 4, 25, 29 and 43: the labelled line, for one, takes 6+1+9+1+3
    // bytes and a line feed, 21 in all.
    const QByteArray bytes = "序\n正文 第一回 甲\n文\n第二回 乙\n第两百回\n";
    QFile file(write(QStringLiteral("scan.txt"), bytes));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    const ChapterPages standard =
        RulePager::pageBook(file, utf8, QString(), ChapterRule::builtIn(ChapterRule::StandardKey),
                            RulePager::Options());
    // The line at 4 has a label in front, and the one at 43 uses 两, which is no numeral to this
    // rule. Byte 0 is the first page.
    QCOMPARE(standard.positions, (QList<qint64>{0, 29}));
    const ChapterPages labels = RulePager::pageBook(
        file, utf8, QString(), ChapterRule::builtIn(ChapterRule::LabelsKey), RulePager::Options());
    // The labelled line at 4 joins in; 第两百回 at 43 stays out.
    QCOMPARE(labels.positions, (QList<qint64>{0, 4, 29}));
    const ChapterPages wide = RulePager::pageBook(
        file, utf8, QString(), ChapterRule::builtIn(ChapterRule::WideKey), RulePager::Options());
    // The wide rule is no superset of the labelled one: it takes 两 at 43 but leaves the labelled
    // line at 4 alone.
    QCOMPARE(wide.positions, (QList<qint64>{0, 29, 43}));
}

void TestRulePager::backtrackingRuleIsStopped()
{
    // Three Han characters and a line feed make 10 bytes, so the first line of a's starts at byte
    // 10, the place the stop reason must name.
    QByteArray bytes = "第一章\n";
    for (int i = 0; i < 50; ++i)
        bytes += QByteArray(200, 'a') + "!\n";
    QFile file(write(QStringLiteral("bad.txt"), bytes));
    QVERIFY(file.open(QIODevice::ReadOnly));
    ChapterRule rule;
    rule.key = ChapterRule::userKey(1);
    rule.name = QStringLiteral("Greedy");
    rule.pattern = QStringLiteral("(a+)+$");
    const ChapterRuleMatcher matcher(rule);
    QVERIFY(matcher.isValid());
    QElapsedTimer timer;
    timer.start();
    const RulePaging paged = RulePager(matcher, QTextCodec::codecForName("UTF-8"), QString())
                                 .run(file, RulePager::Options());
    QVERIFY(paged.stopped);
    // A stopped run hands back no partial table.
    QVERIFY(paged.titles.isEmpty());
    QVERIFY2(paged.stopReason.contains(QStringLiteral("Greedy")), qPrintable(paged.stopReason));
    QVERIFY2(paged.stopReason.contains(QStringLiteral("byte 10")), qPrintable(paged.stopReason));
    // Stopped at the first such line, not after trying all fifty.
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    // pageBook() must pass on the same reason as run(), and it gives no titles at all, not even a
    // first page.
    QString reason;
    QVERIFY(RulePager::pageBook(file, QTextCodec::codecForName("UTF-8"), QString(), rule,
                                RulePager::Options(), &reason)
                .titles.isEmpty());
    QCOMPARE(reason, paged.stopReason);
}

void TestRulePager::ruleTakingEveryLineIsStopped()
{
    QByteArray bytes;
    // Lines with an even number are followed by a blank one. With blanks counted the rule takes
    // 600 of 900 lines, and it must be stopped all the same.
    for (int i = 0; i < 600; ++i)
        bytes += "line " + QByteArray::number(i) + (i % 2 ? "\n" : "\n\n");
    QFile file(write(QStringLiteral("every.txt"), bytes));
    QVERIFY(file.open(QIODevice::ReadOnly));
    ChapterRule rule;
    rule.name = QStringLiteral("Any line");
    rule.pattern = QStringLiteral("^\\S");
    const ChapterRuleMatcher matcher(rule);
    QVERIFY(matcher.isValid());
    const RulePaging paged = RulePager(matcher, QTextCodec::codecForName("UTF-8"), QString())
                                 .run(file, RulePager::Options());
    QVERIFY(paged.stopped);
    QVERIFY2(paged.stopReason.contains(QStringLiteral("Any line")), qPrintable(paged.stopReason));
    QVERIFY2(paged.stopReason.contains(QStringLiteral("nearly every line")),
             qPrintable(paged.stopReason));

    // A rule taking one line in four is left alone.
    rule.pattern = QStringLiteral("^line \\d*[02468]$");
    bytes.clear();
    // Makes 4000 lines, of which the 1000 with an even number match: one in four, with no blank
    // lines between.
    for (int i = 0; i < 2000; ++i)
        bytes += "line " + QByteArray::number(i) + "\nbody\n";
    QFile quarter(write(QStringLiteral("quarter.txt"), bytes));
    QVERIFY(quarter.open(QIODevice::ReadOnly));
    // A new matcher is built because the pattern has changed since the first one was made.
    const ChapterRuleMatcher sparse(rule);
    const RulePaging fine = RulePager(sparse, QTextCodec::codecForName("UTF-8"), QString())
                                .run(quarter, RulePager::Options());
    QVERIFY2(!fine.stopped, qPrintable(fine.stopReason));
    // The count shows that the run went through to the end and was not cut short without a word.
    QCOMPARE(fine.titles.size(), 1000);
}

// A line of megabytes is never a heading, however it begins, and costs no decoding; what
// follows it is paged as ever.
void TestRulePager::longLinesArePassedOver()
{
    QByteArray bytes = "第一〇回 起\n";
    bytes += QByteArray("第一〇五回 ") + QByteArray(3 * 1024 * 1024, 'x') + '\n';
    // Taken before the third heading is added, so it is the byte where that heading starts.
    const qint64 after = bytes.size();
    bytes += "第一〇六回 末\n";
    QFile file(write(QStringLiteral("long.txt"), bytes));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const ChapterRuleMatcher matcher(ChapterRule::builtIn(ChapterRule::WideKey));
    // Three megabytes span many blocks at either size, so the pager has to carry the state of
    // being inside an overlong line from one block to the next.
    for (const qint64 block : {qint64(64), qint64(256 * 1024)}) {
        RulePager::Options options;
        options.blockSize = block;
        const RulePaging paged =
            RulePager(matcher, QTextCodec::codecForName("UTF-8"), QString()).run(file, options);
        QCOMPARE(paged.positions, (QList<qint64>{0, after}));
        // Just the two short lines reach the matcher; the long one begins like a heading and is
        // dropped before that.
        QCOMPARE(paged.tried, qint64(2));
    }
}

void TestRulePager::cancelled()
{
    const QByteArray bytes = encode(everyStyle(1), "UTF-8", false);
    QFile file(write(QStringLiteral("cancel.txt"), bytes));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const ChapterRuleMatcher matcher(ChapterRule::builtIn(ChapterRule::WideKey));
    // The flag is set before the run starts, so the outcome does not depend on timing. The options
    // hold a pointer to it, so it has to outlive the run.
    std::atomic<bool> cancel{true};
    RulePager::Options options;
    options.cancel = &cancel;
    const RulePaging paged =
        RulePager(matcher, QTextCodec::codecForName("UTF-8"), QString()).run(file, options);
    QVERIFY(paged.cancelled);
    // As with a stopped rule, nothing found so far is handed out.
    QVERIFY(paged.titles.isEmpty());
}

void TestRulePager::byteLimit()
{
    const QByteArray bytes = "第一〇回\n文\n第一一回\n文\n第一二回\n";
    QFile file(write(QStringLiteral("limit.txt"), bytes));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const ChapterRuleMatcher matcher(ChapterRule::builtIn(ChapterRule::WideKey));
    RulePager::Options options;
    options.byteLimit = 17; // the second heading starts at byte 17: left out
    RulePaging paged =
        RulePager(matcher, QTextCodec::codecForName("UTF-8"), QString()).run(file, options);
    QCOMPARE(paged.positions, QList<qint64>{0});
    // One byte more lets the second heading in. The limit applies to where a line starts: this one
    // runs on to byte 29 and is still read whole.
    options.byteLimit = 18;
    paged = RulePager(matcher, QTextCodec::codecForName("UTF-8"), QString()).run(file, options);
    QCOMPARE(paged.positions, (QList<qint64>{0, 17}));
}

void TestRulePager::unusableRule()
{
    QFile file(write(QStringLiteral("u.txt"), "第一章\n"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    ChapterRule rule;
    rule.name = QStringLiteral("Broken");
    // The group is left open, so the pattern does not compile. No matcher is built here;
    // pageBook() has to notice this itself.
    rule.pattern = QStringLiteral("第(");
    QString reason;
    const ChapterPages pages = RulePager::pageBook(file, QTextCodec::codecForName("UTF-8"),
                                                   QString(), rule, RulePager::Options(), &reason);
    QVERIFY(pages.titles.isEmpty());
    // The reason names the rule as well as the fault, so that a user with several rules can tell
    // which one to mend.
    QVERIFY2(reason.contains(QStringLiteral("Broken")) &&
                 reason.contains(QStringLiteral("compile")),
             qPrintable(reason));
}

// Creates a QCoreApplication and no windows, so the test runs without a display.
QTEST_GUILESS_MAIN(TestRulePager)
#include "tst_rulepager.moc"
