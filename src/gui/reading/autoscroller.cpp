// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/reading/autoscroller.h"

#include <QTimer>

// Runs two separate timers: start() and resume() drive the repeating steps, pause() stops them and
// arms the single shot. Nothing here resumes the steps when a pause ends; whoever receives that
// timeout must call resume().
AutoScroller::AutoScroller(QObject *parent)
    : QObject(parent), m_step(new QTimer(this)), m_pause(new QTimer(this))
{
    m_step->setObjectName(QStringLiteral("autoscroll_timer"));
    m_step->setInterval(DefaultInterval);
    m_pause->setObjectName(QStringLiteral("autoscroll_pause"));
    m_pause->setSingleShot(true);
}

int AutoScroller::intervalFromText(const QString &text, bool *valid)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok, 10);
    if (valid)
        *valid = ok;
    if (!ok)
        return DefaultInterval;
    // "50" and "-3" both give 100, with *valid true.
    return qMax(number, MinimumInterval);
}

void AutoScroller::start(int interval)
{
    m_step->start(interval);
}

void AutoScroller::stop()
{
    m_step->stop();
}

void AutoScroller::pause(int msec)
{
    m_step->stop();
    m_pause->start(msec);
}

void AutoScroller::resume()
{
    // Before any start() the interval is the constructor's DefaultInterval.
    m_step->start();
}
