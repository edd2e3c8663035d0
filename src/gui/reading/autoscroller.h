// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QTimer;

// The time keeping of auto scrolling: a repeating timer for the line steps and one pending
// pause at a page's end or top. What a step and the end of a pause do is the window's; it
// connects the two timers' timeout() to its slots. Both timers are children with object names
// ("autoscroll_timer", "autoscroll_pause"), so a test finds them and fires them at once.
class AutoScroller : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultInterval = 500;
    static constexpr int MinimumInterval = 100;
    static constexpr int PageEndPause = 1000;
    static constexpr int PageTopPause = 2000;

    explicit AutoScroller(QObject *parent = nullptr);

    // The interval box's text in milliseconds: a whole number in decimal, spaces around it
    // allowed, raised to MinimumInterval. Anything else is no interval: *valid is set false
    // and DefaultInterval is given.
    static int intervalFromText(const QString &text, bool *valid);

    QTimer *stepTimer() const { return m_step; }
    QTimer *pauseTimer() const { return m_pause; }

    // Steps at this interval from now on.
    void start(int interval);
    // Steps stop. A pause already pending stays pending: its end looks for itself whether
    // scrolling is still wanted.
    void stop();
    // Steps stop and the pause timer fires once after msec; a pause pending is replaced.
    void pause(int msec);
    // Steps again at the interval last started with.
    void resume();

private:
    QTimer *m_step = nullptr;
    QTimer *m_pause = nullptr;
};
