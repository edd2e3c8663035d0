// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "core/chapters/chapterrule.h"
#include "core/chapters/chapterrulematcher.h"
#include "core/chapters/regexliterals.h"

// The strings a regular expression cannot match without, and the matching of user rules.
class TestRegexLiterals : public QObject
{
    Q_OBJECT
private slots:
    void required_data();
    void required();
    void sound_data();
    void sound();
    void validate_data();
    void validate();
    void matchesLinesAsTheWholeTextShowsThem();
    void backtrackingIsStopped();
};

void TestRegexLiterals::required_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("literals");
    // The patterns are narrow UTF-8 literals, hence fromUtf8 before they go into the QString
    // column.
    const auto row = [](const char *name, const char *pattern, QStringList literals) {
        QTest::newRow(name) << QString::fromUtf8(pattern) << literals;
    };
    // Both 第 and 章 are needed for a match, but one set of strings is enough to turn a line down,
    // and here 第 is expected.
    row("plain", "第.{1,9}章", {"第"});
    row("joined run", "^\\s*Chapter\\s+\\d+", {"Chapter"});
    // Any branch may be the one that matches, so the result is one string from each branch and a
    // line has to hold at least one of them.
    row("alternation", "^(?:序章|楔子|尾声)", {"尾声", "序章", "楔子"});
    // The branch .* matches without any fixed text, so nothing can be demanded of the line and the
    // list must be empty.
    row("alternation with a free branch", "^(?:序章|.*)", {});
    row("optional", "^(第)?\\d+", {});
    row("plus keeps", "^(?:第)+\\d+", {"第"});
    // The escaped bracket counts as plain text and joins the 第 after it; the run ends at \d, which
    // stands for many characters.
    row("escaped", "\\[第\\d+章\\]", {"[第"});
    // A class of two characters is spelled out, and each choice is joined with the text that
    // follows.
    row("class of few", "[【〖]第", {"【第", "〖第"});
    // This class is too wide to spell out, so the string comes from the 章 behind it.
    row("class of many", "[\\d一二三四五]+章", {"章"});
    row("negated class", "[^第]章", {"章"});
    // A look-behind tests text before the match, so its characters add no string of their own.
    row("look-behind consumes nothing", "(?<=[　\\s])第\\d+章", {"第"});
    row("quoted", "\\Q(1)\\E\\s", {"(1)"});
    // A search for the exact text chapter would miss CHAPTER 5, which the caseless pattern
    // matches, so no string may be given.
    row("caseless option", "(?i)chapter \\d+", {});
    row("back reference", "(第)\\1", {"第"});
    row("named group", "(?<n>第)\\d", {"第"});
    // A pattern that does not parse gives an empty list, not a guess from its readable part.
    row("unbalanced", "第(", {});
    row("nothing required", ".*", {});
    // A rule as the mobile readers share them.
    row("shared rule",
        "(?<=[　\\s])(?:序章|楔子|正文(?!完|结)|终章|后记|尾声|番外|第\\s{0,4}["
        "\\d〇零一二两三四五六七八九十百千万壹贰叁肆伍陆柒捌玖拾佰仟]+?\\s{0,4}(?:章|节(?!课)|卷|"
        "集(?![合和]))).{0,30}$",
        {"后记", "尾声", "序章", "楔子", "正文", "番外", "第", "终章"});
}

void TestRegexLiterals::required()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, literals);
    // The rows list their strings in any order; sorting the expected copy means required() has to
    // return its own list sorted.
    QStringList expected = literals;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(RegexLiterals::required(pattern), expected);
}

