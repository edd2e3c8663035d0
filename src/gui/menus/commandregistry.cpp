// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/menus/commandregistry.h"

#include <QCoreApplication>
#include <QWidget>

#include "core/settings/readerconfig.h"

// Builds the window's actions from the command table and keeps them in a hash under their object
// names. Lookups, handler binding and key changes go through that hash, which is filled only here.
// Stored keys applied later replace the default ones set here.
CommandRegistry::CommandRegistry(QWidget *window) : QObject(window)
{
    for (const WindowCommand &command : windowCommands()) {
        auto *action = new QAction(this);
        if (command.caption)
            action->setText(QCoreApplication::translate("MainWindow", command.caption));
        action->setObjectName(command.objectName());
        action->setCheckable(command.checkable);
        action->setShortcut(command.defaultSequence());
        // A shortcut fires only through a widget that holds its action, so these need the window
        // itself.
        if (command.onWindow)
            window->addAction(action);
        m_actions.insert(command.objectName(), action);
    }
}

QAction *CommandRegistry::action(const QString &id) const
{
    return m_actions.value(id);
}

QAction *CommandRegistry::keyHolder(const QString &id) const
{
    return action(id == QLatin1String("bosskey") ? QStringLiteral("bosskey_real") : id);
}

std::vector<const WindowCommand *> CommandRegistry::placed(WindowCommand::Placement placement) const
{
    std::vector<const WindowCommand *> found;
    for (const WindowCommand &command : windowCommands()) {
        // The pointers refer to the table's own entries and hold only while those stay in place.
        if (command.placement == placement)
            found.push_back(&command);
    }
    return found;
}

void CommandRegistry::applyStoredKeys()
{
    ReaderConfig *config = ReaderConfig::Instance();
    for (const WindowCommand &command : windowCommands()) {
        if (command.placement == WindowCommand::Window)
            continue;
        const QString id = command.objectName();
        const QString value = config->value(ConfigKeys::ShotcutsGroup, id, QString()).toString();
        // An empty value leaves the default key. A key stored under "bosskey" lands on
        // "bosskey_real", which the table must contain, as the result is used unchecked.
        if (!value.isEmpty())
            keyHolder(id)->setShortcut(storedKeySequence(value));
    }
}

QAction *CommandRegistry::_bound(const char *id) const
{
    QAction *found = action(QLatin1String(id));
    // A misspelt id is a mistake in the program, not in anything the user did.
    Q_ASSERT_X(found, "CommandRegistry::bind", id);
    return found;
}
