// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractButton>
#include <QAction>
#include <QKeySequenceEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <DLabel>
#include <DTitlebar>
#include <DToolButton>

#include "filewrites.h"
#include "messagecapture.h"
#include "unresolvedconnections.h"
#include "core/settings/readerconfig.h"
#include "gui/dialogs/shotcutsettings.h"
#include "gui/window/windowcommands.h"
#include "windowfixture.h"

#include <functional>
#include <memory>

// Runs the main window together with its shortcut editor and checks that keys get from the
// settings to the controls and back. Each test starts its own window. Some store a value first and
// look at what the window takes up; others open the editor through runEditor(), where a lambda
// plays the user and returns the dialog's result. Expected rows, captions and most defaults come
// from windowCommands(), so a change to that table carries over to the checks. Settings are shared
// state: a key has to be stored before the window starts to count at startup, and the fixture is
// set up and torn down around each test.
DWIDGET_USE_NAMESPACE

namespace
{
using ConfigKeys::ShotcutsGroup;

// The control that holds a command's key: the title-bar button itself, else the action
// (for the boss key, the window's action "bosskey_real").
QKeySequence heldKey(const MainWindow &window, const QString &name)
{
    if (auto *button = window.titlebar()->findChild<QAbstractButton *>(name))
        return button->shortcut();
    auto *action = window.commands()->action(name);
    // An unknown name gives a sequence that no test expects. An empty one would let a missing
    // action pass as a command without a key.
    return action ? action->shortcut() : QKeySequence(QStringLiteral("Ctrl+Alt+Shift+F35"));
}

// Presses the first key combination of a sequence; later ones are ignored. The event goes to the
// focus widget, so the window has to be active before this is called.
void press(const QKeySequence &sequence)
{
    const int combined = sequence[0];
    // Qt packs the key and its modifiers into one integer. Ctrl+B is 0x04000042: the mask leaves
    // 0x04000000 as the Ctrl modifier, and the rest, 0x42, is Key_B.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(combined & ~Qt::KeyboardModifierMask),
                    Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
}

QStringList storedKeys()
{
    return ReaderConfig::Instance()->childKeys(ShotcutsGroup);
}

QString stored(const QString &key)
{
    return ReaderConfig::Instance()->value(ShotcutsGroup, key, QStringLiteral("<none>")).toString();
}

// The rows of the editor: key name (or heading text), caption and sequence shown.
struct Row {
    // Owned by the list, as the editor below is by its row, so a Row is valid only while its
    // dialog lives.
    QListWidgetItem *item;
    QString key;
    QString caption;
    // Null for a heading. The tests use this to tell headings from command rows.
    QKeySequenceEdit *edit;
};

QList<Row> rows(const QDialog &dialog)
{
    QList<Row> found;
    auto *list = dialog.findChild<QListWidget *>();
    // A dialog without a list gives no rows.
    for (int i = 0; list && i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        QWidget *widget = list->itemWidget(item);
        auto *label = widget ? widget->findChild<DLabel *>() : nullptr;
        // A heading has no item widget, so its text serves as the key and its caption and editor
        // stay empty. A command row takes its key from the item's user data and the rest from the
        // child widgets.
        found.append({item, widget ? item->data(Qt::UserRole).toString() : item->text(),
                      label ? label->text() : QString(),
                      widget ? widget->findChild<QKeySequenceEdit *>() : nullptr});
    }
    return found;
}

QKeySequenceEdit *editor(const QDialog &dialog, const QString &key)
{
    for (const Row &row : rows(dialog)) {
        // Headings are passed over, so a key that happens to equal a heading's text would not
        // match one.
        if (row.edit && row.key == key)
            return row.edit;
    }
    return nullptr;
}

// The keys the editor lists, in its order, with the headings between: from the window's table.
QStringList expectedKeys()
{
    QStringList keys;
    // The order here is the order in which the editor shows its sections. Commands placed in
    // WindowCommand::Window match none of them and so are left out.
    const std::pair<WindowCommand::Placement, const char *> sections[] = {
        {WindowCommand::TitleBar, "Titlebar buttons"},
        {WindowCommand::TitleMenu, "Titlebar menu"},
        {WindowCommand::ToolBar, "Toolbar buttons"},
        {WindowCommand::StatusBar, "Statusbar buttons"}};
    for (const auto &section : sections) {
        keys.append(QLatin1String(section.second));
        // Within a section the commands keep the order of the table.
        for (const WindowCommand &command : windowCommands()) {
            if (command.placement == section.first)
                keys.append(command.objectName());
        }
    }
    return keys;
}
} // namespace

class ShotcutSettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(fixture.setUp()); }
    void cleanup() { fixture.tearDown(); }

    void defaultsWithoutStoredKeys();
    void storedKeyReplacesDefault_data();
    void storedKeyReplacesDefault();
    void unparsableStoredKeyRemovesKey_data();
    void unparsableStoredKeyRemovesKey();
    void editorRowsAndHeadings();
    void captionlessButtons();
    void cancelWritesNothing();
    void okWritesEveryRow();
    void okWritesTheFileOnce();
    void okAppliesEdits();
    void clearedEditorWritesEmpty();
    void storedKeysReappliedOnResult_data();
    void storedKeysReappliedOnResult();
    void editorConnectionsResolve();

private:
    // Opens the editor from the window's menu command; `act` plays the user.
    static void runEditor(MainWindow &window, const std::function<int(ShotcutSettings &)> &act);

    WindowFixture fixture;
};

// The value returned by `act` stands for the result of exec(), since the dialog is never really
// run. The tests return the index of the button they click: 0 for "OK" and 1 for "Cancel".
void ShotcutSettingsTest::runEditor(MainWindow &window,
                                    const std::function<int(ShotcutSettings &)> &act)
{
    int runs = 0;
    // Captures locals by reference, so the editor has to open and finish inside editShortcuts().
    ModalSeam::replacements.execDialog = [&](QDialog *dialog) {
        ++runs;
        auto *editor = qobject_cast<ShotcutSettings *>(dialog);
        // Another kind of dialog gets -1, which is the index of neither button.
        return editor ? act(*editor) : -1;
    };
    window.editShortcuts();
    // Without this, a test that expects nothing to be written would also pass if the editor had
    // never opened.
    QCOMPARE(runs, 1);
}

void ShotcutSettingsTest::defaultsWithoutStoredKeys()
{
    auto window = WindowFixture::startWindow();
    for (const WindowCommand &command : windowCommands())
        QCOMPARE(heldKey(*window, command.objectName()), command.defaultSequence());
    // The boss key belongs to a separate action, "bosskey_real". The "bosskey" command from the
    // table holds no key.
    QCOMPARE(heldKey(*window, QStringLiteral("bosskey_real")),
             QKeySequence(QStringLiteral("Alt+Z")));
    QVERIFY(heldKey(*window, QStringLiteral("bosskey")).isEmpty());
    // Starting the window must not write the defaults into the settings.
    QVERIFY(storedKeys().isEmpty());
}

// `key` is the name the value is stored under and `holder` the control that receives it; they
// differ only for the boss key. `old` is the default that has to stop working.
void ShotcutSettingsTest::storedKeyReplacesDefault_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QKeySequence>("old");

    QTest::newRow("boss key") << "bosskey"
                              << "Ctrl+B"
                              << "bosskey_real" << QKeySequence(QStringLiteral("Alt+Z"));
    QTest::newRow("contents") << "viewcontents"
                              << "Ctrl+T"
                              << "viewcontents" << QKeySequence(Qt::Key_F6);
    QTest::newRow("next page") << "nextpage"
                               << "Ctrl+N"
                               << "nextpage" << QKeySequence(Qt::Key_Right);
    QTest::newRow("menu entry") << "searchinbook"
                                << "Ctrl+K"
                                << "searchinbook" << QKeySequence(QStringLiteral("Ctrl+Shift+F"));
}

