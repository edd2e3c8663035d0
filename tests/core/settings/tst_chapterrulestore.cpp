// SPDX-License-Identifier: GPL-3.0-or-later
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "core/chapters/headingchoice.h"
#include "core/settings/chapterrulestore.h"
#include "core/settings/readerconfig.h"

#include <memory>

// The user's chapter rules in the settings file and in JSON files.
class TestChapterRuleStore : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase(), init() and cleanup() by name: the first once before the cases,
    // the other two around each case and each data row.
    void initTestCase();
    void init();
    void cleanup();

    void builtInsFirst();
    void storeAndReadBack();
    void badListRefusedWhole();
    void jsonRoundTrip();
    void importAdds();
    void importRefused_data();
    void importRefused();
    void importedSharedRule();
    void builtInSwitches();
    void chapterLimit();
    void corrections();
    void bookChoice_data();
    void bookChoice();
    void damagedStoredRules();

private:
    static ChapterRule rule(const QString &name, const QString &pattern, bool enabled = true);
    QByteArray storedValue() const;
    // The directory deletes itself from disk when the pointer is reset or given a new one, so no
    // settings file outlives its case.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestChapterRuleStore::initTestCase()
{
    // Both names go into the path of the settings file. They are set before the first
    // ReaderConfig::Instance() call, because that object copies them once and keeps them.
    QCoreApplication::setOrganizationName(QStringLiteral("quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-bramoli"));
}

void TestChapterRuleStore::init()
{
    // The assignment also destroys a directory still held. jsonRoundTrip() relies on this when it
    // calls init() in the middle of a case to get an empty profile.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Qt applies the path to QSettings objects made from here on, so it has to be set before a
    // case reads or stores anything.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir->path());
}

void TestChapterRuleStore::cleanup()
{
    m_dir.reset();
}

// Builds a rule with its key left unset, as a newly typed one would be, so that the store has to
// give it one. The example is made from the name: "卷" gives "卷 1".
ChapterRule TestChapterRuleStore::rule(const QString &name, const QString &pattern, bool enabled)
{
    ChapterRule r;
    r.name = name;
    r.pattern = pattern;
    r.example = name + QStringLiteral(" 1");
    r.enabled = enabled;
    return r;
}

// Fetches the stored text past the store's own parsing. Comparing it before and after a refused
// call shows that nothing was rewritten, even where the text is not valid JSON.
QByteArray TestChapterRuleStore::storedValue() const
{
    return ReaderConfig::Instance()
        ->value(ChapterRuleKeys::Group, ChapterRuleKeys::UserRules)
        .toString()
        .toUtf8();
}

// With nothing stored the list is just the built-in rules, all switched on and led by the standard
// one.
void TestChapterRuleStore::builtInsFirst()
{
    const ChapterRuleStore store;
    const QList<ChapterRule> rules = store.rules();
    QCOMPARE(rules.size(), ChapterRule::builtIns().size());
    QCOMPARE(rules.first().key, ChapterRule::StandardKey);
    QCOMPARE(store.enabledRules().size(), rules.size());
    QVERIFY(store.userRules().isEmpty());
}

void TestChapterRuleStore::storeAndReadBack()
{
    // The setters are called on a const store: the rules live in the settings, not in this object,
    // so one store can be used across a change of profile.
    const ChapterRuleStore store;
    QString reason;
    QVERIFY2(store.setUserRules({rule(QStringLiteral("卷"), QStringLiteral("^卷\\d+")),
                                 rule(QStringLiteral("Part"), QStringLiteral("^Part \\d+"), false)},
                                &reason),
             qPrintable(reason));
    const QList<ChapterRule> mine = store.userRules();
    QCOMPARE(mine.size(), 2);
    QCOMPARE(mine.at(0).name, QStringLiteral("卷"));
    QCOMPARE(mine.at(0).pattern, QStringLiteral("^卷\\d+"));
    QCOMPARE(mine.at(0).example, QStringLiteral("卷 1"));
    QVERIFY(mine.at(0).enabled);
    QVERIFY(!mine.at(1).enabled);
    // rule() set no key, so both keys here were handed out on storing, and they must differ from
    // each other.
    QVERIFY(ChapterRule::userId(mine.at(0).key) >= 0);
    QVERIFY(mine.at(0).key != mine.at(1).key);
    // After the built-ins; only the enabled ones take part in choosing.
    const QList<ChapterRule> all = store.rules();
    QCOMPARE(all.size(), ChapterRule::builtIns().size() + 2);
    // Positions count from zero, so index builtIns().size() is the first place after the
    // built-ins.
    QCOMPARE(all.at(ChapterRule::builtIns().size()).key, mine.at(0).key);
    // Two rules were stored and "Part" is disabled, which leaves one more than the built-ins.
    QCOMPARE(store.enabledRules().size(), ChapterRule::builtIns().size() + 1);
    bool found = false;
    // Looking up by key also finds a disabled rule. The lookups below show that a name works as
    // well, and that an unknown text is reported through found.
    QCOMPARE(store.rule(mine.at(1).key, &found).name, QStringLiteral("Part"));
    QVERIFY(found);
    QCOMPARE(store.rule(QStringLiteral("卷"), &found).key, mine.at(0).key);
    QVERIFY(found);
    store.rule(QStringLiteral("none"), &found);
    QVERIFY(!found);

    // Reordered and renamed, a rule keeps its key: the books that chose it keep it.
    ChapterRule renamed = mine.at(0);
    renamed.name = QStringLiteral("卷号");
    QVERIFY(store.setUserRules({mine.at(1), renamed}));
    QCOMPARE(store.userRules().at(1).key, mine.at(0).key);
    QCOMPARE(store.userRules().at(1).name, QStringLiteral("卷号"));
    QCOMPARE(store.userRules().at(0).key, mine.at(1).key);
}

