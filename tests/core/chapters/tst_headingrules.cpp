// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "core/chapters/headingrules.h"

// Pins down which lines count as chapter headings, using tables of sample lines. Qt Test pairs a
// slot with the slot of the same name ending in _data and runs it once for each row there,
// fetching the columns by name. The three pairs build on one another: single numerals first, then
// a heading such as 第一章 at the start of a line, then the same heading behind a short label. The
// later checks also compare is_heading with the narrower functions, so a change to one rule that
// the other does not follow fails here.
class TestHeadingRules : public QObject
{
    Q_OBJECT
private slots:
    void isDigit_data();
    void isDigit();
    void isTocItem_data();
    void isTocItem();
    void isLabelledTocItem_data();
    void isLabelledTocItem();
};

void TestHeadingRules::isDigit_data()
{
    QTest::addColumn<QChar>("c");
    QTest::addColumn<bool>("digit");
    QTest::newRow("零") << QChar(0x96F6) << true;
    QTest::newRow("九") << QChar(0x4E5D) << true;
    QTest::newRow("亿") << QChar(0x4EBF) << true;
    QTest::newRow("formal 玖") << QChar(0x7396) << true;
    QTest::newRow("formal 仟") << QChar(0x4EDF) << true;
    QTest::newRow("ascii 0") << QChar('0') << true;
    QTest::newRow("ascii 9") << QChar('9') << true;
    QTest::newRow("full-width 5") << QChar(0xFF15) << true;
    QTest::newRow("arabic-indic 3") << QChar(0x0663) << true;
    // The numeral set is narrower than everyday usage: 两, 〇 and the traditional 萬 are refused,
    // which is why 第两章 and 第一〇章 are expected to fail as headings further down.
    QTest::newRow("两") << QChar(0x4E24) << false;
    QTest::newRow("〇") << QChar(0x3007) << false;
    QTest::newRow("traditional 萬") << QChar(0x842C) << false;
    // A superscript two is a digit in the wider Unicode sense but has no decimal value class, so
    // accepting it would mean the check had become too broad.
    QTest::newRow("superscript 2") << QChar(0x00B2) << false;
    QTest::newRow("letter a") << QChar('a') << false;
    QTest::newRow("unit 章") << QChar(0x7AE0) << false;
    QTest::newRow("space") << QChar(' ') << false;
}

void TestHeadingRules::isDigit()
{
    QFETCH(QChar, c);
    QFETCH(bool, digit);
    QCOMPARE(is_digit(c), digit);
}

void TestHeadingRules::isTocItem_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("heading");

    QTest::newRow("第一章 风起") << QStringLiteral("第一章 风起") << true;
    QTest::newRow("第12章") << QStringLiteral("第12章") << true;
    QTest::newRow("full-width digits") << QStringLiteral("第１２章") << true;
    QTest::newRow("第一百零八回") << QStringLiteral("第一百零八回") << true;
    // Blanks may stand between 第, the numeral and the unit word; the next row mixes three other
    // kinds of white space.
    QTest::newRow("spaces around the digit") << QStringLiteral("第 3 卷") << true;
    QTest::newRow("ideographic and no-break spaces")
        << QStringLiteral("第\u3000三\u00A0卷\t风雪") << true;
    QTest::newRow("第二部分") << QStringLiteral("第二部分") << true;
    QTest::newRow("第一节课") << QStringLiteral("第一节课") << true;
    QTest::newRow("第二集") << QStringLiteral("第二集") << true;
    QTest::newRow("第五篇") << QStringLiteral("第五篇") << true;
    // No numeral is needed between 第 and the unit word, so 第章 passes.
    QTest::newRow("empty number") << QStringLiteral("第章") << true;
    QTest::newRow("第三者") << QStringLiteral("第三者") << false;
    QTest::newRow("第一次") << QStringLiteral("第一次") << false;
    QTest::newRow("no unit word") << QStringLiteral("第十") << false;
    QTest::newRow("第 alone") << QStringLiteral("第") << false;
    QTest::newRow("empty line") << QString() << false;
    // Counting 第 as position 0, the ten digits fill 1 to 10 and 章 stands at 11, the last place
    // where it is accepted. One more digit moves it to 12.
    QTest::newRow("unit word at position 11") << QStringLiteral("第1234567890章") << true;
    QTest::newRow("unit word at position 12") << QStringLiteral("第12345678901章") << false;
    // Ten blanks put 章 at position 11, just as ten digits do, so blanks are not skipped before
    // counting.
    QTest::newRow("blanks count toward the 11")
        << QStringLiteral("第") + QString(10, QLatin1Char(' ')) + QStringLiteral("章") << true;
    QTest::newRow("blanks past the 11")
        << QStringLiteral("第") + QString(11, QLatin1Char(' ')) + QStringLiteral("章") << false;
    QTest::newRow("第两章") << QStringLiteral("第两章") << false;
    QTest::newRow("第一〇章") << QStringLiteral("第一〇章") << false;
    QTest::newRow("Chapter 1") << QStringLiteral("Chapter 1") << false;
    QTest::newRow("space before 第") << QStringLiteral(" 第一章") << false;

    // The limit is on the whole line: 第一章 and its blank make 4 characters, 46 more make 50, and a
    // single further one turns the line down.
    const QString fifty = QStringLiteral("第一章 ") + QStringLiteral("风").repeated(46);
    QCOMPARE(fifty.size(), 50);
    QTest::newRow("50 characters") << fifty << true;
    QTest::newRow("51 characters") << fifty + QStringLiteral("起") << false;
}

