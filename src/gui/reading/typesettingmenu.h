// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QActionGroup;
class QMenu;
class TextContent;

// "Typesetting" in the title-bar menu: the width of the text column, the paragraph indent,
// what becomes of blank lines, and hard-wrapped lines joined; each choice is stored and shown
// at once.
class TypesettingMenu : public QObject
{
    Q_OBJECT
public:
    explicit TypesettingMenu(TextContent *view, QObject *parent = nullptr);

    // The stored choices on the view.
    void applyStored();
    // The menu, as a submenu of `parent`, its entries checked as stored.
    QMenu *addMenu(QMenu *parent);

private:
    void apply();

    TextContent *m_view;
};