void TestChapterRuleStore::badListRefusedWhole()
{
    const ChapterRuleStore store;
    QVERIFY(store.setUserRules({rule(QStringLiteral("good"), QStringLiteral("^卷\\d+"))}));
    // Taken after a good list was stored, so that "unchanged" below means the good list is still
    // there and not merely that nothing was ever written.
    const QByteArray before = storedValue();
    QString reason;
    // The sound rule comes first: if rules were stored as they were checked, "fine" would already
    // have replaced "good" when "broken" fails. The reason must name the rule at fault.
    QVERIFY(!store.setUserRules({rule(QStringLiteral("fine"), QStringLiteral("^x")),
                                 rule(QStringLiteral("broken"), QStringLiteral("第("))},
                                &reason));
    QVERIFY2(reason.contains(QStringLiteral("broken")) &&
                 reason.contains(QStringLiteral("compile")),
             qPrintable(reason));
    // This expression compiles, so it gets past the check above. It is refused because it matches
    // an empty line, which would make every blank line a heading.
    QVERIFY(
        !store.setUserRules({rule(QStringLiteral("blank"), QStringLiteral("^\\s*$"))}, &reason));
    QVERIFY2(reason.contains(QStringLiteral("empty line")), qPrintable(reason));
    QVERIFY(!store.setUserRules({rule(QString(), QStringLiteral("^x"))}, &reason));
    QVERIFY2(reason.contains(QStringLiteral("no name")), qPrintable(reason));
    QCOMPARE(storedValue(), before);
}

void TestChapterRuleStore::jsonRoundTrip()
{
    const ChapterRuleStore store;
    // The quotes in the name and the backslashes in the patterns both need escaping in JSON, so a
    // slip in writing or reading them shows up here.
    QVERIFY(store.setUserRules(
        {rule(QStringLiteral("卷"), QStringLiteral("^卷\\d+")),
         rule(QStringLiteral("Part \"quoted\""), QStringLiteral("^Part\\s\\d+"), false)}));
    const QByteArray json = store.exportJson();
    // The layout the mobile readers use: exactly these fields.
    const QJsonArray array = QJsonDocument::fromJson(json).array();
    QCOMPARE(array.size(), 2);
    // QJsonObject lists its keys in alphabetical order, so the expected list is written that way.
    // The rule's own key is not among the fields.
    QCOMPARE(array.at(0).toObject().keys(),
             (QStringList{"enable", "example", "name", "rule", "serialNumber"}));
    QCOMPARE(array.at(1).toObject().value(QStringLiteral("enable")).toBool(), false);
    QCOMPARE(array.at(0).toObject().value(QStringLiteral("rule")).toString(),
             QStringLiteral("^卷\\d+"));

    QList<ChapterRule> read;
    QString reason;
    QVERIFY(ChapterRuleStore::parseJson(json, &read, &reason));
    QCOMPARE(read.size(), 2);
    QCOMPARE(read.at(1).name, QStringLiteral("Part \"quoted\""));
    QCOMPARE(read.at(1).pattern, QStringLiteral("^Part\\s\\d+"));
    QVERIFY(!read.at(1).enabled);

    // Into a fresh profile, and out again the same.
    init();
    int added = 0;
    // The same store object now works on the empty profile made by init(), so both rules count as
    // new.
    QVERIFY2(store.importJson(json, &reason, &added), qPrintable(reason));
    QCOMPARE(added, 2);
    // Equal bytes cover the order, the serial numbers and the enabled flags as well as the texts.
    QCOMPARE(store.exportJson(), json);
}

