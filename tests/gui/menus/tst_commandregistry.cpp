// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <DTitlebar>

#include "windowfixture.h"

namespace
{
using ConfigKeys::ShotcutsGroup;

// The ids of the table at `placement`, in its order.
QStringList tableIds(WindowCommand::Placement placement)
{
    // Ids are appended in the order windowCommands() yields them, so a QCOMPARE against this list
    // checks the order as well as the members.
    QStringList ids;
    for (const WindowCommand &command : windowCommands()) {
        if (command.placement == placement)
            ids.append(command.objectName());
    }
    return ids;
}

// The commands a row of buttons shows, in its order: the id of each button's action.
QStringList shownIds(const QList<QToolButton *> &buttons)
{
    QStringList ids;
    for (QToolButton *button : buttons) {
        // Buttons with no default action, such as the extension button Qt keeps inside a tool bar,
        // are skipped rather than listed as an empty id.
        if (QAction *action = button->defaultAction())
            ids.append(action->objectName());
    }
    return ids;
}
} // namespace

// Checks the command table against what is built from it. Some tests make a CommandRegistry on a
// bare QWidget, which isolates the registry; the others start a whole window and read its bars,
// menu and buttons. Settings a test needs are written before the keys are applied.
class CommandRegistryTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init() before each test function and skips that function if the QVERIFY here
    // fails; cleanup() runs after it.
    void init() { QVERIFY(fixture.setUp()); }
    void cleanup() { fixture.tearDown(); }

    void oneActionPerCommand();
    void barsFollowTheTable();
    void bindCallsTheHandler();
    void storedKeysApplied();
    void titleBarButtonsFollowTheirKeys();

private:
    WindowFixture fixture;
};

void CommandRegistryTest::oneActionPerCommand()
{
    // Declared before the registry, so it is destroyed after it and the pointer the registry was
    // given stays valid throughout.
    QWidget window;
    CommandRegistry registry(&window);
    for (const WindowCommand &command : windowCommands()) {
        QAction *action = registry.action(command.objectName());
        // Stops before a null action is dereferenced, and names the command in the failure
        // message.
        QVERIFY2(action, command.name);
        QCOMPARE(action->objectName(), command.objectName());
        QCOMPARE(action->text(), QString::fromUtf8(command.caption));
        QCOMPARE(action->isCheckable(), command.checkable);
        QCOMPARE(action->shortcut(), command.defaultSequence());
        // Checked both ways: the action must be on the window when onWindow is set and must be
        // absent when it is not.
        QCOMPARE(window.actions().contains(action), command.onWindow);
    }
    // An id outside the table gives null, not a newly made action.
    QVERIFY(!registry.action(QStringLiteral("nosuchcommand")));
    // The boss key's shortcut sits on a separate action, bosskey_real, whereas an ordinary command
    // such as nextpage holds its own.
    QCOMPARE(registry.keyHolder(QStringLiteral("bosskey")),
             registry.action(QStringLiteral("bosskey_real")));
    QCOMPARE(registry.keyHolder(QStringLiteral("nextpage")),
             registry.action(QStringLiteral("nextpage")));
}

void CommandRegistryTest::barsFollowTheTable()
{
    auto window = WindowFixture::startWindow();
    QToolBar *toolBar = window->findChild<QToolBar *>();
    QCOMPARE(shownIds(toolBar->findChildren<QToolButton *>()), tableIds(WindowCommand::ToolBar));
    QCOMPARE(shownIds(window->statusBar()->findChildren<QToolButton *>()),
             tableIds(WindowCommand::StatusBar));

    QStringList titleButtons;
    // Title-bar buttons are matched by their own object name, not by a default action as in
    // shownIds(). An extra tool button in the title bar would therefore fail the comparison.
    for (QToolButton *button : window->titlebar()->findChildren<QToolButton *>())
        titleButtons.append(button->objectName());
    QCOMPARE(titleButtons, tableIds(WindowCommand::TitleBar));

    // The title bar's menu: its commands after "Bookmarks".
    const QList<QAction *> entries = window->titlebar()->menu()->actions();
    // Stays -1 if no entry matches, which the check after the loop catches before the value is
    // used as an offset.
    int bookmarks = -1;
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i)->text() == QLatin1String("Bookmarks"))
            bookmarks = i;
    }
    QVERIFY(bookmarks >= 0);
    const QStringList menuIds = tableIds(WindowCommand::TitleMenu);
    // QList::value() gives null past the end, so a menu that is too short fails the comparison
    // instead of reading out of range. With "Bookmarks" at index 2, the first command is expected
    // at index 3.
    for (int i = 0; i < menuIds.size(); ++i)
        QCOMPARE(entries.value(bookmarks + 1 + i), window->commands()->action(menuIds.at(i)));
}