void TestHeadingRules::isTocItem()
{
    QFETCH(QString, line);
    QFETCH(bool, heading);
    QCOMPARE(is_toc_item(line), heading);
    // The wider rule takes every heading of the standard one.
    QCOMPARE(is_heading(line, HeadingRule::Standard), heading);
    // Checked in one direction, because the Labels rule may also take lines that the standard one
    // refuses.
    if (heading)
        QVERIFY(is_heading(line, HeadingRule::Labels));
}

void TestHeadingRules::isLabelledTocItem_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("heading");

    QTest::newRow("正文") << QStringLiteral("正文 第一回 宴桃园豪杰三结义") << true;
    QTest::newRow("上卷") << QStringLiteral("上卷 第一回 灵根育孕源流出") << true;
    QTest::newRow("《》目录") << QStringLiteral("《》目录 第一回 甄士隐梦幻识通灵") << true;
    QTest::newRow("ideographic space") << QStringLiteral("卷一　第十二章 夜雨") << true;
    QTest::newRow("several blanks") << QStringLiteral("正文 \t　第3章") << true;
    QTest::newRow("leading white space") << QStringLiteral("　　正文 第一章") << true;
    // Eight characters is the longest label accepted; the row with nine fails.
    QTest::newRow("label of eight") << QStringLiteral("一二三四五六七八 第一章") << true;
    QTest::newRow("latin label") << QStringLiteral("VIP 第一百章 归来") << true;
    // The limit of 50 applies to the part behind the label: 第一章 and 47 more characters make 50,
    // although the whole line has 53.
    QTest::newRow("heading of 50 behind the label")
        << QStringLiteral("正文 第一章") + QStringLiteral("风").repeated(47) << true;

    QTest::newRow("label of nine") << QStringLiteral("一二三四五六七八九 第一章") << false;
    QTest::newRow("heading of 51 behind the label")
        << QStringLiteral("正文 第一章") + QStringLiteral("风").repeated(48) << false;
    QTest::newRow("no blank after the label") << QStringLiteral("正文第一回 宴桃园") << false;
    // A label may not contain 第 anywhere. This line is still a heading by the standard rule, as it
    // starts with 第一卷.
    QTest::newRow("第 in the label") << QStringLiteral("第一卷 第一章") << false;
    QTest::newRow("次第 in the label") << QStringLiteral("次第 第一章") << false;
    // The labelled test refuses a plain heading, so the two functions do not overlap on it;
    // is_heading joins them.
    QTest::newRow("standard heading alone") << QStringLiteral("第一章 风起") << false;
    QTest::newRow("label alone") << QStringLiteral("正文") << false;
    QTest::newRow("label and blank") << QStringLiteral("正文 ") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("second word not a heading") << QStringLiteral("正文 序章") << false;
    // Just one label is allowed: after 上卷 the rest starts with 正文, not with 第.
    QTest::newRow("two labels") << QStringLiteral("上卷 正文 第一章") << false;
    // Prose and the near misses of the chapter test.
    QTest::newRow("prose") << QStringLiteral("　　他第一次来到这里，心里很是高兴。") << false;
    QTest::newRow("prose with a blank")
        << QStringLiteral("他说 这是第一次，也是最后一次。") << false;
    QTest::newRow("prose mentioning a chapter")
        << QStringLiteral("　　他翻开书，从第三章读起，一直读到天亮。") << false;
    QTest::newRow("label then 第三者") << QStringLiteral("正文 第三者") << false;
    QTest::newRow("label then 第一次") << QStringLiteral("正文 第一次") << false;
    QTest::newRow("label then 第十") << QStringLiteral("正文 第十") << false;
    QTest::newRow("label then 第两章") << QStringLiteral("正文 第两章 名") << false;
    QTest::newRow("label then 第一〇章") << QStringLiteral("正文 第一〇章 名") << false;
    QTest::newRow("label then 第萬章") << QStringLiteral("正文 第萬章 名") << false;
    QTest::newRow("label then the unit word at 12")
        << QStringLiteral("正文 第12345678901章") << false;
    // Fails twice over: the first word is 第 itself, and with the blanks counted 章 stands at
    // position 12.
    QTest::newRow("spaced numerals") << QStringLiteral("第 一 二 三 四 五 章") << false;
    QTest::newRow("bracketed") << QStringLiteral("正文 （第一章）") << false;
    QTest::newRow("Chapter 1") << QStringLiteral("Chapter 1") << false;
    QTest::newRow("separator line") << QStringLiteral("＊＊＊ ＊＊＊") << false;
}

void TestHeadingRules::isLabelledTocItem()
{
    QFETCH(QString, line);
    QFETCH(bool, heading);
    QCOMPARE(is_labelled_toc_item(line), heading);
    // The Labels rule must equal the union of both functions. The line is trimmed first because
    // is_toc_item refuses leading white space while the labelled test accepts it. For 第一章 风起 the
    // column is false, yet is_toc_item holds, so Labels must hold too.
    QCOMPARE(is_heading(line.trimmed(), HeadingRule::Labels),
             heading || is_toc_item(line.trimmed()));
}

QTEST_GUILESS_MAIN(TestHeadingRules)
#include "tst_headingrules.moc"
