// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include "core/cleaning/textcleaner.h"

using Reason = CleanedText::StoppedRule::Reason;
// QTest keeps the values of a data table as QVariant, so types used with addColumn and QFETCH must
// be known to the meta-type system. Declaring CleaningRule also covers QVector<CleaningRule>. The
// macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(CleaningRule::Scope)
Q_DECLARE_METATYPE(CleaningRule)

namespace
{

// Builds a rule that takes its pattern literally. With no replacement given the match is removed,
// and with no name the pattern serves as one, so that a stopped rule can still be told apart.
// Order, scope and the rest keep the defaults of CleaningRule; tests that need others set them
// afterwards.
CleaningRule plain(const QString &pattern, const QString &replacement = QString(),
                   const QString &name = QString())
{
    CleaningRule rule;
    rule.name = name.isEmpty() ? pattern : name;
    rule.pattern = pattern;
    rule.replacement = replacement;
    return rule;
}

CleaningRule regex(const QString &pattern, const QString &replacement = QString(),
                   const QString &name = QString())
{
    CleaningRule rule = plain(pattern, replacement, name);
    rule.isRegex = true;
    return rule;
}

// Keeps the sequence in which the rules were reported, which pageBudgetStopsTheRest compares as
// well as the names.
QStringList stoppedNames(const CleanedText &text)
{
    QStringList names;
    for (const CleanedText::StoppedRule &stopped : text.stoppedRules())
        names << stopped.name;
    return names;
}

// Every character of the cleaned text that no rule put there must be the character of the text
// as written that the mapping leads back to, and lead forward to itself again.
void checkMapping(const QString &source, const CleanedText &cleaned)
{
    const QString text = cleaned.text();
    // The walk below only moves forward through the edits, so it relies on their being sorted by
    // position in the cleaned text.
    const QVector<CleanedText::Edit> edits = cleaned.edits();
    int e = 0;
    for (int i = 0; i < text.size(); ++i) {
        // Passes edits that end at or before i: one at 5 with length 3 covers 5 to 7 and is passed
        // at i = 8. A pure removal has length 0 and is held while i stands on its position, then
        // passed at the next character.
        while (e < edits.size() && edits.at(e).cleaned + edits.at(e).cleanedLength <= i &&
               !(edits.at(e).cleanedLength == 0 && edits.at(e).cleaned == i))
            ++e;
        // For a removal the range is empty, so the character right after it is not taken as
        // inserted and does get checked.
        const bool inserted = e < edits.size() && edits.at(e).cleaned <= i &&
                              i < edits.at(e).cleaned + edits.at(e).cleanedLength;
        // Text put in by a rule has no single character in the source to be compared with.
        if (inserted)
            continue;
        const int back = cleaned.sourceOffset(i);
        // An offset equal to source.size() is refused too, because a character that was kept must
        // exist in the source.
        QVERIFY2(back >= 0 && back < source.size(), qPrintable(QString::number(i)));
        QCOMPARE(source.at(back), text.at(i));
        // A failing QCOMPARE returns from this helper only. The calling test runs on unless it
        // asks QTest whether it has failed.
        QCOMPARE(cleaned.cleanedOffset(back), i);
    }
}

} // namespace

// Runs TextCleaner on small pages and titles and checks three things: the text that comes out, the
// mapping between cleaned and written offsets, and which rules were stopped and why. Each test
// builds its own cleaner, so the slots depend on no shared state or order. Limits are passed in
// where a test needs to set how soon a rule is given up.
class TestTextCleaner : public QObject
{
    Q_OBJECT

private slots:
    void rulesApplyInOrder_data();
    void rulesApplyInOrder();
    void scopeAndBooks_data();
    void scopeAndBooks();
    void replacementIsPlainText();
    void emptiedLinesGoBlankLinesStay();
    void placesLeadBackToTheSameWords();
    void mappingSurvivesRandomRules();
    void badRulesAreStoppedAndNamed_data();
    void badRulesAreStoppedAndNamed();
    void pageBudgetStopsTheRest();
    void tenMegabyteLine();
    void titleLeftBlankStaysAsWritten();
    void tryRuleShowsEachChange();
};

