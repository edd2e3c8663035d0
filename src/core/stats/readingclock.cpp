// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/stats/readingclock.h"

#include "core/stats/readingstatistics.h"

// Turns window events into calls on the statistics. Each event method first settles the time up to
// its own moment, judged by the state before the event, and only then changes the page, the book
// or the last sign. Leaving a page reports its characters, and closing the book or losing focus
// also flushes.
ReadingClock::ReadingClock(ReadingStatistics *statistics) : m_statistics(statistics) {}

ReadingClock::~ReadingClock() = default;

void ReadingClock::settle(const QDateTime &at)
{
    // The limit runs from the last sign, not from the moment counted up to. With a sign at 10:00,
    // an event at 10:02 adds 120 seconds; one at 10:04 adds none.
    if (m_active && !m_book.isEmpty() && m_lastSign.isValid() && m_countedUntil.isValid() &&
        at > m_countedUntil && m_lastSign.secsTo(at) <= IdleLimitSeconds) {
        // Split at each midnight on the way.
        QDateTime from = m_countedUntil;
        while (from.date() < at.date()) {
            const QDateTime midnight(from.date().addDays(1), QTime(0, 0), from.timeSpec());
            m_statistics->addSeconds(m_book, from.date(), from.secsTo(midnight));
            from = midnight;
        }
        m_statistics->addSeconds(m_book, from.date(), from.secsTo(at));
    }
    // Later than a moment counted or passed over: a clock set back leaves it where it was.
    if (!m_countedUntil.isValid() || at > m_countedUntil)
        m_countedUntil = at;
}

void ReadingClock::leavePage(const QDateTime &at)
{
    if (!m_book.isEmpty() && m_page >= 0 && m_pageShownAt.isValid() &&
        m_pageShownAt.secsTo(at) >= PageDwellSeconds)
        m_statistics->countPage(m_book, at.date(), m_page, m_characters);
    m_page = -1;
    m_pageShownAt = QDateTime();
}

void ReadingClock::windowActivated(bool active, const QDateTime &at)
{
    settle(at);
    m_active = active;
    if (active)
        m_lastSign = at;
    else
        flush();
}

void ReadingClock::pageShown(const QString &book, int page, int pageCount, qint64 characters,
                             const QDateTime &at)
{
    settle(at);
    // Must run before the members change, so that the page left is credited to its own book and
    // length.
    if (book != m_book || page != m_page)
        leavePage(at);
    if (book != m_book) {
        flush();
        m_book = book;
    }
    // The same page shown again keeps its start, so its dwell goes on.
    if (m_page != page) {
        m_page = page;
        m_pageShownAt = at;
    }
    m_characters = characters;
    m_lastSign = at;
    if (!book.isEmpty() && pageCount > 0 && page == pageCount - 1)
        m_statistics->markFinished(book, at.date());
}

void ReadingClock::activity(const QDateTime &at)
{
    settle(at);
    m_lastSign = at;
}

void ReadingClock::bookClosed(const QDateTime &at)
{
    settle(at);
    leavePage(at);
    m_book.clear();
    flush();
}

void ReadingClock::flush()
{
    m_statistics->flush();
}