void ShotcutSettingsTest::storedKeyReplacesDefault()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, holder);
    QFETCH(QKeySequence, old);
    // Stored before the window starts, because that is when the keys are read.
    WindowFixture::setValue(ShotcutsGroup, key, value);
    // With a tray to come back from, the boss key hides the window.
    WindowFixture::setTray(true);

    auto window = WindowFixture::startWindow();
    const QKeySequence sequence(value);
    QCOMPARE(heldKey(*window, holder), sequence);
    // The boss key's holder on the tool bar never gets the key itself.
    QVERIFY(heldKey(*window, QStringLiteral("bosskey")).isEmpty());

    window->show();
    // Shortcuts are delivered only to an active window.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // A title-bar button takes its key itself, and is pressed at once (clicked a moment later).
    auto *button = window->titlebar()->findChild<QAbstractButton *>(holder);
    // Buttons and actions report through different signals, so the spy is built for whichever one
    // holds the key.
    const auto spy = button ? std::make_unique<QSignalSpy>(button, &QAbstractButton::pressed)
                            : std::make_unique<QSignalSpy>(window->commands()->action(holder),
                                                           &QAction::triggered);
    // The old default is tried first. For the boss key, a leftover default would also hide the
    // window, hence the check that it is still visible.
    press(old);
    QCOMPARE(spy->count(), 0);
    QVERIFY(window->isVisible());
    press(sequence);
    QCOMPARE(spy->count(), 1);
    // Hiding is the boss key's effect. For the other rows the window has to stay on screen.
    QCOMPARE(window->isVisible(), holder != QLatin1String("bosskey_real"));
}

// Each value contains something Qt does not know as a key: a plain word, a modifier with an
// unknown name, a function key beyond F35, and a sequence whose second part is wrong. The last
// shows that one bad part spoils the whole sequence, even though F10 alone is valid.
void ShotcutSettingsTest::unparsableStoredKeyRemovesKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("holder");
    QTest::newRow("word") << "nextpage"
                          << "nonsense"
                          << "nextpage";
    QTest::newRow("unknown key") << "viewcontents"
                                 << "Ctrl+Nokey"
                                 << "viewcontents";
    QTest::newRow("boss key") << "bosskey"
                              << "F99"
                              << "bosskey_real";
    QTest::newRow("second key unknown") << "darkmode"
                                        << "F10, Bogus"
                                        << "darkmode";
}

void ShotcutSettingsTest::unparsableStoredKeyRemovesKey()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, holder);
    WindowFixture::setValue(ShotcutsGroup, key, value);
    auto window = WindowFixture::startWindow();
    // The control ends up without a key and does not fall back on its default. A stored empty
    // value is handled differently, as clearedEditorWritesEmpty() shows.
    QCOMPARE(heldKey(*window, holder), QKeySequence());
}