void TestChapterRuleStore::importAdds()
{
    const ChapterRuleStore store;
    QVERIFY(store.setUserRules({rule(QStringLiteral("mine"), QStringLiteral("^卷\\d+"))}));
    // Kept from before the import, to show that adding rules leaves the key of an existing one
    // alone.
    const QString mineKey = store.userRules().first().key;
    // In a raw string the two backslashes reach the JSON text as they are, and JSON reads them as
    // one, giving the same pattern as "mine". Serial 5 is listed before serial 1 on purpose.
    const QByteArray json = R"([{"name":"mine","rule":"^卷\\d+"},
        {"name":"theirs","rule":"^Part \\d+","serialNumber":5,"enable":false,"id":77},
        {"name":"first","rule":"^Book \\d+","serialNumber":1}])";
    int added = 0;
    QString reason;
    QVERIFY2(store.importJson(json, &reason, &added), qPrintable(reason));
    QCOMPARE(added, 2); // the same rule is not added twice
    const QList<ChapterRule> mine = store.userRules();
    QCOMPARE(mine.size(), 3);
    QCOMPARE(mine.at(0).key, mineKey);
    QCOMPARE(mine.at(1).name, QStringLiteral("first")); // the file's own order
    QCOMPARE(mine.at(2).name, QStringLiteral("theirs"));
    QVERIFY(!mine.at(2).enabled);
    // The id in the file is not taken over as the key, since it could clash with a rule the user
    // already has.
    QVERIFY(mine.at(2).key != ChapterRule::userKey(77));
}

// Each row pairs a refused file with a fragment of the expected reason, so the full wording can
// change without breaking the test.
void TestChapterRuleStore::importRefused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not JSON") << QByteArray("[{\"name\": ") << QStringLiteral("not valid JSON");
    // Items are counted from one in the message: the first element, the number 1, is "Item 1".
    QTest::newRow("not a rule") << QByteArray("[1, 2]") << QStringLiteral("Item 1");
    QTest::newRow("no name") << QByteArray(R"([{"rule":"^x"}])") << QStringLiteral("no name");
    QTest::newRow("no expression")
        << QByteArray(R"([{"name":"x"}])") << QStringLiteral("no expression");
    // The first rule is good, so this row also shows that one bad rule refuses the whole file.
    QTest::newRow("does not compile")
        << QByteArray(R"([{"name":"ok","rule":"^x"},{"name":"bad","rule":"(x"}])")
        << QStringLiteral("compile");
    QTest::newRow("matches the empty line")
        << QByteArray(R"([{"name":"any","rule":".*"}])") << QStringLiteral("empty line");
}

void TestChapterRuleStore::importRefused()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);
    const ChapterRuleStore store;
    QVERIFY(store.setUserRules({rule(QStringLiteral("kept"), QStringLiteral("^卷\\d+"))}));
    const QByteArray before = storedValue();
    QString why;
    // Starts at -1 so that the 0 checked below must have been written by importJson(), which sets
    // the count on a refusal too.
    int added = -1;
    QVERIFY(!store.importJson(json, &why, &added));
    QVERIFY2(why.contains(reason), qPrintable(why));
    QCOMPARE(added, 0);
    QCOMPARE(storedValue(), before);
    QCOMPARE(store.userRules().size(), 1);
}

// A rule as the mobile readers share one: an object on its own, with their look-behind.
void TestChapterRuleStore::importedSharedRule()
{
    // The raw string has its own delimiter because the text contains a closing bracket followed by
    // a quote, which would end a plain one. The outer value is an object and not an array, and is
    // taken as a list of one.
    const QByteArray json =
        R"json({"id":-1,"enable":true,"name":"目录(去空白)","rule":"(?<=[　\\s])(?:序章|楔子|正文(?!完|结)|终章|后记|尾声|番外|第\\s{0,4}[\\d〇零一二两三四五六七八九十百千万壹贰叁肆伍陆柒捌玖拾佰仟]+?\\s{0,4}(?:章|节(?!课)|卷|集(?![合和]))).{0,30}$","example":"第一章 假装第一章前面有空白但我不要","serialNumber":0})json";
    const ChapterRuleStore store;
    QString reason;
    QVERIFY2(store.importJson(json, &reason), qPrintable(reason));
    QCOMPARE(store.userRules().size(), 1);
    QCOMPARE(store.userRules().first().name, QStringLiteral("目录(去空白)"));
}