void TestTextCleaner::rulesApplyInOrder_data()
{
    QTest::addColumn<QVector<CleaningRule>>("rules");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain removal")
        << QVector<CleaningRule>{plain("本书由XX网首发")} << "他来了。本书由XX网首发\n走了。\n"
        << "他来了。\n走了。\n";
    QTest::newRow("plain text is not a pattern")
        << QVector<CleaningRule>{plain("a.c", "X")} << "abc a.c\n"
        << "abc X\n";
    // Group 1 is 1941 and group 2 is 12, so "$2/$1" gives 12/1941.
    QTest::newRow("groups in the replacement")
        << QVector<CleaningRule>{regex("(\\d+)年(\\d+)月", "$2/$1")} << "1941年12月\n"
        << "12/1941\n";
    // The replacement reaches the cleaner as \$1$12. The escaped part comes out as the text $1; as
    // there is no group 12, the rest is read as group 1 followed by the digit 2, giving 元2.
    QTest::newRow("escaped dollar and a group past the last")
        << QVector<CleaningRule>{regex("(元)", "\\$1$12")} << "十元\n"
        << "十$1元2\n";
    // Listed first but with order 1, 甲 to 乙 runs second: 甲乙 becomes 甲丙, then 乙丙. Run in list order
    // the result would be 丙丙.
    QTest::newRow("order decides") << QVector<CleaningRule>{[] {
                                                                CleaningRule r = plain("甲", "乙");
                                                                r.order = 1;
                                                                return r;
                                                            }(),
                                                            [] {
                                                                CleaningRule r = plain("乙", "丙");
                                                                r.order = 0;
                                                                return r;
                                                            }()}
                                   << "甲乙\n"
                                   << "乙丙\n";
    QTest::newRow("disabled rule does nothing") << QVector<CleaningRule>{[] {
        CleaningRule r = plain("甲", "乙");
        r.isEnabled = false;
        return r;
    }()} << "甲\n"
                                                << "甲\n";
    // An empty match must move the search on by one character or it would never end. Here there
    // are three, at offsets 0, 1 and 2, the last at the end of the text.
    QTest::newRow("empty matches step on") << QVector<CleaningRule>{regex("x*", "-")} << "ab"
                                           << "-a-b-";
    // Here ^ matches at the start of every line, and nothing may be inserted between \r and \n.
    QTest::newRow("empty match after CRLF keeps it whole")
        << QVector<CleaningRule>{regex("^", "> ")} << "a\r\nb"
        << "> a\r\n> b";
    // The pattern needs a line end followed by at least two blank lines. After 一 there are three,
    // one of them holding a space, and they shrink to one; the single blank line after 二 is too
    // short a run and stays.
    QTest::newRow("runs of blank lines")
        << QVector<CleaningRule>{regex("(\\r?\\n)(?:[ \\t\\u3000]*\\r?\\n){2,}", "$1$1")}
        << "一\n\n\n \n二\n\n三\n"
        << "一\n\n二\n\n三\n";
}

void TestTextCleaner::rulesApplyInOrder()
{
    QFETCH(QVector<CleaningRule>, rules);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const TextCleaner cleaner(rules, QStringLiteral("青山"));
    const CleanedText cleaned = cleaner.cleanPage(text);
    QCOMPARE(cleaned.text(), expected);
    QVERIFY(cleaned.stoppedRules().isEmpty());
    // Every row also has its offsets checked, so a rule that gives the right text with a wrong
    // mapping still fails.
    checkMapping(text, cleaned);
}

