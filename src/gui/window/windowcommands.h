// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QString>

#include <vector>

// The commands of the main window: each one's id (its object name, also its key in "Shotcuts"),
// caption, place, default key and whether it is checked on and off, written once here, in the
// order the bars show them. What a command does is bound by the controller that does it
// (CommandRegistry::bind).
struct WindowCommand {
    // TitleMenu: an entry of the title bar's menu, its key on the window's own action.
    // Window: no bar at all, only a key on the window.
    enum Placement { TitleBar, ToolBar, StatusBar, Window, TitleMenu };

    const char *name;
    const char *caption; // untranslated; translated in the context "MainWindow"
    Placement placement;
    int key; // a Qt::Key with modifiers, 0 for none
    QKeySequence::StandardKey standardKey;
    bool checkable;
    bool onWindow; // also among the window's own actions, so its key works with the bar hidden

    QString objectName() const { return QString::fromLatin1(name); }
    QKeySequence defaultSequence() const
    {
        return standardKey != QKeySequence::UnknownKey ? QKeySequence(standardKey)
                                                       : QKeySequence(key);
    }
};

const std::vector<WindowCommand> &windowCommands();
const WindowCommand *findWindowCommand(const QString &name);

// The key sequence a value of group "Shotcuts" stands for. A stored text that names no key
// (edited by hand, or from another version) would parse into a sequence of "unknown" keys:
// such a value gives no sequence at all, which takes the control's key away.
QKeySequence storedKeySequence(const QString &value);
