// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window/windowcommands.h"

#include <QCoreApplication>

namespace
{
// Holds the fixed table of the window's commands, with their ids, labels, places and default keys,
// and the lookup of a command by id. Separately, storedKeySequence() turns a shortcut saved as
// text back into keys. The table is built once and never changed, so user-chosen keys have to be
// kept elsewhere. UnknownKey marks the rows that have no platform standard shortcut.
constexpr auto NoStandard = QKeySequence::UnknownKey;
} // namespace

// The table is a local static, built on the first call and kept until the program ends, so
// references and pointers into it stay valid.
const std::vector<WindowCommand> &windowCommands()
{
    using C = WindowCommand;
    // QT_TRANSLATE_NOOP only marks a label for translation and leaves the source text in the row,
    // so whoever shows it must translate it in the "MainWindow" context. A key of 0 means no
    // default key of its own: "statistics" has none at all, while "findtext" has 0 but takes the
    // platform's Find shortcut. Modifiers are or-ed into the key, as in Ctrl+Shift+F for
    // "searchinbook". The label may be null, as it is for "bosskey_real".
    static const std::vector<WindowCommand> table = {
        {"viewcontents", QT_TRANSLATE_NOOP("MainWindow", "View Contents"), C::TitleBar, Qt::Key_F6,
         NoStandard, false, false},
        {"addbookmark", QT_TRANSLATE_NOOP("MainWindow", "Add BookMark"), C::TitleBar, Qt::Key_F3,
         NoStandard, false, false},
        {"showlibrary", QT_TRANSLATE_NOOP("MainWindow", "Book Library"), C::TitleBar, Qt::Key_F2,
         NoStandard, false, false},
        {"searchinbook", QT_TRANSLATE_NOOP("MainWindow", "Search in Book"), C::TitleMenu,
         Qt::CTRL | Qt::SHIFT | Qt::Key_F, NoStandard, false, true},
        {"chapterrules", QT_TRANSLATE_NOOP("MainWindow", "Chapter Rules…"), C::TitleMenu, 0,
         NoStandard, false, true},
        {"textcleaning", QT_TRANSLATE_NOOP("MainWindow", "Text Cleaning…"), C::TitleMenu, 0,
         NoStandard, false, true},
        {"statistics", QT_TRANSLATE_NOOP("MainWindow", "Reading Statistics…"), C::TitleMenu, 0,
         NoStandard, false, true},
        {"sync", QT_TRANSLATE_NOOP("MainWindow", "Sync…"), C::TitleMenu, 0, NoStandard, false,
         true},
        {"syncnow", QT_TRANSLATE_NOOP("MainWindow", "Sync Now"), C::TitleMenu, 0, NoStandard, false,
         true},

        {"font", QT_TRANSLATE_NOOP("MainWindow", "Font"), C::ToolBar, 0, NoStandard, false, false},
        {"textcolor", QT_TRANSLATE_NOOP("MainWindow", "Text Color"), C::ToolBar, 0, NoStandard,
         false, false},
        {"backgroundcolor", QT_TRANSLATE_NOOP("MainWindow", "Background Color"), C::ToolBar, 0,
         NoStandard, false, false},
        {"darkmode", QT_TRANSLATE_NOOP("MainWindow", "Dark Mode"), C::ToolBar, Qt::Key_F10,
         NoStandard, true, true},
        {"fullscreen", QT_TRANSLATE_NOOP("MainWindow", "Full Screen"), C::ToolBar, Qt::Key_F11,
         NoStandard, true, true},
        {"autoscroll", QT_TRANSLATE_NOOP("MainWindow", "Auto Scrolling"), C::ToolBar,
         Qt::Key_ScrollLock, NoStandard, true, true},
        {"findtext", QT_TRANSLATE_NOOP("MainWindow", "Find text"), C::ToolBar, 0,
         QKeySequence::Find, false, true},
        {"search", QT_TRANSLATE_NOOP("MainWindow", "Search"), C::ToolBar, 0, NoStandard, false,
         false},
        // Holds the boss key's setting; the key itself lives on "bosskey_real".
        {"bosskey", QT_TRANSLATE_NOOP("MainWindow", "Boss Key"), C::ToolBar, 0, NoStandard, false,
         false},

        {"prevpage", QT_TRANSLATE_NOOP("MainWindow", "Previous Page"), C::StatusBar, Qt::Key_Left,
         NoStandard, false, true},
        {"nextscreen", QT_TRANSLATE_NOOP("MainWindow", "Next Screen"), C::StatusBar, Qt::Key_Space,
         NoStandard, false, true},
        {"nextpage", QT_TRANSLATE_NOOP("MainWindow", "Next Page"), C::StatusBar, Qt::Key_Right,
         NoStandard, false, true},

        // Bound to what takes the reader off the screen.
        {"bosskey_real", nullptr, C::Window, Qt::ALT | Qt::Key_Z, NoStandard, false, true},
    };
    return table;
}

// Walks the table in order and returns a pointer into it, which the caller must not delete, or
// null for an unknown id. The comparison is case-sensitive: "syncnow" is found, "SyncNow" is not.
const WindowCommand *findWindowCommand(const QString &name)
{
    for (const WindowCommand &command : windowCommands()) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

// Reads the text in the platform's native form, so it must have been saved with NativeText too. An
// empty text has no keys to check and comes back as an empty sequence, the same result as for
// unreadable text.
QKeySequence storedKeySequence(const QString &value)
{
    const QKeySequence sequence(value, QKeySequence::NativeText);
    // A sequence can hold several key combinations, and one unreadable part discards them all:
    // "Ctrl+K, Foo" gives an empty sequence, not Ctrl+K alone. The modifiers are masked off first,
    // so that an unknown key is recognized even when combined with Ctrl or Shift.
    for (int i = 0; i < sequence.count(); ++i) {
        if ((sequence[i] & ~Qt::KeyboardModifierMask) == Qt::Key_unknown)
            return QKeySequence();
    }
    return sequence;
}