// The page and title columns say whether the rule should take effect there. The book being cleaned
// is 青山 in every row.
void TestTextCleaner::scopeAndBooks_data()
{
    QTest::addColumn<CleaningRule::Scope>("scope");
    QTest::addColumn<QStringList>("books");
    QTest::addColumn<bool>("page");
    QTest::addColumn<bool>("title");

    using S = CleaningRule::Scope;
    QTest::newRow("page text, every book") << S::PageText << QStringList() << true << false;
    QTest::newRow("titles") << S::Titles << QStringList() << false << true;
    QTest::newRow("both") << S::Both << QStringList() << true << true;
    // One matching name in the list is enough.
    QTest::newRow("this book") << S::Both << QStringList{"其他", "青山"} << true << true;
    // 青山记 contains 青山 but is another book: names are compared whole.
    QTest::newRow("another book") << S::Both << QStringList{"青山记"} << false << false;
}

void TestTextCleaner::scopeAndBooks()
{
    QFETCH(CleaningRule::Scope, scope);
    QFETCH(QStringList, books);
    QFETCH(bool, page);
    QFETCH(bool, title);
    CleaningRule rule = plain(QStringLiteral("【求订阅】"));
    rule.scope = scope;
    rule.books = books;
    const TextCleaner cleaner({rule}, QStringLiteral("青山"));
    // The two queries must agree with what cleaning really does, which the comparisons below check
    // on the same rule.
    QCOMPARE(cleaner.cleansText(), page);
    QCOMPARE(cleaner.cleansTitles(), title);
    // The chapter heading inside a page counts as page text, so a rule for titles only leaves it
    // alone here.
    QCOMPARE(cleaner.cleanPage(QStringLiteral("第一章 山雨【求订阅】\n雨。\n")).text(),
             page ? QStringLiteral("第一章 山雨\n雨。\n")
                  : QStringLiteral("第一章 山雨【求订阅】\n雨。\n"));
    QCOMPARE(cleaner.cleanTitle(QStringLiteral("第一章 山雨【求订阅】")).text(),
             title ? QStringLiteral("第一章 山雨") : QStringLiteral("第一章 山雨【求订阅】"));
}

void TestTextCleaner::replacementIsPlainText()
{
    // The page view escapes what it is given; the cleaner must hand back the characters as
    // the user typed them, not markup of its own, and never take markup in the book as such.
    const TextCleaner cleaner({regex(QStringLiteral("(重要)"), QStringLiteral("<b>$1</b>&amp;"))},
                              QString());
    // Only $1 is expanded. The tags and &amp; from the replacement come out character for
    // character, and so does the <i> that was already in the text.
    QCOMPARE(cleaner.cleanPage(QStringLiteral("这很重要。<i>\n")).text(),
             QStringLiteral("这很<b>重要</b>&amp;。<i>\n"));
}

void TestTextCleaner::emptiedLinesGoBlankLinesStay()
{
    // The first rule leaves an empty line behind for the cleaner to drop; the second takes the
    // line end itself, so nothing is left to drop and the blank line after it must not be taken in
    // its place.
    const QVector<CleaningRule> rules = {regex(QStringLiteral("^.*首发.*$")),
                                         regex(QStringLiteral("^.*QQ群.*\\n"))};
    const TextCleaner cleaner(rules, QString());
    const QString text = QStringLiteral("第一章\r\n"
                                        "本书由XX网首发\r\n" // left blank: goes with its line end
                                        "\r\n"               // blank as written: stays
                                        "山路很长。\n"
                                        "书友QQ群12345\n" // taken with its line end by the rule
                                        "\n"              // stays
                                        "完\n"
                                        "本书首发"); // the last line, without a line end
    const CleanedText cleaned = cleaner.cleanPage(text);
    // The last line had no line end of its own, so the one before it goes instead and the text
    // ends at 完.
    QCOMPARE(cleaned.text(), QStringLiteral("第一章\r\n\r\n山路很长。\n\n完"));
    checkMapping(text, cleaned);
}