void TestRegexLiterals::sound_data()
{
    QTest::addColumn<QString>("pattern");
    // No strings are listed for these patterns. They serve a property check, and the pattern
    // itself doubles as the row name.
    for (const char *pattern :
         {"第.{1,9}章", "^(?:序章|楔子|尾声)", "[【〖]第", "(?<=[　\\s])第\\d+章", "a(?=b)bc",
          "x(ab|cd)+y", "(?:ab|a)c", "colou?r", "^\\d{1,3}[.、]\\S", "(ab){2,}", "\\Qa.b\\E",
          "(?:第|卷)(?:一|二)", "[ab][cd][ef]", "a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r"})
        QTest::newRow(pattern) << QString::fromUtf8(pattern);
}

// Every line the expression matches holds one of the strings.
void TestRegexLiterals::sound()
{
    QFETCH(QString, pattern);
    ChapterRule rule;
    rule.name = QStringLiteral("t");
    rule.pattern = pattern;
    const ChapterRuleMatcher matcher(rule);
    QVERIFY2(matcher.isValid(), qPrintable(matcher.error()));
    // needles() is what the matcher offers for turning lines down early. A string too many here
    // would make headings vanish silently.
    const QStringList literals = matcher.needles();
    auto session = matcher.newSession();
    // Random short lines of the pattern's own characters and a few others, so that many match.
    QString alphabet = QStringLiteral(" 　第章x1.");
    // Metacharacters are left out, since they would seldom be part of a match. Letters from
    // escapes, such as the d of \d, slip in and do no harm.
    for (const QChar c : pattern) {
        if (!QStringLiteral("\\^$.|?*+()[]{}<=!:").contains(c) && !alphabet.contains(c))
            alphabet.append(c);
    }
    // A xorshift generator with a fixed start, so a failing line turns up again on the next run.
    // The state must not be zero, because shifts and exclusive-ors would then yield zero for ever.
    quint64 state = 0x9E3779B97F4A7C15ULL;
    const auto next = [&state](int n) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return int(state % quint64(n));
    };
    int matched = 0;
    for (int i = 0; i < 40000; ++i) {
        QString line;
        // next(9) gives 0 to 8, so lines have 1 to 9 characters.
        const int length = 1 + next(9);
        for (int k = 0; k < length; ++k)
            line.append(alphabet.at(next(alphabet.size())));
        if (matcher.test(session.get(), line, line.trimmed()) !=
            ChapterRuleMatcher::Verdict::Heading)
            continue;
        ++matched;
        // With no strings there is nothing to hold the line against, but the match has been
        // counted for the check after the loop.
        if (literals.isEmpty())
            continue;
        const bool holds = std::any_of(literals.cbegin(), literals.cend(),
                                       [&line](const QString &l) { return line.contains(l); });
        QVERIFY2(holds, qPrintable(line));
    }
    QVERIFY2(matched > 0, "the alphabet reaches no match: the check would prove nothing");
}

void TestRegexLiterals::validate_data()
{
    QTest::addColumn<QString>("pattern");
    // The reason is a fragment of the expected message; an empty one marks a pattern that must be
    // accepted.
    QTest::addColumn<QString>("reason");
    QTest::newRow("fine") << QStringLiteral("^第.{1,9}章") << QString();
    QTest::newRow("empty") << QString() << QStringLiteral("empty");
    QTest::newRow("does not compile")
        << QStringLiteral("第(章") << QStringLiteral("does not compile");
    QTest::newRow("matches the empty line")
        << QStringLiteral("^\\s*$") << QStringLiteral("empty line");
    // 第* also matches zero characters, so it would match an empty line and, by the same token, any
    // other.
    QTest::newRow("matches anything") << QStringLiteral("第*") << QStringLiteral("empty line");
    QTest::newRow("optional all") << QStringLiteral("(Chapter)?") << QStringLiteral("empty line");
}

void TestRegexLiterals::validate()
{
    QFETCH(QString, pattern);
    QFETCH(QString, reason);
    const QString why = ChapterRuleMatcher::validate(pattern);
    if (reason.isEmpty())
        QVERIFY2(why.isEmpty(), qPrintable(why));
    else
        QVERIFY2(why.contains(reason), qPrintable(why));
    // The constructor must reach the same verdict as the static validate(), or a rule could pass
    // one and fail the other.
    ChapterRule rule;
    rule.pattern = pattern;
    QCOMPARE(ChapterRuleMatcher(rule).isValid(), reason.isEmpty());
}