void ShotcutSettingsTest::editorRowsAndHeadings()
{
    // A value other than the default, so the check further down can tell whether the editor shows
    // the key in force or just the default.
    WindowFixture::setValue(ShotcutsGroup, QStringLiteral("bosskey"), QStringLiteral("Ctrl+B"));
    auto window = WindowFixture::startWindow();
    ShotcutSettings dialog(window->commands(), window.get());

    QCOMPARE(dialog.title(), QStringLiteral("Shotcuts"));
    QCOMPARE(dialog.size(), QSize(370, 600));
    QCOMPARE(dialog.buttonCount(), 2);
    QCOMPARE(dialog.getButton(0)->text(), QStringLiteral("OK"));
    QCOMPARE(dialog.getButton(1)->text(), QStringLiteral("Cancel"));
    // Return presses the default button, "Cancel".
    QSignalSpy clicked(&dialog, &DDialog::buttonClicked);
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(clicked.count(), 1);
    // The signal's first argument is the button's index, and 1 is "Cancel".
    QCOMPARE(clicked.first().first().toInt(), 1);
    auto *list = dialog.findChild<QListWidget *>();
    QCOMPARE(list->selectionMode(), QAbstractItemView::NoSelection);

    const QList<Row> found = rows(dialog);
    QStringList keys;
    for (const Row &row : found) {
        keys.append(row.key);
        QCOMPARE(row.item->sizeHint(), QSize(100, 50));
        if (!row.edit) {
            // A heading: larger text, no key name, nothing to edit.
            QCOMPARE(row.item->font().pointSize(), 12);
            QVERIFY(row.item->data(Qt::UserRole).isNull());
            continue;
        }
        const WindowCommand *command = findWindowCommand(row.key);
        QVERIFY2(command, qPrintable(row.key));
        QCOMPARE(row.caption, QString::fromUtf8(command->caption));
        // The label width is the same in all rows, which lines the editors up in a column.
        QCOMPARE(row.edit->parentWidget()->findChild<DLabel *>()->width(), 100);
        // The row is named "bosskey", but the key it shows is the one held by "bosskey_real".
        const QString holder =
            row.key == QLatin1String("bosskey") ? QStringLiteral("bosskey_real") : row.key;
        QCOMPARE(row.edit->keySequence(), heldKey(*window, holder));
    }
    // Compares the full list, so a missing row, an extra one or a wrong order all fail here.
    QCOMPARE(keys, expectedKeys());
    QCOMPARE(editor(dialog, QStringLiteral("bosskey"))->keySequence(),
             QKeySequence(QStringLiteral("Ctrl+B")));
    QCOMPARE(editor(dialog, QStringLiteral("findtext"))->keySequence(),
             QKeySequence(QKeySequence::Find));

    // Without the commands there is nothing to list.
    ShotcutSettings orphan(nullptr);
    QCOMPARE(orphan.findChild<QListWidget *>()->count(), 0);
}

// The rows are the registry's commands that have a caption: a command without one (the boss
// key's own action) gets none, and neither do buttons that others put on the bars.
void ShotcutSettingsTest::captionlessButtons()
{
    auto window = WindowFixture::startWindow();
    QVERIFY(window->commands()->action(QStringLiteral("bosskey_real"))->text().isEmpty());
    // The controls added here get object names, and two of them a text as well, so they look much
    // like real commands. What keeps them out of the editor is that the table does not list them.
    // Their parents free them along with the window.
    auto *plain = new QAction(window->findChild<QToolBar *>());
    plain->setObjectName(QStringLiteral("nocaption"));
    window->findChild<QToolBar *>()->addAction(plain);
    auto *titleButton = new QToolButton(window->titlebar());
    titleButton->setObjectName(QStringLiteral("blanktitle"));
    titleButton->setText(QStringLiteral("Blank"));
    window->titlebar()->addWidget(titleButton, Qt::AlignRight);
    auto *statusButton = new DToolButton(window->statusBar());
    auto *statusAction = new QAction(QStringLiteral("Blank"), statusButton);
    statusAction->setObjectName(QStringLiteral("blankstatus"));
    statusButton->setDefaultAction(statusAction);
    window->statusBar()->addPermanentWidget(statusButton);

    // Built after the extra controls are in place, so it would pick them up if it searched the
    // bars.
    ShotcutSettings dialog(window->commands(), window.get());
    QStringList keys;
    for (const Row &row : rows(dialog))
        keys.append(row.key);
    QVERIFY(!keys.contains(QStringLiteral("bosskey_real")));
    QCOMPARE(keys, expectedKeys());
}

void ShotcutSettingsTest::cancelWritesNothing()
{
    auto window = WindowFixture::startWindow();
    runEditor(*window, [](ShotcutSettings &dialog) {
        for (const Row &row : rows(dialog)) {
            // Gives all rows the same unusual key, so a single value that got through would show
            // in the checks below.
            if (row.edit)
                row.edit->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Shift+Y")));
        }
        // The click runs the dialog's own handling; the return value then tells the window which
        // button it was.
        dialog.getButton(1)->click();
        return 1;
    });
    QVERIFY(storedKeys().isEmpty());
    for (const WindowCommand &command : windowCommands())
        QCOMPARE(heldKey(*window, command.objectName()), command.defaultSequence());
}