void TestTextCleaner::placesLeadBackToTheSameWords()
{
    // The reading place is the offset of a line's start in the text as written: shown cleaned,
    // it must still be found at the same words, and the words found in the cleaned page must
    // lead back to the same place.
    const QString text = QStringLiteral("第二章 渡口\n"
                                        "天涯在线书库《www.tianyabook.com》\n"
                                        "　　茶铺在镇子东头（未完待续）\n"
                                        "　　柜台上还摆着外公的搪瓷杯。\n");
    // The shipped examples are switched off by default and would change nothing unless enabled
    // here.
    QVector<CleaningRule> rules = CleaningRule::shippedExamples();
    for (CleaningRule &rule : rules)
        rule.isEnabled = true;
    const CleanedText cleaned = TextCleaner(rules, QString()).cleanPage(text);
    QCOMPARE(cleaned.text(), QStringLiteral("第二章 渡口\n"
                                            "　　茶铺在镇子东头\n"
                                            "　　柜台上还摆着外公的搪瓷杯。\n"));
    const int written = text.indexOf(QStringLiteral("　　柜台"));
    const int shown = cleaned.cleanedOffset(written);
    QCOMPARE(cleaned.text().mid(shown, 4), QStringLiteral("　　柜台"));
    QCOMPARE(cleaned.sourceOffset(shown), written);
    // A place in a removed line leads to where the text goes on.
    const int removed = text.indexOf(QStringLiteral("www"));
    QCOMPARE(cleaned.text().mid(cleaned.cleanedOffset(removed), 4), QStringLiteral("　　茶铺"));
    checkMapping(text, cleaned);
}

void TestTextCleaner::mappingSurvivesRandomRules()
{
    // Rules that overlap, touch, grow and shrink the text, in random texts.
    QRandomGenerator random(24);
    const QString alphabet = QStringLiteral("ab \n山水");
    // Some rules work on what others produce. Run in the order listed, "a " becomes "X ", then
    // "YYY", then "Y", so the edits of several passes must be merged into one mapping back to the
    // text as written.
    const QVector<CleaningRule> rules = {regex(QStringLiteral("a+"), QStringLiteral("X")),
                                         plain(QStringLiteral("b"), {}),
                                         regex(QStringLiteral("X "), QStringLiteral("YYY")),
                                         plain(QStringLiteral("山水"), "水"),
                                         regex(QStringLiteral("^\\s*$\\n?")),
                                         regex(QStringLiteral("水$"), QStringLiteral("。")),
                                         regex(QStringLiteral("(?<=Y)Y"), QStringLiteral(""))};
    for (int round = 0; round < 300; ++round) {
        QString text;
        // Lengths run from 0 to 59, so an empty text can come up too.
        const int length = random.bounded(60);
        for (int i = 0; i < length; ++i)
            text += alphabet.at(random.bounded(alphabet.size()));
        QVector<CleaningRule> some;
        for (const CleaningRule &rule : rules) {
            // Each rule is taken or left with even chance, which gives many combinations, possibly
            // none at all.
            if (random.bounded(2))
                some << rule;
        }
        const CleanedText cleaned = TextCleaner(some, QString()).cleanPage(text);
        checkMapping(text, cleaned);
        // Without this the loop would go on after a failure inside checkMapping, and the text that
        // caused it would not be printed.
        if (QTest::currentTestFailed()) {
            qWarning() << "text" << text << "rules" << some.size();
            return;
        }
    }
}