void CommandRegistryTest::bindCallsTheHandler()
{
    QWidget window;
    CommandRegistry registry(&window);
    QAction counter;
    QSignalSpy toggled(&counter, &QAction::toggled);
    // A QAction emits toggled() only when it is checkable, so without this the spy would stay at
    // 0.
    counter.setCheckable(true);
    registry.bind("nextpage", &counter, &QAction::toggle);
    registry.action(QStringLiteral("nextpage"))->trigger();
    QCOMPARE(toggled.count(), 1);
    int calls = 0;
    // The second form of bind: a lambda, with counter as its context object. Two triggers must
    // give two calls, so the binding outlasts its first use.
    registry.bind("prevpage", &counter, [&calls]() { ++calls; });
    registry.action(QStringLiteral("prevpage"))->trigger();
    registry.action(QStringLiteral("prevpage"))->trigger();
    QCOMPARE(calls, 2);
}

void CommandRegistryTest::storedKeysApplied()
{
    // Entries must be in the settings before applyStoredKeys() runs below.
    WindowFixture::setValue(ShotcutsGroup, QStringLiteral("nextpage"), QStringLiteral("Ctrl+N"));
    WindowFixture::setValue(ShotcutsGroup, QStringLiteral("bosskey"), QStringLiteral("Ctrl+B"));
    WindowFixture::setValue(ShotcutsGroup, QStringLiteral("viewcontents"), QStringLiteral("junk"));
    // The window's own key is set only through the boss key's entry.
    WindowFixture::setValue(ShotcutsGroup, QStringLiteral("bosskey_real"), QStringLiteral("F9"));
    QWidget window;
    CommandRegistry registry(&window);
    registry.applyStoredKeys();
    QCOMPARE(registry.action(QStringLiteral("nextpage"))->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+N")));
    // Ctrl+B, stored under bosskey, lands on bosskey_real; the F9 stored under bosskey_real itself
    // is ignored.
    QCOMPARE(registry.action(QStringLiteral("bosskey_real"))->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+B")));
    QVERIFY(registry.action(QStringLiteral("bosskey"))->shortcut().isEmpty());
    // Text that is not a key sequence leaves the command without a shortcut. A command with no
    // entry, like prevpage below, keeps its default.
    QVERIFY(registry.action(QStringLiteral("viewcontents"))->shortcut().isEmpty());
    QCOMPARE(registry.action(QStringLiteral("prevpage"))->shortcut(), QKeySequence(Qt::Key_Left));
}

// A title-bar button holds its command's key itself, and follows it when the key changes.
void CommandRegistryTest::titleBarButtonsFollowTheirKeys()
{
    auto window = WindowFixture::startWindow();
    auto *button = window->titlebar()->findChild<QToolButton *>(QStringLiteral("addbookmark"));
    QVERIFY(button);
    QCOMPARE(button->shortcut(), QKeySequence(Qt::Key_F3));
    QCOMPARE(button->text(), QStringLiteral("Add BookMark"));
    QVERIFY(button->toolTip().isEmpty());
    window->commands()
        ->action(QStringLiteral("addbookmark"))
        ->setShortcut(QKeySequence(Qt::Key_F4));
    // The button is not touched directly: changing the action's shortcut from F3 to F4 must reach
    // it.
    QCOMPARE(button->shortcut(), QKeySequence(Qt::Key_F4));
    QSignalSpy triggered(window->commands()->action(QStringLiteral("addbookmark")),
                         &QAction::triggered);
    button->click();
    // Exactly one: a click must not trigger the action both through the button and through a
    // second connection.
    QCOMPARE(triggered.count(), 1);
}

QB_WINDOW_TEST_MAIN(CommandRegistryTest)
#include "tst_commandregistry.moc"