void ShotcutSettingsTest::okWritesEveryRow()
{
    auto window = WindowFixture::startWindow();
    runEditor(*window, [](ShotcutSettings &dialog) {
        dialog.getButton(0)->click();
        return 0;
    });

    QStringList expected;
    for (const WindowCommand &command : windowCommands()) {
        // These commands have no row in the editor, so "OK" must not write a key for them.
        if (command.placement == WindowCommand::Window)
            continue;
        expected.append(command.objectName());
        // The table's own sequence for "bosskey" is empty, while its row shows the key of
        // "bosskey_real". The expected value is therefore Alt+Z and not the default.
        const QKeySequence sequence = command.objectName() == QLatin1String("bosskey")
                                          ? QKeySequence(QStringLiteral("Alt+Z"))
                                          : command.defaultSequence();
        // The portable form does not depend on the language or platform, so the stored text stays
        // comparable.
        QCOMPARE(stored(command.objectName()), sequence.toString(QKeySequence::PortableText));
    }
    // storedKeys() gives the names in sorted order, not in table order.
    expected.sort();
    QCOMPARE(storedKeys(), expected);
    QCOMPARE(stored(QStringLiteral("bosskey")), QStringLiteral("Alt+Z"));
    QCOMPARE(stored(QStringLiteral("font")), QString());
    // Applied again, unchanged.
    for (const WindowCommand &command : windowCommands())
        QCOMPARE(heldKey(*window, command.objectName()), command.defaultSequence());
}

// "OK" stores every row in one write of the settings file, on disk before the editor closes.
void ShotcutSettingsTest::okWritesTheFileOnce()
{
    auto window = WindowFixture::startWindow();
    // Stored after the window has started, and with a value that the editor then replaces, so the
    // final value can only come from "OK".
    WindowFixture::setValue(ShotcutsGroup, QStringLiteral("font"), QStringLiteral("Ctrl+1"));
    const QString file =
        QSettings(QStringLiteral("quorvel"), QStringLiteral("quorvel-bramoli")).fileName();
    // Counting begins after the value above has been stored, so that store is not part of the
    // count.
    FileWrites writes(file);
    QVERIFY(writes.isValid());
    QMap<QString, QString> shown;
    // Starts at -1, so a callback that never ran cannot be mistaken for a number of writes.
    int writesWhenClosed = -1;
    runEditor(*window, [&](ShotcutSettings &dialog) {
        // This is also the default of "searchinbook". The editor accepts the same key for two
        // commands and stores both.
        editor(dialog, QStringLiteral("font"))->setKeySequence(QKeySequence("Ctrl+Shift+F"));
        for (const Row &row : rows(dialog)) {
            if (row.edit)
                shown.insert(row.key, row.edit->keySequence().toString(QKeySequence::PortableText));
        }
        dialog.getButton(0)->click();
        // Read right after the click, while the editor is still open, to show that the write does
        // not wait for it to close.
        writesWhenClosed = writes.count();
        return 0;
    });
    QCOMPARE(writesWhenClosed, 1);
    // Still one after the editor has returned: applying the keys to the window adds no write.
    QCOMPARE(writes.count(), 1);
    // Compares the file's whole group with what the rows showed, so a missing or extra key fails
    // too.
    QCOMPARE(groupOnDisk(file, ShotcutsGroup), shown);
    QCOMPARE(shown.value(QStringLiteral("font")), QStringLiteral("Ctrl+Shift+F"));
}