void TestTextCleaner::badRulesAreStoppedAndNamed_data()
{
    QTest::addColumn<CleaningRule>("bad");
    QTest::addColumn<QString>("text");
    // Held as int, so the Reason enum needs no meta-type declaration.
    QTest::addColumn<int>("reason");

    const QString longLine = QString(20000, QLatin1Char('a')) + QStringLiteral("b\n");
    // The b before the line end keeps $ from matching, so the nested repeats try a huge number of
    // ways to split the run of a's.
    QTest::newRow("backtracks badly on a long line")
        << regex(QStringLiteral("(a+)+$"), {}, QStringLiteral("bad")) << longLine
        << int(Reason::OverBudget);
    // The possessive a*+ never backtracks, but there is no c, so every start reads the rest of the
    // line again: 300000 starts add up to about 45 billion steps.
    QTest::newRow("quadratic on a long line")
        << regex(QStringLiteral("a*+c"), {}, QStringLiteral("bad"))
        << QString(300000, QLatin1Char('a')) << int(Reason::OverBudget);
    QTest::newRow("matches everything")
        << regex(QStringLiteral("[\\s\\S]*"), {}, QStringLiteral("bad"))
        << QStringLiteral("青山\n绿水\n") << int(Reason::EmptiesText);
    // The line ends survive this pattern, yet a page with nothing else left counts as emptied.
    QTest::newRow("removes every character")
        << regex(QStringLiteral("."), {}, QStringLiteral("bad")) << QStringLiteral("青山\n绿水\n")
        << int(Reason::EmptiesText);
    // An empty match before each of the 10000 characters and one at the end add 10001 times three
    // characters, 30003 in all.
    QTest::newRow("grows the page without end")
        << regex(QStringLiteral("x*"), QStringLiteral("<b>"), QStringLiteral("bad"))
        << QString(10000, QChar(0x5c71)) << int(Reason::TooMuchOutput);
    QTest::newRow("pattern that does not compile")
        << regex(QStringLiteral("(未完"), {}, QStringLiteral("bad")) << QStringLiteral("（未完\n")
        << int(Reason::Invalid);
}

void TestTextCleaner::badRulesAreStoppedAndNamed()
{
    QFETCH(CleaningRule, bad);
    QFETCH(QString, text);
    QFETCH(int, reason);
    // A good rule before and after it still apply.
    CleaningRule before = plain(QStringLiteral("b"), QStringLiteral("B"));
    // The rules are handed over in reverse below, so only these order values put the bad one
    // between the two good ones.
    before.order = -1;
    bad.order = 0;
    CleaningRule after = plain(QStringLiteral("山"), QStringLiteral("岳"));
    after.order = 1;
    TextCleaner::Limits limits;
    // Kept small so that the slow patterns are given up quickly and the test stays short.
    limits.ruleMs = 100;
    limits.matchLimit = 100000;
    const TextCleaner cleaner({after, bad, before}, QString(), limits);
    const CleanedText cleaned = cleaner.cleanPage(text);
    QCOMPARE(stoppedNames(cleaned), QStringList{QStringLiteral("bad")});
    QCOMPARE(int(cleaned.stoppedRules().first().reason), reason);
    QVERIFY(cleaned.stoppedRules().first().message().contains(QStringLiteral("\"bad\"")));
    // Built from the original text with the two good rules alone: whatever the stopped rule had
    // done must be discarded completely, not left half applied.
    QString expected = text;
    expected.replace(QLatin1Char('b'), QLatin1Char('B'));
    // These codes are 山 and 岳, the same change as the rule named after.
    expected.replace(QChar(0x5c71), QChar(0x5cb3));
    QCOMPARE(cleaned.text(), expected);
}

void TestTextCleaner::pageBudgetStopsTheRest()
{
    // The page's budget is spent by the first rule: the next is not run, and is named.
    TextCleaner::Limits limits;
    // Far above the page's 50 ms, so it is the page budget that runs out first.
    limits.ruleMs = 1000;
    limits.pageMs = 50;
    CleaningRule slow = regex(QStringLiteral("a*+c"), {}, QStringLiteral("slow"));
    CleaningRule next = plain(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("next"));
    next.order = 1;
    const QString text(300000, QLatin1Char('a'));
    const CleanedText cleaned = TextCleaner({slow, next}, QString(), limits).cleanPage(text);
    QCOMPARE(stoppedNames(cleaned), (QStringList{QStringLiteral("slow"), QStringLiteral("next")}));
    // Being named is not enough: the reason must say that the page ran out of time, since this
    // rule did nothing wrong itself.
    QCOMPARE(cleaned.stoppedRules().at(1).reason, Reason::PageOverBudget);
    // Had the second rule run, every a would now be b.
    QCOMPARE(cleaned.text(), text);
}

