// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "core/cleaning/cleaningrulesjson.h"
#include "core/settings/cleaningrulestore.h"
#include "gui/dialogs/cleaningrulesdialog.h"
#include "gui/dialogs/modalseam.h"

namespace
{

// A page of three lines: a heading, a site's notice, and a sentence ending in （未完待续）. The tests
// rely on the line positions. The brackets are full-width, so they are ordinary characters in a
// regular expression as well.
const QString Page = QStringLiteral("第一章 渡口\n本书由XX网首发\n茶铺在镇子东头。（未完待续）\n");

// Gives nullptr when no descendant has this object name and type.
template <typename T> T *child(const QWidget &dialog, const char *name)
{
    return dialog.findChild<T *>(QLatin1String(name));
}

// The checks end this helper only, not the test that called it. Without the second one, a click on
// a disabled button would pass unnoticed and the failure would surface later, in an unrelated
// check.
void click(const QWidget &dialog, const char *name)
{
    auto *button = child<QPushButton>(dialog, name);
    QVERIFY2(button, name);
    QVERIFY2(button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Clears the field with a key press and then types, so the dialog reacts to each change as it
// would for a user.
void type(const QWidget &dialog, const char *name, const QString &text)
{
    auto *edit = child<QLineEdit>(dialog, name);
    QVERIFY2(edit, name);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // One key press a character, Chinese ones too (keyClicks knows only ASCII keys).
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(edit->text(), text);
}

// The reason shown for a refused rule or import. It is empty when the selected rule has nothing
// wrong.
QString problem(const QWidget &dialog)
{
    return child<QLabel>(dialog, "problem")->text();
}

} // namespace

// Drives the cleaning rules dialog with simulated clicks and keys, then compares what it shows
// with what CleaningRuleStore holds. Each test starts with no stored rules, in which case the
// dialog offers the shipped examples. A test that wants an empty list stores one first. File
// choosers are answered through ModalSeam, so no test waits for a user.
class TestCleaningRulesDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsStoredRulesInOrder();
    void addTryAndSave();
    void badPatternRefusedWithReason();
    void reorderSwitchAndRemove();
    void cancelStoresNothing();
    void importRefusedWholeOrAdded();
    void exportReadsBack();

private:
    QTemporaryDir m_dir;
};

void TestCleaningRulesDialog::initTestCase()
{
    // Set before init() first asks for ReaderConfig, since these names decide which settings file
    // is used.
    QCoreApplication::setOrganizationName(QStringLiteral("quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-bramoli"));
    QVERIFY(m_dir.isValid());
}

void TestCleaningRulesDialog::init()
{
    // Removing the whole group differs from storing an empty list: afterwards hasStoredRules() is
    // false and the dialog falls back on the shipped examples.
    ReaderConfig::Instance()->removeGroup(CleaningKeys::Group);
}

void TestCleaningRulesDialog::cleanup()
{
    // Drops the lambdas, which refer to locals of the test that has just ended.
    ModalSeam::replacements = ModalSeam::Replacements();
}

void TestCleaningRulesDialog::listsStoredRulesInOrder()
{
    CleaningRulesDialog dialog(QStringLiteral("渡口"), Page);
    auto *list = child<QListWidget>(dialog, "rules");
    const QVector<CleaningRule> examples = CleaningRule::shippedExamples();
    QCOMPARE(list->count(), examples.size());
    for (int i = 0; i < examples.size(); ++i) {
        QCOMPARE(list->item(i)->text(), examples.at(i).name);
        QCOMPARE(list->item(i)->checkState(), Qt::Unchecked);
    }
    // The first row is selected on opening, which is why the fields and the trial are already
    // filled in.
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(child<QLineEdit>(dialog, "pattern")->text(), examples.first().pattern);
    QVERIFY(child<QCheckBox>(dialog, "isregex")->isChecked());
    // The first example finds the site's notice on the open page.
    QCOMPARE(child<QListWidget>(dialog, "changes")->count(), 1);
    // The rule is unchecked and yet has a result: the trial runs the selected rule whether or not
    // it is switched on.
    QVERIFY(
        child<QListWidget>(dialog, "changes")->item(0)->text().contains(QStringLiteral("首发")));
}

void TestCleaningRulesDialog::addTryAndSave()
{
    // Stores an empty list, so the dialog opens without the examples and the added rule becomes
    // row 0.
    CleaningRuleStore().setRules({});
    CleaningRulesDialog dialog(QStringLiteral("渡口"), Page);
    QSignalSpy saved(&dialog, &CleaningRulesDialog::rulesSaved);
    click(dialog, "add");
    type(dialog, "name", QStringLiteral("待续"));
    type(dialog, "pattern", QStringLiteral("（未完待续）"));
    // Tried at once on the open page: one change, on its third line, shown before and after.
    auto *changes = child<QListWidget>(dialog, "changes");
    QCOMPARE(changes->count(), 1);
    // The line number shown counts from 1, so the last line of Page is 3.
    QVERIFY2(changes->item(0)->text().contains(QStringLiteral("3")),
             qPrintable(changes->item(0)->text()));
    QVERIFY(changes->item(0)->text().contains(QStringLiteral("东头。（未完待续）")));
    type(dialog, "replacement", QStringLiteral("<b>"));
    // The replacement appears exactly as typed. The item is fetched again because the trial may
    // have rebuilt the list.
    QVERIFY(changes->item(0)->text().contains(QStringLiteral("东头。<b>")));
    // Fills the field with the title given to the constructor, which limits the rule to that book.
    click(dialog, "thisbook");
    QCOMPARE(child<QLineEdit>(dialog, "books")->text(), QStringLiteral("渡口"));
    // Stored only on "Save".
    QVERIFY(CleaningRuleStore().rules().isEmpty());
    click(dialog, "save");
    QCOMPARE(saved.count(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QVector<CleaningRule> stored = CleaningRuleStore().rules();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().name, QStringLiteral("待续"));
    QCOMPARE(stored.first().pattern, QStringLiteral("（未完待续）"));
    QCOMPARE(stored.first().replacement, QStringLiteral("<b>"));
    QCOMPARE(stored.first().books, QStringList{QStringLiteral("渡口")});
    // A rule added by hand starts switched on, unlike the shipped examples.
    QVERIFY(stored.first().isEnabled);
}

void TestCleaningRulesDialog::badPatternRefusedWithReason()
{
    CleaningRuleStore().setRules({});
    // The raw bytes are kept, not the parsed rules, so that any write by the refused save shows up
    // in the comparison.
    const QByteArray before =
        ReaderConfig::Instance()->value(CleaningKeys::Group, CleaningKeys::Rules).toByteArray();
    CleaningRulesDialog dialog(QString(), Page);
    click(dialog, "add");
    type(dialog, "name", QStringLiteral("坏"));
    // A check box reacts only to clicks on its indicator and label, and the widget may be wider
    // than both. The click therefore goes near the left edge, at half height, and not to the
    // centre.
    QTest::mouseClick(child<QCheckBox>(dialog, "isregex"), Qt::LeftButton, {},
                      QPoint(5, child<QCheckBox>(dialog, "isregex")->height() / 2));
    QVERIFY(child<QCheckBox>(dialog, "isregex")->isChecked());
    type(dialog, "pattern", QStringLiteral("(未完"));
    QVERIFY2(problem(dialog).contains(QStringLiteral("not a valid regular expression")),
             qPrintable(problem(dialog)));
    QCOMPARE(child<QListWidget>(dialog, "changes")->count(), 0);
    // Another rule selected: saving brings the bad one back with its reason.
    click(dialog, "add");
    type(dialog, "pattern", QStringLiteral("好"));
    click(dialog, "save");
    QVERIFY(dialog.isVisible() || dialog.result() != QDialog::Accepted);
    // The second rule, on row 1, was selected and is valid. Saving has to move the selection to
    // the first bad rule, on row 0.
    QCOMPARE(child<QListWidget>(dialog, "rules")->currentRow(), 0);
    QVERIFY(problem(dialog).contains(QStringLiteral("\"坏\"")));
    QCOMPARE(
        ReaderConfig::Instance()->value(CleaningKeys::Group, CleaningKeys::Rules).toByteArray(),
        before);
    // Mended, it saves.
    child<QListWidget>(dialog, "rules")->setCurrentRow(0);
    // Escaping the bracket makes it a literal character, so the expression is complete again.
    type(dialog, "pattern", QStringLiteral("\\(未完"));
    QVERIFY(problem(dialog).isEmpty());
    click(dialog, "save");
    QCOMPARE(CleaningRuleStore().rules().size(), 2);
}

void TestCleaningRulesDialog::reorderSwitchAndRemove()
{
    CleaningRulesDialog dialog(QString(), Page);
    auto *list = child<QListWidget>(dialog, "rules");
    const QVector<CleaningRule> examples = CleaningRule::shippedExamples();
    QVERIFY(!child<QPushButton>(dialog, "moveup")->isEnabled());
    // Swaps rows 0 and 1. The selection goes with the moved rule, so it ends on row 1.
    click(dialog, "movedown");
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(list->item(0)->text(), examples.at(1).name);
    QCOMPARE(list->item(1)->text(), examples.at(0).name);
    list->item(2)->setCheckState(Qt::Checked);
    // The last row is removed and row 2 must survive, so this needs at least four shipped
    // examples. With three, the rule just switched on would be the one removed.
    list->setCurrentRow(list->count() - 1);
    QVERIFY(!child<QPushButton>(dialog, "movedown")->isEnabled());
    click(dialog, "remove");
    QCOMPARE(list->count(), examples.size() - 1);
    click(dialog, "save");
    const QVector<CleaningRule> stored = CleaningRuleStore().rules();
    QCOMPARE(stored.size(), examples.size() - 1);
    QCOMPARE(stored.at(0).pattern, examples.at(1).pattern);
    QCOMPARE(stored.at(1).pattern, examples.at(0).pattern);
    QVERIFY(stored.at(2).isEnabled);
    QVERIFY(!stored.at(0).isEnabled);
    // The positions are numbered anew on saving: after a swap and a removal they still run from 0
    // without gaps.
    for (int i = 0; i < stored.size(); ++i)
        QCOMPARE(stored.at(i).order, i);
}

void TestCleaningRulesDialog::cancelStoresNothing()
{
    CleaningRulesDialog dialog(QString(), Page);
    click(dialog, "remove");
    click(dialog, "cancel");
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Not even the unchanged examples are written, so the next dialog would offer the full set
    // again.
    QVERIFY(!CleaningRuleStore().hasStoredRules());
}

void TestCleaningRulesDialog::importRefusedWholeOrAdded()
{
    const QString bad = m_dir.filePath(QStringLiteral("bad.json"));
    const QString good = m_dir.filePath(QStringLiteral("good.json"));
    {
        // The inner block closes both files at its end, so their contents are on disk before the
        // dialog reads them.
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The second pattern is an unclosed group and is marked as a regular expression. The valid
        // first rule must not get in either.
        file.write(R"([{"pattern": "甲"}, {"name": "坏", "pattern": "(", "isRegex": true}])");
        QFile other(good);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(R"([{"name": "甲", "pattern": "甲", "isEnabled": true}])");
    }
    QString chosen;
    ModalSeam::replacements.openFileNames = [&chosen](QWidget *, const QString &, const QString &,
                                                      const QString &filter) {
        // Answers only when the chooser offers JSON files. Any other filter gets an empty list, as
        // if the user had cancelled. `chosen` is read at the moment of the call, so it can change
        // between clicks.
        return filter.contains(QStringLiteral("*.json")) ? QStringList{chosen} : QStringList();
    };
    CleaningRulesDialog dialog(QString(), Page);
    auto *list = child<QListWidget>(dialog, "rules");
    const int count = list->count();
    chosen = bad;
    click(dialog, "import");
    QCOMPARE(list->count(), count);
    QVERIFY2(problem(dialog).contains(QStringLiteral("\"坏\"")), qPrintable(problem(dialog)));
    chosen = good;
    click(dialog, "import");
    QCOMPARE(list->count(), count + 1);
    QCOMPARE(list->item(count)->text(), QStringLiteral("甲"));
    // The file says isEnabled, and the new row takes that over.
    QCOMPARE(list->item(count)->checkState(), Qt::Checked);
    // The same file again adds nothing.
    click(dialog, "import");
    QCOMPARE(list->count(), count + 1);
    QVERIFY(!CleaningRuleStore().hasStoredRules());
}

void TestCleaningRulesDialog::exportReadsBack()
{
    const QString path = m_dir.filePath(QStringLiteral("out.json"));
    // Accepts the save chooser with a fixed path and rejects any other dialog, so nothing waits
    // for input.
    ModalSeam::replacements.execDialog = [&path](QDialog *dialog) {
        auto *chooser = qobject_cast<QFileDialog *>(dialog);
        if (!chooser || chooser->acceptMode() != QFileDialog::AcceptSave)
            return int(QDialog::Rejected);
        chooser->selectFile(path);
        return int(QDialog::Accepted);
    };
    CleaningRulesDialog dialog(QString(), Page);
    // Changes the order without saving. The export must follow the order in the dialog, not the
    // stored one.
    click(dialog, "movedown");
    click(dialog, "export");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVector<CleaningRule> read;
    QString error;
    QVERIFY2(CleaningRulesJson::read(file.readAll(), &read, &error), qPrintable(error));
    QCOMPARE(read.size(), dialog.rules().size());
    // Both lists are compared position by position, so the order counts as well as the content.
    for (int i = 0; i < read.size(); ++i)
        QCOMPARE(read.at(i).pattern, dialog.rules().at(i).pattern);
    // Exporting stores nothing.
    QVERIFY(!CleaningRuleStore().hasStoredRules());
}

QTEST_MAIN(TestCleaningRulesDialog)
#include "tst_cleaningrulesdialog.moc"