void ShotcutSettingsTest::okAppliesEdits()
{
    auto window = WindowFixture::startWindow();
    runEditor(*window, [](ShotcutSettings &dialog) {
        editor(dialog, QStringLiteral("bosskey"))->setKeySequence(QKeySequence("Ctrl+B"));
        editor(dialog, QStringLiteral("viewcontents"))->setKeySequence(QKeySequence("Ctrl+T"));
        editor(dialog, QStringLiteral("font"))->setKeySequence(QKeySequence("Ctrl+Shift+F"));
        dialog.getButton(0)->click();
        return 0;
    });
    // The boss key is stored under the row's name but applied to another action, so both sides are
    // checked.
    QCOMPARE(stored(QStringLiteral("bosskey")), QStringLiteral("Ctrl+B"));
    QCOMPARE(heldKey(*window, QStringLiteral("bosskey_real")), QKeySequence("Ctrl+B"));
    QVERIFY(heldKey(*window, QStringLiteral("bosskey")).isEmpty());
    QCOMPARE(heldKey(*window, QStringLiteral("viewcontents")), QKeySequence("Ctrl+T"));
    QCOMPARE(heldKey(*window, QStringLiteral("font")), QKeySequence("Ctrl+Shift+F"));
}

void ShotcutSettingsTest::clearedEditorWritesEmpty()
{
    auto window = WindowFixture::startWindow();
    runEditor(*window, [](ShotcutSettings &dialog) {
        editor(dialog, QStringLiteral("nextpage"))->clear();
        dialog.getButton(0)->click();
        return 0;
    });
    // The key must be present although its value is empty.
    QVERIFY(storedKeys().contains(QStringLiteral("nextpage")));
    QCOMPARE(stored(QStringLiteral("nextpage")), QString());
    // An empty value leaves the key the control has until the next start.
    QCOMPARE(heldKey(*window, QStringLiteral("nextpage")), QKeySequence(Qt::Key_Right));
}

void ShotcutSettingsTest::storedKeysReappliedOnResult_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QKeySequence>("held");
    // Closing without a button gives the same result, 0, as "OK", so the window applies the stored
    // keys in this case too.
    QTest::newRow("closed without a button") << 0 << QKeySequence(QStringLiteral("Ctrl+N"));
    QTest::newRow("cancelled") << 1 << QKeySequence(Qt::Key_Right);
}

// Only a result of 0 applies what is stored; the editor writes nothing when it is closed
// without a button, so the value here comes from elsewhere.
void ShotcutSettingsTest::storedKeysReappliedOnResult()
{
    QFETCH(int, result);
    QFETCH(QKeySequence, held);
    auto window = WindowFixture::startWindow();
    runEditor(*window, [result](ShotcutSettings &) {
        // Stored while the editor is open, after the window has read its keys. The new value can
        // reach the control only through the handling of the result.
        WindowFixture::setValue(ShotcutsGroup, QStringLiteral("nextpage"),
                                QStringLiteral("Ctrl+N"));
        return result;
    });
    QCOMPARE(heldKey(*window, QStringLiteral("nextpage")), held);
}

void ShotcutSettingsTest::editorConnectionsResolve()
{
    {
        // The capture must see such a warning at all, or the check below proves nothing.
        MessageCapture capture;
        QObject probe;
        // A connection by signal and slot text is checked at run time only. One that fails
        // compiles and just prints a warning, which is why the messages are captured.
        QObject::connect(&probe, SIGNAL(destroyed()), &probe, SLOT(no_such_slot()));
        QCOMPARE(unresolvedConnections(capture).size(), 1);
    }
    auto window = WindowFixture::startWindow();
    MessageCapture capture;
    {
        ShotcutSettings dialog(window->commands(), window.get());
        // The click happens inside the capture, so connections made while saving are covered as
        // well. The dialog is destroyed at the end of the block, before the messages are examined.
        dialog.getButton(0)->click();
    }
    QVERIFY2(unresolvedConnections(capture).isEmpty(),
             qPrintable(unresolvedConnections(capture).join('\n')));
}

QB_WINDOW_TEST_MAIN(ShotcutSettingsTest)

#include "tst_shotcutsettings.moc"
