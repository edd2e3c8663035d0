// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QString>

#include <DDialog>

class QListWidget;

// The shortcut editor: one row per command button that the main window actually has in its
// title bar, tool bars and status bar, each with the button's caption and its current key
// sequence. "OK" stores every row in "Shotcuts"; "Cancel" stores nothing. Applying the stored
// sequences is the window's step.
class ShotcutSettings : public Dtk::Widget::DDialog
{
    Q_OBJECT
public:
    explicit ShotcutSettings(QWidget *parent = nullptr);

private slots:
    void onButtonClicked(int index, const QString &text);

private:
    void _addHeading(const QString &text);
    void _addRow(const QString &key, const QString &caption, const QKeySequence &sequence);
    void _storeRows();

    QListWidget *m_list = nullptr;
};
