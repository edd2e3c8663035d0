// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>

class QAction;
class QLineEdit;
class AutoScroller;
class TextContent;

// Auto scrolling of the page view: a line at a time at the interval of the tool bar's box,
// a pause at the page's end before the next page and at its top before scrolling on. The
// command's check mark says whether it is on.
class AutoScrolling : public QObject
{
    Q_OBJECT
public:
    // `nextPage` turns to the next page at the end of a page.
    AutoScrolling(TextContent *view, QAction *command, QLineEdit *intervalBox,
                  std::function<void()> nextPage, QObject *parent = nullptr);

    // The command toggled: scrolling starts at the box's interval, or stops.
    void toggled();
    // One step of the step timer: a line down, or a pause at the page's end or top.
    void step();
    // The end of a pause: the next page after the end of one, scrolling again after its top.
    void endPause();

private:
    void _startFromViewBottom();
    void _stepDown();

    TextContent *m_view;
    QAction *m_command;
    QLineEdit *m_intervalBox;
    std::function<void()> m_nextPage;
    AutoScroller *m_scroller;
};
