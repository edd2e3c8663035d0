// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "core/chapters/chapterrule.h"
#include "core/chapters/headingnumber.h"
#include "core/chapters/headingrules.h"

// The built-in rules, each on lines it must take and lines it must refuse, and the numbers
// headings read.
class TestHeadingForms : public QObject
{
    Q_OBJECT
private slots:
    void builtIns();
    void takes_data();
    void takes();
    void standardRulesAsBefore_data();
    void standardRulesAsBefore();
    void wideTakesEveryStandardHeading_data();
    void wideTakesEveryStandardHeading();
    void wideTakesEveryStandardCharacter();
    void numbers_data();
    void numbers();
    void englishNumbers_data();
    void englishNumbers();
};

void TestHeadingForms::builtIns()
{
    const QList<ChapterRule> rules = ChapterRule::builtIns();
    QStringList keys;
    for (const ChapterRule &rule : rules) {
        keys.append(rule.key);
        QVERIFY2(!rule.name.isEmpty(), qPrintable(rule.key));
        // The key goes into the failure message because the loop would otherwise not tell which
        // rule failed.
        QVERIFY2(!rule.displayName().isEmpty(), qPrintable(rule.key));
        // Each built-in's example is a line it takes.
        QVERIFY2(rule.builtInTakes(rule.example),
                 qPrintable(rule.key + QLatin1Char(' ') + rule.example));
        QVERIFY(rule.isBuiltIn());
    }
    // The order counts as much as the names: TestChapterRulePicker reaches rules and scores by
    // their index in this list.
    QCOMPARE(keys,
             (QStringList{"standard", "labels", "numerals", "brackets", "english", "numbered"}));
    // Starts as false so that a true can only come from the lookup. The unknown key afterwards has
    // to overwrite that true with false.
    bool found = false;
    QCOMPARE(ChapterRule::builtIn(QStringLiteral("numerals"), &found).kind,
             ChapterRule::Kind::Wide);
    QVERIFY(found);
    ChapterRule::builtIn(QStringLiteral("nonsense"), &found);
    QVERIFY(!found);
    // userKey() and userId() undo each other. A built-in's key, or a user key without a number,
    // gives -1.
    QCOMPARE(ChapterRule::userId(ChapterRule::userKey(12)), 12);
    QCOMPARE(ChapterRule::userId(QStringLiteral("numerals")), -1);
    QCOMPARE(ChapterRule::userId(QStringLiteral("user:x")), -1);
}

