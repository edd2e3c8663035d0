// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QAction;
class QLineEdit;
class QToolBar;

// The tool bar's web search: a box for the text, the "Search" button that searches the web
// for it, and the button's menu of search engines, the chosen one stored and shown in the box.
class WebSearchBox : public QObject
{
    Q_OBJECT
public:
    // Adds the box and the button, showing `command`, to the end of `bar`.
    WebSearchBox(QToolBar *bar, QAction *command);

    QLineEdit *box() const { return m_box; }

    // The box's text searched for with the stored engine.
    void search();
    // An engine of the menu chosen.
    void chooseEngine(QAction *action);

private:
    QLineEdit *m_box;
};
