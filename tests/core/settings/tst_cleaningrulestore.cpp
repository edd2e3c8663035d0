// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

#include "core/cleaning/cleaningrulesjson.h"
#include "core/settings/cleaningrulestore.h"
#include "core/settings/typesettingkeys.h"

// Exercises the stored cleaning rules through one store that all cases share, and checks refusals
// by comparing the settings file byte for byte. The store is connected to the ReaderConfig
// singleton in initTestCase(), once the application names are set. init() then removes the rules
// group before each case, so each starts with no stored rules while other groups stay as they are.
// JSON for the imports is mostly made with CleaningRulesJson, so writing, reading and merging are
// covered together.
class TestCleaningRuleStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void examplesUntilRulesAreStored();
    void rulesRoundTrip();
    void badRuleRefusedNothingStored();
    void importAppendsOnceAndReplaces();
    void refusedImportChangesNothing_data();
    void refusedImportChangesNothing();
    void unreadableStoredRulesAreKept();
    void keysOfTheirOwn();

private:
    QByteArray fileBytes() const;
    // Must match the names set in initTestCase(): organization as the folder, application as the
    // file name.
    QString settingsFile() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) +
               QStringLiteral("/quorvel/quorvel-bramoli.conf");
    }
    // Starts without a configuration because the test object is built before initTestCase() sets
    // the names that ReaderConfig copies.
    CleaningRuleStore m_store{nullptr};
};

namespace
{

// The name repeats the pattern, so an error message that cites the rule by either one can be
// searched for the pattern.
CleaningRule rule(const QString &pattern, const QString &replacement = QString())
{
    CleaningRule r;
    r.name = pattern;
    r.pattern = pattern;
    r.replacement = replacement;
    return r;
}

} // namespace

void TestCleaningRuleStore::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-bramoli"));
    m_store = CleaningRuleStore(ReaderConfig::Instance());
}

void TestCleaningRuleStore::init()
{
    ReaderConfig::Instance()->removeGroup(CleaningKeys::Group);
}

