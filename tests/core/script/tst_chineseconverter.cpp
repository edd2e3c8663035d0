// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "core/script/chineseconverter.h"
#include "core/settings/readerconfig.h"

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

QTEST_APPLESS_MAIN(TestChineseConverter)
#include "tst_chineseconverter.moc"