void TestTextCleaner::tenMegabyteLine()
{
    // One line of ten million characters: rules that are fine still apply to all of it.
    QString text;
    // The loop adds whole pieces of 13 characters and can overshoot the target by up to 12, which
    // the extra 20 allow for without another allocation.
    text.reserve(10 * 1000 * 1000 + 20);
    const QString piece = QStringLiteral("山路很长本书由XX网首发。");
    while (text.size() < 10 * 1000 * 1000)
        text += piece;
    // Exact, as the text is made of whole pieces only: 769231 of them, 10000003 characters.
    const int count = text.size() / piece.size();
    const QVector<CleaningRule> rules = {plain(QStringLiteral("很长"), QStringLiteral("长")),
                                         regex(QStringLiteral("本书由.{0,5}首发"))};
    TextCleaner::Limits limits;
    limits.ruleMs = 60000; // no budget test here: a slow machine must not turn this one off
    limits.pageMs = 120000;
    const CleanedText cleaned = TextCleaner(rules, QString(), limits).cleanPage(text);
    QVERIFY(cleaned.stoppedRules().isEmpty());
    // Each piece loses one character to the first rule and eight to the second.
    QCOMPARE(cleaned.text().size(), text.size() - count * 9);
    QVERIFY(cleaned.text().startsWith(QStringLiteral("山路长。山路长。")));
    // Each piece ends up as 山路长。, four characters, so the last four must lead back to the start of
    // the last piece even after all the edits before it.
    QCOMPARE(cleaned.sourceOffset(cleaned.text().size() - 4), text.size() - piece.size());
}

// A title may not be cleaned away entirely. The rule matches all of 第一章, so its result is dropped,
// the title is kept as written and the rule is reported by name.
void TestTextCleaner::titleLeftBlankStaysAsWritten()
{
    CleaningRule rule = regex(QStringLiteral("第.章"), {}, QStringLiteral("too much"));
    rule.scope = CleaningRule::Scope::Titles;
    const CleanedText title = TextCleaner({rule}, QString()).cleanTitle(QStringLiteral("第一章"));
    QCOMPARE(title.text(), QStringLiteral("第一章"));
    QCOMPARE(stoppedNames(title), QStringList{QStringLiteral("too much")});
}

void TestTextCleaner::tryRuleShowsEachChange()
{
    const QString page = QStringLiteral("一（未完待续）\n二\n三（未完待续）\n");
    const CleanedText tried = TextCleaner::tryRule(regex(QStringLiteral("（未完待续）")), page);
    QCOMPARE(tried.edits().size(), 2);
    QCOMPARE(page.mid(tried.edits().at(0).source, tried.edits().at(0).sourceLength),
             QStringLiteral("（未完待续）"));
    // Edit positions refer to the page as written: the second note starts at 11 there, though the
    // first removal of six characters puts it at 5 in the cleaned text.
    QCOMPARE(tried.edits().at(1).source, page.lastIndexOf(QStringLiteral("（")));
    // Tried alone, a line it empties stays: the trial shows what the rule itself does.
    QCOMPARE(TextCleaner::tryRule(plain(QStringLiteral("二")), page).text(),
             QStringLiteral("一（未完待续）\n\n三（未完待续）\n"));
}

// Runs the tests without creating an application object. The .moc file is included below because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestTextCleaner)
#include "tst_textcleaner.moc"