// A file that cannot be opened gives empty bytes. Cases that compare two readings therefore first
// check that the earlier one contains "Cleaning", or two failed readings would count as equal.
QByteArray TestCleaningRuleStore::fileBytes() const
{
    QFile file(settingsFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestCleaningRuleStore::examplesUntilRulesAreStored()
{
    // Until a list is stored, rules() hands out the shipped examples, all switched off, so that no
    // text is changed before the user agrees to it.
    QVERIFY(!m_store.hasStoredRules());
    const QVector<CleaningRule> rules = m_store.rules();
    QCOMPARE(rules.size(), CleaningRule::shippedExamples().size());
    for (const CleaningRule &r : rules)
        QVERIFY(!r.isEnabled);
    // Reading writes nothing.
    QVERIFY(!m_store.hasStoredRules());
}

void TestCleaningRuleStore::rulesRoundTrip()
{
    CleaningRule a = rule(QStringLiteral("甲"), QStringLiteral("乙"));
    a.books = QStringList{QStringLiteral("青山")};
    a.scope = CleaningRule::Scope::Both;
    CleaningRule b = rule(QStringLiteral("^\\s+$"));
    b.isRegex = true;
    b.isEnabled = false;
    b.order = -7; // stored in the order given, numbered again
    QVERIFY(m_store.setRules({a, b}));
    QVERIFY(m_store.hasStoredRules());
    const QVector<CleaningRule> read = m_store.rules();
    QCOMPARE(read.size(), 2);
    // The expected order is the position in the list: a gets 0, and b gets 1 in place of the -7 it
    // was given.
    a.order = 0;
    b.order = 1;
    QVERIFY(read.at(0) == a);
    QVERIFY(read.at(1) == b);
    // An empty list is a list: no examples come back.
    QVERIFY(m_store.setRules({}));
    QVERIFY(m_store.rules().isEmpty());
}

void TestCleaningRuleStore::badRuleRefusedNothingStored()
{
    QVERIFY(m_store.setRules({rule(QStringLiteral("甲"))}));
    const QByteArray before = fileBytes();
    QVERIFY(before.contains("Cleaning"));
    CleaningRule bad = rule(QStringLiteral("(甲"));
    // As an expression the pattern has an unclosed group and cannot compile. The good rule before
    // it in the list must not be stored either.
    bad.isRegex = true;
    QString error;
    QVERIFY(!m_store.setRules({rule(QStringLiteral("乙")), bad}, &error));
    QVERIFY2(error.contains(QStringLiteral("(甲")), qPrintable(error));
    QCOMPARE(fileBytes(), before);
}

// Appending 甲 and 乙 to a stored 甲 adds one and makes two; the same file again adds none. Replacing
// with 丙 leaves one rule.
void TestCleaningRuleStore::importAppendsOnceAndReplaces()
{
    QVERIFY(m_store.setRules({rule(QStringLiteral("甲"))}));
    const QByteArray json =
        CleaningRulesJson::write({rule(QStringLiteral("甲")), rule(QStringLiteral("乙"))});
    QString error;
    int added = -1;
    QVERIFY(m_store.importJson(json, CleaningRuleStore::Import::Append, &error, &added));
    QCOMPARE(added, 1);
    QCOMPARE(m_store.rules().size(), 2);
    QVERIFY(m_store.importJson(json, CleaningRuleStore::Import::Append, &error, &added));
    QCOMPARE(added, 0);
    QCOMPARE(m_store.rules().size(), 2);
    QVERIFY(m_store.importJson(CleaningRulesJson::write({rule(QStringLiteral("丙"))}),
                               CleaningRuleStore::Import::Replace, &error, &added));
    QCOMPARE(m_store.rules().size(), 1);
    QCOMPARE(m_store.rules().first().pattern, QStringLiteral("丙"));
    // What is exported is what is imported.
    QVector<CleaningRule> exported;
    // Read back with the plain JSON reader, so the comparison does not depend on the import's
    // merging.
    QVERIFY(CleaningRulesJson::read(m_store.exportJson(), &exported, &error));
    QVERIFY(exported == m_store.rules());
}

void TestCleaningRuleStore::refusedImportChangesNothing_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("not JSON") << QByteArray("[{");
    QTest::newRow("one bad pattern among good ones")
        << QByteArray("[{\"pattern\": \"乙\"}, {\"pattern\": \"(\", \"isRegex\": true}]");
}

void TestCleaningRuleStore::refusedImportChangesNothing()
{
    QFETCH(QByteArray, json);
    QVERIFY(m_store.setRules({rule(QStringLiteral("甲"))}));
    const QByteArray before = fileBytes();
    QVERIFY(before.contains("Cleaning"));
    // Replace matters most here: the file has to be checked in full before the old rules are
    // dropped.
    for (auto mode : {CleaningRuleStore::Import::Append, CleaningRuleStore::Import::Replace}) {
        QString error;
        QVERIFY(!m_store.importJson(json, mode, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(fileBytes(), before);
    }
}

void TestCleaningRuleStore::unreadableStoredRulesAreKept()
{
    ReaderConfig::Instance()->setValue(CleaningKeys::Group, CleaningKeys::Rules,
                                       QStringLiteral("[{\"pattern\": "));
    QString error;
    // An empty result alone could be a list the user emptied; the error text tells the two apart.
    QVERIFY(m_store.rules(&error).isEmpty());
    QVERIFY(!error.isEmpty());
    const QByteArray before = fileBytes();
    // Adding to rules that cannot be read would lose them.
    QVERIFY(!m_store.importJson(CleaningRulesJson::write({rule(QStringLiteral("乙"))}),
                                CleaningRuleStore::Import::Append, &error));
    QCOMPARE(fileBytes(), before);
}

void TestCleaningRuleStore::keysOfTheirOwn()
{
    // New keys never share "Reading" with the books' page keys.
    QVERIFY(CleaningKeys::Group != ConfigKeys::ReadingGroup);
    QVERIFY(TypesettingKeys::Group != ConfigKeys::ReadingGroup);
    for (const QString &key : {TypesettingKeys::ColumnWidth, TypesettingKeys::ParagraphIndent,
                               TypesettingKeys::BlankLines, TypesettingKeys::JoinWrappedLines})
        QVERIFY(!key.isEmpty());
    // The defaults shared with the older keys must agree, or a reader who never set a spacing
    // would get different layouts depending on which constant is used.
    QCOMPARE(TypesettingKeys::DefaultLetterSpace, ConfigKeys::DefaultCharacterSpace);
    QCOMPARE(TypesettingKeys::DefaultParagraphSpace, ConfigKeys::DefaultParagraphSpace);
}

QTEST_GUILESS_MAIN(TestCleaningRuleStore)
#include "tst_cleaningrulestore.moc"
