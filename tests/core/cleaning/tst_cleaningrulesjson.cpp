// SPDX-License-Identifier: GPL-3.0-or-later
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "core/cleaning/cleaningrulesjson.h"

// Checks that cleaning rules survive being written to JSON and read back, that fields left out of
// a file take defaults, and that one faulty entry makes the whole list refused. The tests share no
// state and reach the code through the static calls read and write, where read returns success and
// hands back rules and an error text through pointers. The refusal cases are table rows: QTest
// runs the checking slot once per row filled in by the matching _data slot.
class TestCleaningRulesJson : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void readsTheLayoutOfOtherReaders();
    void refusedWhole_data();
    void refusedWhole();
};

void TestCleaningRulesJson::roundTrip()
{
    QVector<CleaningRule> rules = CleaningRule::shippedExamples();
    CleaningRule own;
    own.name = QStringLiteral("求票");
    own.pattern = QStringLiteral("【求月票】");
    own.replacement = QStringLiteral("<b>\"引号\"</b>");
    own.scope = CleaningRule::Scope::Both;
    own.books = QStringList{QStringLiteral("青山"), QStringLiteral("旧事")};
    own.isEnabled = true;
    // The list is read back sorted by "order", so this number has to place the rule last for the
    // comparison by index and for array.last() below.
    own.order = rules.size();
    rules << own;
    QVector<CleaningRule> read;
    QString error;
    QVERIFY2(CleaningRulesJson::read(CleaningRulesJson::write(rules), &read, &error),
             qPrintable(error));
    QCOMPARE(read.size(), rules.size());
    for (int i = 0; i < rules.size(); ++i)
        QVERIFY2(read.at(i) == rules.at(i), qPrintable(rules.at(i).name));
    // Every book is what a rule is for unless it names some: no "books" then.
    const QJsonArray array = QJsonDocument::fromJson(CleaningRulesJson::write(rules)).array();
    // Holds only while the first shipped example names no books.
    QVERIFY(!array.first().toObject().contains(QStringLiteral("books")));
    QCOMPARE(array.last().toObject().value(QStringLiteral("books")).toArray().size(), 2);
    QCOMPARE(array.last().toObject().value(QStringLiteral("scope")).toString(),
             QStringLiteral("both"));
}

void TestCleaningRulesJson::readsTheLayoutOfOtherReaders()
{
    // Missing fields take their defaults; rules apply in "order", not in the file's order.
    const QByteArray json = R"([
        {"name": "二", "pattern": "乙", "order": 5, "isEnabled": false},
        {"name": "一", "pattern": "\\u3000+", "replacement": "", "isRegex": true,
         "scope": "TITLES", "order": 1}
    ])";
    QVector<CleaningRule> rules;
    QString error;
    QVERIFY2(CleaningRulesJson::read(json, &rules, &error), qPrintable(error));
    QCOMPARE(rules.size(), 2);
    QCOMPARE(rules.at(0).name, QStringLiteral("一"));
    QVERIFY(rules.at(0).isRegex);
    QVERIFY(rules.at(0).isEnabled);
    // The file says "TITLES" while write gives "both" in lower case, so the scope must be read
    // without regard to case.
    QCOMPARE(rules.at(0).scope, CleaningRule::Scope::Titles);
    QCOMPARE(rules.at(1).name, QStringLiteral("二"));
    QVERIFY(!rules.at(1).isEnabled);
    QVERIFY(!rules.at(1).isRegex);
    // This entry has no "scope", "isRegex" or "books": it becomes a plain rule for page text, in
    // force for every book.
    QCOMPARE(rules.at(1).scope, CleaningRule::Scope::PageText);
    QVERIFY(rules.at(1).books.isEmpty());
}

void TestCleaningRulesJson::refusedWhole_data()
{
    QTest::addColumn<QByteArray>("json");
    // A fragment the error text must contain, not the whole message, so wording around it may
    // change.
    QTest::addColumn<QString>("reason");

    QTest::newRow("not JSON") << QByteArray("[{\"pattern\": \"a\"") << "not valid JSON";
    QTest::newRow("empty file") << QByteArray() << "not valid JSON";
    QTest::newRow("an object, not a list") << QByteArray("{\"pattern\": \"a\"}") << "list of rules";
    // The first rule is sound, yet the list is refused; the message counts rules from 1.
    QTest::newRow("a rule that is a string")
        << QByteArray("[{\"pattern\": \"a\"}, \"b\"]") << "Rule 2";
    QTest::newRow("no pattern") << QByteArray("[{\"name\": \"a\"}]") << "\"pattern\"";
    QTest::newRow("empty pattern")
        << QByteArray("[{\"name\": \"a\", \"pattern\": \"\"}]") << "no pattern";
    QTest::newRow("pattern that does not compile")
        << QByteArray("[{\"pattern\": \"ok\"}, {\"name\": \"坏\", \"pattern\": \"(a\", "
                      "\"isRegex\": true}]")
        << "\"坏\" is not a valid regular expression";
    // "(a" would fail to compile as a regular expression. Blaming rule 2, whose pattern is a
    // number, shows that rule 1 got through as plain text.
    QTest::newRow("plain pattern is never compiled")
        << QByteArray("[{\"pattern\": \"(a\"}, {\"pattern\": 3}]") << "Rule 2";
    QTest::newRow("isRegex as text")
        << QByteArray("[{\"pattern\": \"a\", \"isRegex\": \"yes\"}]") << "\"isRegex\"";
    QTest::newRow("unknown scope")
        << QByteArray("[{\"pattern\": \"a\", \"scope\": \"all\"}]") << "\"scope\"";
    QTest::newRow("order not whole")
        << QByteArray("[{\"pattern\": \"a\", \"order\": 1.5}]") << "\"order\"";
    QTest::newRow("books not a list")
        << QByteArray("[{\"pattern\": \"a\", \"books\": \"青山\"}]") << "\"books\"";
}

void TestCleaningRulesJson::refusedWhole()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);
    CleaningRule kept;
    kept.pattern = QStringLiteral("kept");
    // Filled beforehand to show that a failed read leaves the caller's list as it was, neither
    // cleared nor partly overwritten.
    QVector<CleaningRule> rules{kept};
    QString error;
    QVERIFY(!CleaningRulesJson::read(json, &rules, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QCOMPARE(rules.size(), 1);
    QVERIFY(rules.first() == kept);
}

QTEST_APPLESS_MAIN(TestCleaningRulesJson)
#include "tst_cleaningrulesjson.moc"