void TestHeadingForms::takes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("heading");

    // The key and the line together name the row, so a failing line can be read from the test's
    // output.
    const auto row = [](const char *key, const char *line, bool heading) {
        QTest::addRow("%s: %s", key, line)
            << QString::fromLatin1(key) << QString::fromUtf8(line) << heading;
    };
    // Wider numerals.
    row("numerals", "第两百章 归来", true);
    row("numerals", "第一〇五回 渡江", true);
    row("numerals", "第一零五回", true);
    row("numerals", "第壹佰章", true);
    row("numerals", "第貳拾參章 舊事", true);
    row("numerals", "第１２章", true);
    row("numerals", "第一節 開始", true);
    row("numerals", "第萬章", true);
    row("numerals", "第一章 风起", true);
    row("numerals", "第 3 卷", true);
    row("numerals", "楔子", true); // a lone heading beside the rule
    row("numerals", "尾声 重逢", true);
    // A numeral behind 第 is not enough: 次 is no unit word. In 第十 below, the unit is missing
    // altogether.
    row("numerals", "第一次见面", false);
    row("numerals", "第三者", false);
    row("numerals", "第十", false);
    row("numerals", "他是第两个到的", false);
    // A lone heading word must not run straight on into other text, or sentences that merely begin
    // with it would become chapters.
    row("numerals", "前言不搭后语", false);
    row("numerals", "Chapter 5", false);
    // Brackets.
    row("brackets", "【第一回】雪夜", true);
    row("brackets", "【第一回 雪夜】", true);
    row("brackets", "〖第5章〗 风起", true);
    row("brackets", "[第十二章]", true);
    row("brackets", "［第两百章］归来", true);
    row("brackets", "「第一〇五回」", true);
    row("brackets", "（第三卷）", true);
    row("brackets", "(Chapter 3) Home", true);
    row("brackets", "[Chapter Twelve]", true);
    row("brackets", "序章 起", true);
    // Brackets alone make no heading; what they enclose must be one.
    row("brackets", "【公告】本书将于明日上架", false);
    // Speech can open like a heading inside its quotation marks. The words running on after 第三集
    // rule it out.
    row("brackets", "「第三集你看了嗎？」", false);
    row("brackets", "「第一次見面，請多指教。」", false);
    row("brackets", "【第一回", false);       // never closed
    row("brackets", "【第一回）雪夜", false); // closed by another bracket
    row("brackets", "第一回 雪夜", false);    // no bracket at all
    // Chapter N.
    row("english", "Chapter 5", true);
    row("english", "Chapter 5 The Storm", true);
    row("english", "CHAPTER 12: HOME", true);
    row("english", "chapter 3. the end", true);
    row("english", "Chapter One", true);
    row("english", "CHAPTER TWENTY-ONE", true);
    row("english", "Chapter Ninety Nine — Last", true);
    row("english", "Chapter Forty-two", true);
    // No space is needed before digits.
    row("english", "Chapter7", true);
    row("english", "前言", true);
    row("english", "Chapter", false);
    row("english", "Chapters 1 to 5", false);
    // The number word has to end where it is read: Oneself begins with One but is not a number.
    row("english", "Chapter Oneself", false);
    row("english", "Chapter Hundred", false);
    row("english", "The chapter 5 ends", false);
    // Chapter, CHAPTER and chapter are taken in the rows above; a free mix of cases is not.
    row("english", "cHaPtEr 5", false);
    row("english", "Chapter 123456", false);
    // Numbered lines.
    row("numbered", "001 风起", true);
    row("numbered", "1. 风起", true);
    row("numbered", "12．归来", true);
    row("numbered", "1、风起", true);
    row("numbered", "一、风起云涌", true);
    row("numbered", "十二、归来", true);
    row("numbered", "１２　归来", true);
    row("numbered", "后记", true);
    row("numbered", "一个人走在路上", false); // 一 without 、
    // A number followed by more numbers looks like a date, not a title.
    row("numbered", "2023 12 01", false);
    // The point after 1 is a decimal point here, as a digit follows it directly.
    row("numbered", "1.5 倍的速度", false);
    row("numbered", "1、我们先去了学校。然后回家", false); // a sentence
    row("numbered", "3、首先，", false);
    // Five digits are too many, while 001 above passes with three.
    row("numbered", "12345 风起", false);
    // A number needs a title behind it; alone, with or without its mark, it is refused.
    row("numbered", "001", false);
    row("numbered", "1.", false);
    row("numbered", "一、", false);
    row("numbered",
        "1、这一行远远超过四十个字符的长度所以它不可能是一个章节的标题而只是正文里的很长很长的一行",
        false);
    // Lone headings, with each of the new rules.
    row("numbered", "序章", true);
    row("numbered", "序言：写在前面", true);
    row("numbered", "楔子 风雪夜", true);
    row("numbered", "引子", true);
    row("numbered", "前言", true);
    row("numbered", "尾聲", true);
    row("numbered", "後記", true);
    row("numbered", "番外", true);
    row("numbered", "番外一 春日", true);
    row("numbered", "番外篇：后来", true);
    row("numbered", "番外12", true);
    row("numbered", "后记得他说过的话", false);
    row("numbered", "序幕拉开了", false);
    row("numbered", "楔子是木匠用的", false);
    // 番外 may be followed directly by a number or by 篇, as above, but not by just any character.
    row("numbered", "番外地", false);
    // The standard rule takes none of the lone headings.
    row("standard", "序章", false);
    row("standard", "第两百章", false);
    row("labels", "序章", false);
}

void TestHeadingForms::takes()
{
    QFETCH(QString, key);
    QFETCH(QString, line);
    QFETCH(bool, heading);
    bool found = false;
    const ChapterRule rule = ChapterRule::builtIn(key, &found);
    // Guards against a mistyped key in the table, which would otherwise test the line against
    // whatever an unknown key returns.
    QVERIFY(found);
    QCOMPARE(rule.builtInTakes(line), heading);
    // A line the rule takes begins with one of the characters the byte search looks for.
    if (heading && !rule.builtInLeads().isEmpty())
        QVERIFY(rule.builtInLeads().contains(line.at(0)));
}

void TestHeadingForms::standardRulesAsBefore_data()
{
    QTest::addColumn<QString>("line");
    // The table holds no expected results; they come from the heading tests themselves. Some lines
    // sit at the edges: the empty line, ten digits against eleven, and a very long title.
    for (const char *line :
         {"第一章 风起", "第12章", "第一节课", "第章", "第两章", "第一〇章", "正文 第一回 甲",
          "上卷 第一章", "第三者", "Chapter 5", "序章", "", "第1234567890章", "第12345678901章",
          "第一章一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七"})
        QTest::newRow(line) << QString::fromUtf8(line);
}

// The two rules books were paged by so far are the heading tests themselves.
void TestHeadingForms::standardRulesAsBefore()
{
    QFETCH(QString, line);
    QCOMPARE(ChapterRule::builtIn(QStringLiteral("standard")).builtInTakes(line),
             is_toc_item(line));
    QCOMPARE(ChapterRule::builtIn(QStringLiteral("labels")).builtInTakes(line),
             is_heading(line, HeadingRule::Labels));
}

void TestHeadingForms::wideTakesEveryStandardHeading_data()
{
    // Borrows the same lines, so a line added there is tried against the wider rule as well.
    standardRulesAsBefore_data();
}

