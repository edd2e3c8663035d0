// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QString>

#include <DDialog>

class QListWidget;
class CommandRegistry;

// The shortcut editor: one row per command of the registry placed in the title bar, its menu,
// the tool bar and the status bar, each with the command's caption and its current key
// sequence. "OK" stores every row in "Shotcuts"; "Cancel" stores nothing. Applying the stored
// sequences is the window's step.
class ShotcutSettings : public Dtk::Widget::DDialog
{
    Q_OBJECT
public:
    // Without commands there is nothing to list.
    explicit ShotcutSettings(const CommandRegistry *commands, QWidget *parent = nullptr);

private slots:
    void onButtonClicked(int index, const QString &text);

private:
    void _addHeading(const QString &text);
    void _addRow(const QString &key, const QString &caption, const QKeySequence &sequence);
    void _storeRows();

    QListWidget *m_list = nullptr;
};
