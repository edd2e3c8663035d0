// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "core/script/chineseconverter.h"
#include "core/settings/readerconfig.h"

#include <atomic>
#include <thread>

namespace
{
QString str(const char16_t *text)
{
    return QString::fromUtf16(text);
}
} // namespace

class TestChineseConverter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void phrases_data();
    void phrases();
    void linesKept();
    void settingValues_data();
    void settingValues();
    void searchForms();
    void convertAheadReadsAsConvert_data();
    void convertAheadReadsAsConvert();
    void convertAheadGivesUp();
    void convertedTextsCounted();
};

void TestChineseConverter::initTestCase()
{
    // A build dependency: without it the reader shows books as written only.
    QVERIFY(ChineseConverter::isAvailable(TextScript::Simplified));
    QVERIFY(ChineseConverter::isAvailable(TextScript::Traditional));
}

// The same simplified character becomes different traditional ones by the phrase it is in.
void TestChineseConverter::phrases_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("script");
    QTest::addColumn<QString>("shown");
    const int t = TextScript::Traditional;
    const int s = TextScript::Simplified;
    QTest::newRow("头发") << str(u"头发") << t << str(u"頭髮");
    QTest::newRow("发展") << str(u"发展") << t << str(u"發展");
    QTest::newRow("理发 and 出发") << str(u"他去理发后出发了") << t << str(u"他去理髮後出發了");
    QTest::newRow("干净 and 干部") << str(u"干净的干部") << t << str(u"乾淨的幹部");
    QTest::newRow("Taiwan phrase") << str(u"软件") << t << str(u"軟體");
    QTest::newRow("Latin and digits kept") << str(u"Hulan 河 1940") << t << str(u"Hulan 河 1940");
    QTest::newRow("頭髮 to simplified") << str(u"頭髮與發展") << s << str(u"头发与发展");
    QTest::newRow("simplified unchanged") << str(u"头发") << s << str(u"头发");
    QTest::newRow("as written") << str(u"頭髮和头发") << int(TextScript::AsWritten)
                                << str(u"頭髮和头发");
    QTest::newRow("empty") << QString() << t << QString();
}

void TestChineseConverter::phrases()
{
    QFETCH(QString, text);
    QFETCH(int, script);
    QFETCH(QString, shown);
    QCOMPARE(ChineseConverter::convert(text, TextScript::Script(script)), shown);
}

// The page view maps places line by line: conversion never moves a line break.
void TestChineseConverter::linesKept()
{
    const QString text = str(u"第一章\r\n\u3000\u3000头发很长。\n\n发展\n");
    const QString shown = ChineseConverter::convert(text, TextScript::Traditional);
    QCOMPARE(shown, str(u"第一章\r\n\u3000\u3000頭髮很長。\n\n發展\n"));
}

void TestChineseConverter::settingValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("script");
    QTest::addColumn<bool>("roundTrip");
    QTest::newRow("as written") << ConfigKeys::ScriptAsWritten << int(TextScript::AsWritten)
                                << true;
    QTest::newRow("simplified") << ConfigKeys::ScriptSimplified << int(TextScript::Simplified)
                                << true;
    QTest::newRow("traditional") << ConfigKeys::ScriptTraditional << int(TextScript::Traditional)
                                 << true;
    QTest::newRow("default") << ConfigKeys::DefaultChineseScript << int(TextScript::AsWritten)
                             << true;
    QTest::newRow("other case") << QStringLiteral("traditional") << int(TextScript::AsWritten)
                                << false;
    QTest::newRow("empty") << QString() << int(TextScript::AsWritten) << false;
}

void TestChineseConverter::settingValues()
{
    QFETCH(QString, value);
    QFETCH(int, script);
    QFETCH(bool, roundTrip);
    QCOMPARE(int(TextScript::fromSetting(value)), script);
    if (roundTrip)
        QCOMPARE(TextScript::settingValue(TextScript::Script(script)), value);
}

void TestChineseConverter::searchForms()
{
    QCOMPARE(ChineseConverter::searchForms(str(u"头发")),
             (QStringList{str(u"头发"), str(u"頭髮")}));
    QCOMPARE(ChineseConverter::searchForms(str(u"頭髮")),
             (QStringList{str(u"頭髮"), str(u"头发")}));
    // Taiwan phrases and plain traditional both.
    QCOMPARE(ChineseConverter::searchForms(str(u"软件")),
             (QStringList{str(u"软件"), str(u"軟體"), str(u"軟件")}));
    QCOMPARE(ChineseConverter::searchForms(QStringLiteral("Hulan")), QStringList{"Hulan"});
}