// ^ and a look-behind see the line end before the line, as a match over the whole text does;
// \s takes the ideographic space.
void TestRegexLiterals::matchesLinesAsTheWholeTextShowsThem()
{
    ChapterRule rule;
    rule.name = QStringLiteral("t");
    rule.pattern = QStringLiteral("(?<=[　\\s])第\\d+章.{0,30}$");
    const ChapterRuleMatcher matcher(rule);
    QVERIFY(matcher.isValid());
    auto session = matcher.newSession();
    // The matcher takes the line as it stands and its trimmed form separately: white space in
    // front can matter to the pattern.
    const auto test = [&](const QString &line) {
        return matcher.test(session.get(), line, line.trimmed());
    };
    QCOMPARE(test(QStringLiteral("第12章 风起")), ChapterRuleMatcher::Verdict::Heading);
    QCOMPARE(test(QStringLiteral("　　第12章 风起")), ChapterRuleMatcher::Verdict::Heading);
    // The character before 第 is 说, which the look-behind refuses. In the first case above, the
    // line end before the line satisfies it through \s.
    QCOMPARE(test(QStringLiteral("他说第12章")), ChapterRuleMatcher::Verdict::NotHeading);
    QCOMPARE(test(QStringLiteral("   ")), ChapterRuleMatcher::Verdict::NotHeading);
    // A damaged line (half a surrogate pair) is read, not refused.
    QString damaged = QStringLiteral("第3章 ");
    // 0xD800 is a high surrogate without its partner, which is not valid UTF-16.
    damaged.append(QChar(0xD800));
    QCOMPARE(test(damaged), ChapterRuleMatcher::Verdict::Heading);

    rule.pattern = QStringLiteral("^\\s*Chapter\\s+\\d+$");
    const ChapterRuleMatcher anchored(rule);
    auto second = anchored.newSession();
    QCOMPARE(
        anchored.test(second.get(), QStringLiteral("\u3000Chapter 5"), QStringLiteral("Chapter 5")),
        ChapterRuleMatcher::Verdict::Heading);
    // The x stands between the line start and Chapter, and ^\s* cannot pass over it.
    QCOMPARE(
        anchored.test(second.get(), QStringLiteral("x Chapter 5"), QStringLiteral("x Chapter 5")),
        ChapterRuleMatcher::Verdict::NotHeading);
}

// (a+)+$ on a long line of a's that ends otherwise backtracks for ever without a limit; with it
// the line is given up at once and the verdict says the rule was stopped.
void TestRegexLiterals::backtrackingIsStopped()
{
    ChapterRule rule;
    rule.name = QStringLiteral("bad");
    rule.pattern = QStringLiteral("(a+)+$");
    const ChapterRuleMatcher matcher(rule);
    QVERIFY(matcher.isValid());
    auto session = matcher.newSession();
    // The 200 a's can be shared out between the inner and the outer plus in exponentially many
    // ways, and each of them fails at the exclamation mark.
    const QString line = QString(200, QLatin1Char('a')) + QLatin1Char('!');
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(matcher.test(session.get(), line, line), ChapterRuleMatcher::Verdict::Stopped);
    // Without the limit this takes longer than the universe has existed; with it, a moment.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    // The same session is used again after the stop, so giving up one line must not spoil the
    // next.
    QCOMPARE(matcher.test(session.get(), QStringLiteral("aaa"), QStringLiteral("aaa")),
             ChapterRuleMatcher::Verdict::Heading);
}

// No application object is created; nothing in these tests needs an event loop.
QTEST_APPLESS_MAIN(TestRegexLiterals)
#include "tst_regexliterals.moc"
