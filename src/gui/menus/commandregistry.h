// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAction>
#include <QHash>
#include <QObject>
#include <QString>

#include <vector>

#include "gui/window/windowcommands.h"

class QWidget;

// One action per command of the window's table (windowCommands()), named after its id, with
// its translated caption, its default key and its check mark. The controller that does a
// command binds its own handler to it; the bars show the actions where the table places them;
// the shortcut editor lists them and the stored keys of "Shotcuts" are applied to them.
class CommandRegistry : public QObject
{
    Q_OBJECT
public:
    // The commands that work with every bar hidden are added to `window`.
    explicit CommandRegistry(QWidget *window);

    // The command's action; null for an id the table does not have.
    QAction *action(const QString &id) const;
    // The action whose key the command's stored key sets: the boss key's is "bosskey_real",
    // which works with the tool bar hidden; every other command's is its own.
    QAction *keyHolder(const QString &id) const;
    // The commands at `placement`, in the table's order.
    std::vector<const WindowCommand *> placed(WindowCommand::Placement placement) const;

    // Runs `method` of `receiver` (or a function) each time the command is triggered.
    template <typename Receiver, typename Method>
    QMetaObject::Connection bind(const char *id, const Receiver *receiver, Method method)
    {
        return connect(_bound(id), &QAction::triggered, receiver, method);
    }

    // Gives every command placed on a bar or in the title bar's menu the key stored for it in
    // "Shotcuts", where one is stored.
    void applyStoredKeys();

private:
    QAction *_bound(const char *id) const;

    QHash<QString, QAction *> m_actions;
};