void TestChapterRuleStore::builtInSwitches()
{
    const ChapterRuleStore store;
    // Turning a built-in off and on again must restore the full set. The standard rule refuses to
    // be turned off, and a user key is refused because user rules carry their own enabled flag.
    QVERIFY(store.setBuiltInEnabled(ChapterRule::BracketsKey, false));
    QVERIFY(!store.setBuiltInEnabled(ChapterRule::StandardKey, false));
    QVERIFY(!store.setBuiltInEnabled(QStringLiteral("user:1"), false));
    QStringList enabled;
    for (const ChapterRule &r : store.enabledRules())
        enabled.append(r.key);
    QVERIFY(!enabled.contains(ChapterRule::BracketsKey));
    QVERIFY(enabled.contains(ChapterRule::StandardKey));
    QVERIFY(store.setBuiltInEnabled(ChapterRule::BracketsKey, true));
    QCOMPARE(store.enabledRules().size(), ChapterRule::builtIns().size());
}

void TestChapterRuleStore::chapterLimit()
{
    const ChapterRuleStore store;
    // 50000 is the default for a missing value. Zero is a value of its own and must not fall back
    // to it, while text that is no number, such as "lots", does.
    QCOMPARE(store.chapterLimit(), 50000);
    store.setChapterLimit(20000);
    QCOMPARE(store.chapterLimit(), 20000);
    store.setChapterLimit(0);
    QCOMPARE(store.chapterLimit(), 0);
    ReaderConfig::Instance()->setValue(ChapterRuleKeys::Group, ChapterRuleKeys::ChapterLimit,
                                       QStringLiteral("lots"));
    QCOMPARE(store.chapterLimit(), 50000);
}

void TestChapterRuleStore::corrections()
{
    const ChapterRuleStore store;
    HeadingCorrections c;
    c.makeHeading(120);
    c.makeNotHeading(7);
    store.setCorrections(QStringLiteral("青山"), c);
    QCOMPARE(store.corrections(QStringLiteral("青山")).headings, QList<qint64>{120});
    QCOMPARE(store.corrections(QStringLiteral("青山")).notHeadings, QList<qint64>{7});
    QVERIFY(store.corrections(QStringLiteral("别的书")).isEmpty());
    // Storing empty corrections removes the book's key, so a book whose corrections were all
    // undone leaves no entry behind.
    store.setCorrections(QStringLiteral("青山"), HeadingCorrections());
    QVERIFY(!ReaderConfig::Instance()
                 ->childKeys(ChapterRuleKeys::CorrectionsGroup)
                 .contains(QStringLiteral("青山")));
}

// The stored form is the rule key, optionally followed by ";" and the limit. Without a limit it is
// the bare key, as older entries have it. The colon in "user:3;20000" belongs to the key.
void TestChapterRuleStore::bookChoice_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("limit");
    QTest::newRow("standard as before")
        << QStringLiteral("standard") << QStringLiteral("standard") << 0;
    QTest::newRow("labels as before") << QStringLiteral("labels") << QStringLiteral("labels") << 0;
    QTest::newRow("cut") << QStringLiteral("numerals;50000") << QStringLiteral("numerals") << 50000;
    QTest::newRow("user rule") << QStringLiteral("user:3;20000") << QStringLiteral("user:3")
                               << 20000;
    // A limit that is no number is read as 0, but the rule before it is still used.
    QTest::newRow("bad limit") << QStringLiteral("english;x") << QStringLiteral("english") << 0;
}

void TestChapterRuleStore::bookChoice()
{
    QFETCH(QString, value);
    QFETCH(QString, key);
    QFETCH(int, limit);
    const HeadingChoice choice = HeadingChoice::parse(value);
    QCOMPARE(choice.ruleKey, key);
    QCOMPARE(choice.chapterLimit, limit);
    // Writing back must give the same text, except for "english;x": its limit was read as 0, so
    // the "x" cannot come back.
    if (limit > 0 || !value.contains(QLatin1Char(';')))
        QCOMPARE(choice.value(), value);
}

// A stored list that cannot be read lists no rules, and an import does not write over it.
void TestChapterRuleStore::damagedStoredRules()
{
    // Written straight to the settings, because setUserRules() would not store such text.
    ReaderConfig::Instance()->setValue(ChapterRuleKeys::Group, ChapterRuleKeys::UserRules,
                                       QStringLiteral("[{\"name\": broken"));
    const ChapterRuleStore store;
    QVERIFY(store.userRules().isEmpty());
    QString reason;
    // The imported rule itself is fine. The refusal comes from the stored list, which could not be
    // merged and would be lost if written over.
    QVERIFY(!store.importJson(R"([{"name":"x","rule":"^x"}])", &reason));
    QVERIFY2(reason.contains(QStringLiteral("cannot be read")), qPrintable(reason));
    QCOMPARE(storedValue(), QByteArray("[{\"name\": broken"));
}

// Runs the cases with a QCoreApplication and so needs no display. The .moc include below is
// required because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestChapterRuleStore)
#include "tst_chapterrulestore.moc"
