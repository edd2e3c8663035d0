// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/reading/autoscrolling.h"

#include <QAction>
#include <QLineEdit>
#include <QTimer>

#include "gui/reading/autoscroller.h"
#include "gui/reading/textcontent.h"

AutoScrolling::AutoScrolling(TextContent *view, QAction *command, QLineEdit *intervalBox,
                             std::function<void()> nextPage, QObject *parent)
    : QObject(parent), m_view(view), m_command(command), m_intervalBox(intervalBox),
      m_nextPage(std::move(nextPage)), m_scroller(new AutoScroller(parent))
{
    connect(m_scroller->stepTimer(), &QTimer::timeout, this, &AutoScrolling::step);
    // One pause timer rather than a single-shot call per pause: a new pause replaces the one
    // pending, and a test can fire it.
    connect(m_scroller->pauseTimer(), &QTimer::timeout, this, &AutoScrolling::endPause);
}

void AutoScrolling::toggled()
{
    // The action has toggled its check mark already. Switching off always stops.
    if (!m_command->isChecked()) {
        m_scroller->stop();
        return;
    }
    // No page shown yet: nothing to scroll, though the check mark stays.
    if (m_view->text().isNull())
        return;
    int interval = AutoScroller::DefaultInterval;
    if (m_intervalBox) {
        bool valid = false;
        interval = AutoScroller::intervalFromText(m_intervalBox->text(), &valid);
        if (!valid)
            m_intervalBox->setText(QString::number(AutoScroller::DefaultInterval));
    }
    _startFromViewBottom();
    m_scroller->start(interval);
}

void AutoScrolling::step()
{
    // The end of the beginning of a long page shown first is not the end of the page.
    if (m_view->isShowingBeginning() && m_view->textCursor().atEnd())
        m_view->showWholePage();
    const QTextCursor cursor = m_view->textCursor();
    if (cursor.atEnd())
        m_scroller->pause(AutoScroller::PageEndPause);
    else if (cursor.atStart())
        m_scroller->pause(AutoScroller::PageTopPause);
    else
        _stepDown();
}

// One line down. On the last line there is no line below and the cursor would stay put for
// ever, short of the end: it goes to the end of the page instead, where the next step pauses.
void AutoScrolling::_stepDown()
{
    const int from = m_view->textCursor().position();
    m_view->moveCursor(QTextCursor::Down);
    if (m_view->textCursor().position() == from)
        m_view->moveCursor(QTextCursor::End);
}

void AutoScrolling::endPause()
{
    // Switched off during the pause: it stays off.
    if (!m_command->isChecked())
        return;
    const QTextCursor cursor = m_view->textCursor();
    if (cursor.atEnd())
        m_nextPage(); // on the last page this fails, and the pause comes round again
    else if (cursor.atStart())
        _startFromViewBottom();
    m_scroller->resume();
}

// Puts the cursor on the last line the view shows, so that the next step down scrolls at once.
// On a page shorter than the view, or scrolled to its end, that is the end of the page.
void AutoScrolling::_startFromViewBottom()
{
    m_view->setTextCursor(m_view->cursorForPosition(QPoint(0, m_view->height())));
}