void TestHeadingForms::wideTakesEveryStandardHeading()
{
    QFETCH(QString, line);
    // The check goes one way only. Lines the standard test refuses are passed over, since the
    // wider rule may well take them, as it does 第两百章.
    if (is_toc_item(line))
        QVERIFY(ChapterRule::builtIn(QStringLiteral("numerals")).builtInTakes(line));
}

// Every character the standard test takes as a numeral or a unit word, the wider rule takes too.
void TestHeadingForms::wideTakesEveryStandardCharacter()
{
    const ChapterRule wide = ChapterRule::builtIn(ChapterRule::WideKey);
    // Goes through the 16-bit characters. The counter is wider than 16 bits because a char16_t
    // would wrap from 0xFFFF back to 0 and the loop would not end.
    for (uint u = 1; u < 0x10000; ++u) {
        // A surrogate is half of a character and means nothing by itself.
        if (QChar::isSurrogate(u))
            continue;
        const QChar c{char16_t(u)};
        // Each character is tried in two places: as the numeral between 第 and 章, and as the unit
        // behind 第一.
        const QString asNumeral = QStringLiteral("第") + c + QStringLiteral("章");
        const QString asUnit = QStringLiteral("第一") + c;
        // The failure message gives the character's code in hexadecimal, as many of them can't be
        // told apart or seen in print.
        if (is_toc_item(asNumeral))
            QVERIFY2(wide.builtInTakes(asNumeral), qPrintable(QString::number(u, 16)));
        if (is_toc_item(asUnit))
            QVERIFY2(wide.builtInTakes(asUnit), qPrintable(QString::number(u, 16)));
    }
}

void TestHeadingForms::numbers_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("number");
    const auto row = [](const char *title, qint64 number) {
        QTest::newRow(title) << QString::fromUtf8(title) << number;
    };
    row("第一章 风起", 1);
    row("第十章", 10);
    row("第十二章", 12);
    row("第二十章", 20);
    row("第一百零八回", 108);
    row("第一百一十章", 110);
    row("第两百章", 200);
    row("第一千零一章", 1001);
    // Place words multiply the digit before them and add up: 1 × 10000 + 2 × 1000 = 12000.
    row("第一万二千章", 12000);
    row("第一〇五回", 105);
    row("第一零五回", 105);
    // Without place words the digits are read one after another, 2, 0, 2, 3, as in an Arabic
    // number.
    row("第二〇二三章", 2023);
    row("第壹佰零捌章", 108);
    // A ten with no digit before it counts as one ten: 10 + 2 = 12. The formal numerals follow the
    // same arithmetic as the plain ones.
    row("第拾贰章", 12);
    row("第貳拾參章", 23);
    row("第１２章", 12);
    row("第 3 卷", 3);
    row("第012章", 12);
    row("正文 第三回 乙", 3);
    row("【第五回】雪", 5);
    row("Chapter 7 Home", 7);
    row("CHAPTER TWENTY-ONE", 21);
    // Reading stops at the first word that isn't part of the number, so the title's own words do
    // no harm.
    row("Chapter Twelve Leaves", 12);
    row("005 风起", 5);
    row("12. 归来", 12);
    row("十二、归来", 12);
    row("卷12·风雪", 12);
    // -1 means the title has no number, which keeps lone headings apart from numbered ones.
    row("序章", -1);
    row("楔子 风雪", -1);
    row("第章", -1);
}

void TestHeadingForms::numbers()
{
    QFETCH(QString, title);
    QFETCH(qint64, number);
    // read() gets only the title, not the rule that found it, so one reader has to cope with the
    // forms of the different rules.
    QCOMPARE(HeadingNumber::read(title), number);
}

void TestHeadingForms::englishNumbers_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<qint64>("number");
    QTest::newRow("one") << QStringLiteral("one") << qint64(1);
    QTest::newRow("Nineteen") << QStringLiteral("Nineteen") << qint64(19);
    QTest::newRow("twenty") << QStringLiteral("twenty") << qint64(20);
    // A tens word and a unit add up, 90 + 9 = 99, joined by a hyphen or, as in the next row, a
    // space.
    QTest::newRow("Ninety-Nine") << QStringLiteral("Ninety-Nine") << qint64(99);
    QTest::newRow("thirty two") << QStringLiteral("thirty two") << qint64(32);
    // Only a unit from one to nine may follow a tens word, so this is refused and not read as 30.
    // Two units in a row are refused too.
    QTest::newRow("twenty-ten") << QStringLiteral("twenty-ten") << qint64(-1);
    QTest::newRow("one-two") << QStringLiteral("one-two") << qint64(-1);
    QTest::newRow("hundred") << QStringLiteral("hundred") << qint64(-1);
    QTest::newRow("empty") << QString() << qint64(-1);
}

void TestHeadingForms::englishNumbers()
{
    QFETCH(QString, words);
    QFETCH(qint64, number);
    QCOMPARE(HeadingNumber::parseEnglish(words), number);
}

// These tests work on strings alone, so no application object is created.
QTEST_APPLESS_MAIN(TestHeadingForms)
#include "tst_headingforms.moc"