// Converted ahead a few lines at a time, a text reads as converted at once: lines of every length
// against the pieces (one longer than a piece, phrases at the ends of lines), line ends of both
// kinds, with or without a last line feed.
void TestChineseConverter::convertAheadReadsAsConvert_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("script");
    QString lines;
    for (int i = 0; i < 400; ++i) {
        lines += str(u"头发");
        lines += QString(i % 97, QChar(0x53d1)); // 发 runs of many lengths
        lines += str(u"理发后出发，软件") + (i % 3 ? QStringLiteral("\n") : QStringLiteral("\r\n"));
    }
    QString longLine;
    for (int i = 0; i < 800; ++i)
        longLine += str(u"干净的干部");
    const int t = TextScript::Traditional;
    QTest::newRow("many lines") << lines << t;
    QTest::newRow("no last line feed") << lines + str(u"头发") << t;
    QTest::newRow("one line longer than a piece") << longLine << t;
    QTest::newRow("long line among short ones")
        << lines + longLine + QStringLiteral("\n") + lines << t;
    QTest::newRow("to simplified")
        << ChineseConverter::convert(lines, TextScript::Traditional) << int(TextScript::Simplified);
    QTest::newRow("only line feeds") << QStringLiteral("\n\n\n") << t;
    QTest::newRow("empty") << QString() << t;
    QTest::newRow("as written") << lines << int(TextScript::AsWritten);
}

void TestChineseConverter::convertAheadReadsAsConvert()
{
    QFETCH(QString, text);
    QFETCH(int, script);
    const QString expected = ChineseConverter::convert(text, TextScript::Script(script));
    std::atomic_bool cancelled{false};
    QString shown = QStringLiteral("untouched");
    QVERIFY(ChineseConverter::convertAhead(text, TextScript::Script(script), &shown, cancelled));
    QCOMPARE(shown.size(), expected.size());
    QCOMPARE(shown, expected);
}

// A conversion no longer wanted stops: before it starts, or between two pieces when the flag is
// set while it runs; the result is left alone and nothing is counted as converted.
void TestChineseConverter::convertAheadGivesUp()
{
    QString text;
    // Seconds of work when nothing stops it.
    for (int i = 0; i < 40000; ++i)
        text += str(u"第%1行：她的头发很长，城市在发展。\n").arg(i);
    const quint64 before = ChineseConverter::convertedTexts();
    std::atomic_bool cancelled{true};
    QString shown = QStringLiteral("untouched");
    QVERIFY(!ChineseConverter::convertAhead(text, TextScript::Traditional, &shown, cancelled));
    QCOMPARE(shown, QStringLiteral("untouched"));

    cancelled = false;
    bool done = true;
    std::atomic_bool entered{false};
    std::thread ahead([&] {
        entered = true;
        done = ChineseConverter::convertAhead(text, TextScript::Traditional, &shown, cancelled);
    });
    // Set most likely between two pieces: once the thread is in, a conversion here waits for the
    // piece under way (it goes before the next one).
    QTRY_VERIFY(entered.load());
    ChineseConverter::convert(str(u"头发"), TextScript::Traditional);
    cancelled = true;
    ahead.join();
    QVERIFY(!done);
    QCOMPARE(shown, QStringLiteral("untouched"));
    QCOMPARE(ChineseConverter::convertedTexts() - before, quint64(1));
}

void TestChineseConverter::convertedTextsCounted()
{
    const quint64 before = ChineseConverter::convertedTexts();
    ChineseConverter::convert(str(u"头发"), TextScript::Traditional);
    QCOMPARE(ChineseConverter::convertedTexts() - before, quint64(1));
    // Nothing to convert is no conversion.
    ChineseConverter::convert(QString(), TextScript::Traditional);
    ChineseConverter::convert(str(u"头发"), TextScript::AsWritten);
    QCOMPARE(ChineseConverter::convertedTexts() - before, quint64(1));
    std::atomic_bool cancelled{false};
    QString shown;
    QVERIFY(ChineseConverter::convertAhead(str(u"头发\n发展"), TextScript::Traditional, &shown,
                                           cancelled));
    QCOMPARE(ChineseConverter::convertedTexts() - before, quint64(2));
}

QTEST_APPLESS_MAIN(TestChineseConverter)
#include "tst_chineseconverter.moc"
