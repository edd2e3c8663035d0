// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "core/settings/chapterrulestore.h"
#include "core/settings/readerconfig.h"
#include "gui/dialogs/chapterrulesdialog.h"
#include "gui/dialogs/modalseam.h"

// The "Chapter Rules…" dialog, offscreen: rules listed, edited, tried on the open book as they
// are typed, stored only on "Save", imported and exported through the modal seam.
class TestChapterRulesDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsBuiltInsThenOwnRules();
    void typedRuleIsTriedOnTheBook();
    void badRuleRefusedWithReason();
    void switchReorderRemoveAndSave();
    void cancelStoresNothing();
    void importRefusedWholeOrAdded();
    void exportReadsBack();
    void noBookOpen();

private:
    // The dialog reads the stored rules itself, so a test that needs own rules stores them before
    // calling this.
    std::unique_ptr<ChapterRulesDialog> dialog();
    QString storedRules() const;
    // Shared by the whole run, so a file written by one test is still there for the next and names
    // must not clash.
    QTemporaryDir m_dir;
    // Holds the settings of one test. init() makes a new directory and cleanup() deletes it.
    std::unique_ptr<QTemporaryDir> m_profile;
    QString m_book;
};

namespace
{

// Looks the widget up by object name at any depth. The result is nullptr when the name or the type
// does not fit, so click() and type() check it before use.
template <typename T> T *child(const QWidget &dialog, const char *name)
{
    return dialog.findChild<T *>(QLatin1String(name));
}

// A disabled button would swallow the mouse click without a sign, so its state is checked first. A
// failed QVERIFY2 here returns from this helper only: the test is marked failed, but the caller
// goes on to its next line.
void click(const QWidget &dialog, const char *name)
{
    auto *button = child<QPushButton>(dialog, name);
    QVERIFY2(button, name);
    QVERIFY2(button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Replaces a field's text the way a user would, so that the dialog sees edits and not one
// setText(). The closing comparison also catches a read-only field, which would keep its old text.
void type(const QWidget &dialog, const char *name, const QString &text)
{
    auto *edit = child<QLineEdit>(dialog, name);
    QVERIFY2(edit, name);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // A line edit inserts the text carried by the event and not the key code, so Qt::Key_unknown
    // works for Chinese characters too.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(edit->text(), text);
}

QString label(const QWidget &dialog, const char *name)
{
    return child<QLabel>(dialog, name)->text();
}

QListWidget *list(const QWidget &dialog)
{
    return child<QListWidget>(dialog, "rules");
}

} // namespace

// Runs once, before init(). The organization and application names decide which settings file
// QSettings opens, so they are set before any settings are read.
void TestChapterRulesDialog::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-bramoli"));
    QVERIFY(m_dir.isValid());
    // 卷1 ... 卷4 behind a short first page; the third volume is the longest.
    QString text = QStringLiteral("前言\n");
    // Each volume is a heading line of 5 characters with its line break ("卷3 名\n"), a body, and
    // one more line break. The body has 50 characters, or 400 for the third volume.
    for (int i = 1; i <= 4; ++i)
        text += QStringLiteral("卷%1 名\n").arg(i) + QString(i == 3 ? 400 : 50, QChar(0x6C34)) +
                QLatin1Char('\n');
    m_book = m_dir.filePath(QStringLiteral("volumes.txt"));
    QFile file(m_book);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The encoding must match the codec that dialog() passes. The file is flushed and closed when
    // it goes out of scope, before a test reads it.
    file.write(text.toUtf8());
}

void TestChapterRulesDialog::init()
{
    m_profile = std::make_unique<QTemporaryDir>();
    QVERIFY(m_profile->isValid());
    // QSettings takes up a new path only in objects created after this call. With a new empty
    // directory for each test, no rule saved by one test is seen by the next.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_profile->path());
}

void TestChapterRulesDialog::cleanup()
{
    // Runs after a failed test too. The replacements capture locals of the test by reference, so
    // they must be gone before another test can call them.
    ModalSeam::replacements = ModalSeam::Replacements();
    m_profile.reset();
}

std::unique_ptr<ChapterRulesDialog> TestChapterRulesDialog::dialog()
{
    return std::make_unique<ChapterRulesDialog>(m_book, QTextCodec::codecForName("UTF-8"),
                                                QStringLiteral("volumes"));
}

// Reads the raw setting and does not go through ChapterRuleStore. The tests take an empty string
// to mean that no own rule has been saved.
QString TestChapterRulesDialog::storedRules() const
{
    return ReaderConfig::Instance()
        ->value(ChapterRuleKeys::Group, ChapterRuleKeys::UserRules)
        .toString();
}

// With N built-in rules, rows 0 to N-1 are the built-ins and the first own rule is row N. That is
// why `builtIns` serves both as a count and as a row number here.
void TestChapterRulesDialog::listsBuiltInsThenOwnRules()
{
    ChapterRule own;
    own.name = QStringLiteral("卷N");
    own.pattern = QStringLiteral("^卷\\d+");
    QVERIFY(ChapterRuleStore().setUserRules({own}));
    const auto d = dialog();
    const int builtIns = ChapterRule::builtIns().size();
    QCOMPARE(list(*d)->count(), builtIns + 1);
    QVERIFY(list(*d)->item(0)->text().contains(QStringLiteral("Standard")));
    QCOMPARE(list(*d)->item(builtIns)->text(), QStringLiteral("卷N"));
    // The standard rule cannot be switched off; the others can.
    QVERIFY(!(list(*d)->item(0)->flags() & Qt::ItemIsUserCheckable));
    QVERIFY(list(*d)->item(1)->flags() & Qt::ItemIsUserCheckable);
    // A built-in is shown, not edited.
    list(*d)->setCurrentRow(2);
    QVERIFY(child<QLineEdit>(*d, "pattern")->isReadOnly());
    QVERIFY(!child<QPushButton>(*d, "remove")->isEnabled());
    // Moving from a built-in to an own rule must unlock the same field and fill it with that
    // rule's pattern.
    list(*d)->setCurrentRow(builtIns);
    QVERIFY(!child<QLineEdit>(*d, "pattern")->isReadOnly());
    QCOMPARE(child<QLineEdit>(*d, "pattern")->text(), QStringLiteral("^卷\\d+"));
}

void TestChapterRulesDialog::typedRuleIsTriedOnTheBook()
{
    const auto d = dialog();
    QSignalSpy shown(d.get(), &ChapterRulesDialog::trialShown);
    click(*d, "add");
    type(*d, "name", QStringLiteral("卷"));
    type(*d, "pattern", QStringLiteral("^卷\\d"));
    // The trial may finish after the last key press, so this runs the event loop until the label
    // changes or the wait times out. The "problem" label is checked without waiting, so it must be
    // up to date as soon as typing ends.
    QTRY_VERIFY(label(*d, "trial").contains(QStringLiteral("4 chapter")));
    const QString trial = label(*d, "trial");
    QVERIFY2(trial.contains(QStringLiteral("First: 卷1 名")), qPrintable(trial));
    QVERIFY2(trial.contains(QStringLiteral("Last: 卷4 名")), qPrintable(trial));
    // 406 is the whole third volume: 5 characters of heading line, 400 of body and 1 closing line
    // break.
    QVERIFY2(trial.contains(QStringLiteral("Longest: 卷3 名 (406 characters)")), qPrintable(trial));
    // Narrowed as it is typed: tried again.
    type(*d, "pattern", QStringLiteral("^卷[12]"));
    // "[12]" takes 卷1 and 卷2 only. The earlier result said "4 chapter", so this passes only once
    // the new pattern has been tried.
    QTRY_VERIFY(label(*d, "trial").contains(QStringLiteral("2 chapter")));
    QVERIFY(label(*d, "problem").isEmpty());
    // Nothing is stored yet.
    QVERIFY(storedRules().isEmpty());
    // An example the rule does not take is pointed out.
    type(*d, "example", QStringLiteral("第一章"));
    // The pattern is still "^卷[12]", and 第一章 does not begin with 卷.
    QVERIFY(label(*d, "problem").contains(QStringLiteral("example")));
}

void TestChapterRulesDialog::badRuleRefusedWithReason()
{
    const auto d = dialog();
    QSignalSpy saved(d.get(), &ChapterRulesDialog::rulesSaved);
    click(*d, "add");
    // The group is never closed, so the expression has no valid reading.
    type(*d, "pattern", QStringLiteral("^卷("));
    QVERIFY2(label(*d, "problem").contains(QStringLiteral("does not compile")),
             qPrintable(label(*d, "problem")));
    // This one compiles, but it also matches a line with nothing on it, so it is refused for a
    // different reason.
    type(*d, "pattern", QStringLiteral("^\\s*$"));
    QVERIFY2(label(*d, "problem").contains(QStringLiteral("empty line")),
             qPrintable(label(*d, "problem")));
    // click() insists on an enabled button, so "Save" stays enabled with a bad rule in the list
    // and the refusal comes on the click.
    click(*d, "save");
    QCOMPARE(saved.count(), 0);
    // The dialog is not shown in this test, so it is the result that decides here.
    QVERIFY(d->isVisible() || d->result() != QDialog::Accepted);
    QVERIFY(label(*d, "problem").contains(QStringLiteral("empty line")));
    QVERIFY(storedRules().isEmpty());
}

void TestChapterRulesDialog::switchReorderRemoveAndSave()
{
    ChapterRule a;
    a.name = QStringLiteral("A");
    a.pattern = QStringLiteral("^A\\d");
    ChapterRule b;
    b.name = QStringLiteral("B");
    b.pattern = QStringLiteral("^B\\d");
    ChapterRule c;
    c.name = QStringLiteral("C");
    c.pattern = QStringLiteral("^C\\d");
    QVERIFY(ChapterRuleStore().setUserRules({a, b, c}));
    // No key was set on `b`, so it is read back from the store. It is compared after the save to
    // prove that moving a rule keeps its identity.
    const QString keyOfB = ChapterRuleStore().userRules().at(1).key;
    const auto d = dialog();
    const int builtIns = ChapterRule::builtIns().size();
    // The brackets rule switched off.
    list(*d)->item(3)->setCheckState(Qt::Unchecked);
    // B moved above A; the first own rule cannot go above the built-ins.
    list(*d)->setCurrentRow(builtIns + 1);
    click(*d, "moveup");
    // The selection moves along with B. B now stands on row N, the first own row, so it has
    // nowhere further up to go.
    QVERIFY(!child<QPushButton>(*d, "moveup")->isEnabled());
    // C removed.
    list(*d)->setCurrentRow(builtIns + 2);
    // The rows are now B, A, C. This makes sure that the right rule is about to be removed.
    QCOMPARE(list(*d)->currentItem()->text(), QStringLiteral("C"));
    click(*d, "remove");
    QSignalSpy saved(d.get(), &ChapterRulesDialog::rulesSaved);
    click(*d, "save");
    QCOMPARE(saved.count(), 1);
    const QList<ChapterRule> own = ChapterRuleStore().userRules();
    QCOMPARE(own.size(), 2);
    QCOMPARE(own.at(0).name, QStringLiteral("B"));
    QCOMPARE(own.at(0).key, keyOfB);
    QCOMPARE(own.at(1).name, QStringLiteral("A"));
    QStringList enabled;
    for (const ChapterRule &rule : ChapterRuleStore().enabledRules())
        enabled.append(rule.key);
    // Ties row 3, unchecked above, to BracketsKey. If the order of the built-ins changes, that row
    // number has to change too.
    QVERIFY(!enabled.contains(ChapterRule::BracketsKey));
    QVERIFY(enabled.contains(ChapterRule::EnglishKey));
}

void TestChapterRulesDialog::cancelStoresNothing()
{
    const auto d = dialog();
    click(*d, "add");
    type(*d, "pattern", QStringLiteral("^卷\\d"));
    list(*d)->item(2)->setCheckState(Qt::Unchecked);
    click(*d, "cancel");
    QVERIFY(storedRules().isEmpty());
    // The unchecked built-in still counts as enabled and the added rule is absent, so the store
    // gives exactly the built-ins.
    QCOMPARE(ChapterRuleStore().enabledRules().size(), ChapterRule::builtIns().size());
}

void TestChapterRulesDialog::importRefusedWholeOrAdded()
{
    const QString bad = m_dir.filePath(QStringLiteral("bad.json"));
    QFile badFile(bad);
    QVERIFY(badFile.open(QIODevice::WriteOnly));
    // The first rule is valid and the second has an unclosed group, so an import that stopped
    // halfway would show up as one extra row.
    badFile.write(R"([{"name":"ok","rule":"^x"},{"name":"broken","rule":"(x"}])");
    badFile.close();
    const QString good = m_dir.filePath(QStringLiteral("good.json"));
    QFile goodFile(good);
    QVERIFY(goodFile.open(QIODevice::WriteOnly));
    // The raw string keeps both backslashes and JSON turns them into one, so the pattern read is
    // "^卷\d+".
    goodFile.write(R"([{"name":"卷N","rule":"^卷\\d+","example":"卷1 名"},
                      {"name":"Part","rule":"^Part \\d+","enable":false}])");
    goodFile.close();

    const auto d = dialog();
    const int before = list(*d)->count();
    QString file = bad;
    // Stands in for the file chooser. `file` is captured by reference, so assigning to it later
    // changes what the next import picks.
    ModalSeam::replacements.openFileNames = [&file](QWidget *, const QString &, const QString &,
                                                    const QString &) { return QStringList{file}; };
    click(*d, "import");
    QCOMPARE(list(*d)->count(), before);
    QVERIFY2(label(*d, "problem").contains(QStringLiteral("broken")) &&
                 label(*d, "problem").contains(QStringLiteral("Nothing was imported")),
             qPrintable(label(*d, "problem")));
    file = good;
    click(*d, "import");
    QCOMPARE(list(*d)->count(), before + 2);
    QCOMPARE(list(*d)->item(before)->text(), QStringLiteral("卷N"));
    QCOMPARE(list(*d)->item(before + 1)->checkState(), Qt::Unchecked);
    // Twice: not added again.
    click(*d, "import");
    QCOMPARE(list(*d)->count(), before + 2);
    QVERIFY(storedRules().isEmpty());
    click(*d, "save");
    // Both imported rules are stored, including the one that is switched off.
    QCOMPARE(ChapterRuleStore().userRules().size(), 2);
}

void TestChapterRulesDialog::exportReadsBack()
{
    ChapterRule own;
    own.name = QStringLiteral("卷N");
    own.pattern = QStringLiteral("^卷\\d+");
    own.example = QStringLiteral("卷1 名");
    QVERIFY(ChapterRuleStore().setUserRules({own}));
    const auto d = dialog();
    // The name has no extension on purpose. The file is looked for below as "out.json", so the
    // export has to add the suffix.
    const QString target = m_dir.filePath(QStringLiteral("out"));
    // Picks the target without showing the chooser. Any dialog other than a save chooser is
    // rejected, so no file would be written and opening it below would fail.
    ModalSeam::replacements.execDialog = [&target](QDialog *chooser) {
        auto *files = qobject_cast<QFileDialog *>(chooser);
        if (!files || files->acceptMode() != QFileDialog::AcceptSave)
            return int(QDialog::Rejected);
        files->selectFile(target);
        return int(QDialog::Accepted);
    };
    click(*d, "export");
    QFile written(target + QStringLiteral(".json"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QList<ChapterRule> read;
    QString reason;
    QVERIFY2(ChapterRuleStore::parseJson(written.readAll(), &read, &reason), qPrintable(reason));
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first().name, own.name);
    QCOMPARE(read.first().pattern, own.pattern);
    QCOMPARE(read.first().example, own.example);
}

void TestChapterRulesDialog::noBookOpen()
{
    // An empty path and no codec stand for no open book. A rule can still be added and typed; just
    // the trial has nothing to run on.
    ChapterRulesDialog d(QString(), nullptr, QString());
    click(d, "add");
    type(d, "pattern", QStringLiteral("^卷\\d"));
    QVERIFY(label(d, "trial").contains(QStringLiteral("No book is open")));
}

QTEST_MAIN(TestChapterRulesDialog)
#include "tst_chapterrulesdialog.moc"
