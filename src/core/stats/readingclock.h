// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

class ReadingStatistics;

// Turns what happens in the window into reading time, characters read and books finished, and
// hands them to the statistics. Each event carries its time, so that it can be driven by any
// clock.
//
// Time counts while the window is active and a book is open, from one sign of the reader (a page
// shown, a scroll, the window activated) to the next, when they are at most IdleLimit apart; a
// longer gap counts nothing: the reader stopped at the last sign. A page's characters count when
// the page is left after at least PageDwell on it, once per page and day. A book is finished
// when its last page is shown. Time that runs over midnight goes to each day for its part.
class ReadingClock
{
public:
    static constexpr qint64 IdleLimitSeconds = 3 * 60;
    static constexpr qint64 PageDwellSeconds = 5;

    // `statistics` is not owned and must outlive the clock.
    explicit ReadingClock(ReadingStatistics *statistics);
    ~ReadingClock();
    ReadingClock(const ReadingClock &) = delete;
    ReadingClock &operator=(const ReadingClock &) = delete;

    // The window became active (true) or lost the focus, was minimised or hidden (false).
    void windowActivated(bool active, const QDateTime &at);
    // A page of a book is on the screen: the book opened, or a page turned. `page` counts from 0,
    // `pageCount` is the book's page count, `characters` the page's length.
    void pageShown(const QString &book, int page, int pageCount, qint64 characters,
                   const QDateTime &at);
    // The reader scrolled the page, or did anything else that shows he is reading.
    void activity(const QDateTime &at);
    // The book was closed (another one is opened through pageShown alone), or the reader quits:
    // the page is left and everything is written.
    void bookClosed(const QDateTime &at);
    // Writes what was recorded so far (the statistics' flush).
    void flush();

    QString book() const { return m_book; }

private:
    // Counts the time since the last settled moment up to `at`, if the reader was reading.
    void settle(const QDateTime &at);
    void leavePage(const QDateTime &at);

    ReadingStatistics *m_statistics;
    bool m_active = false;
    QString m_book;
    int m_page = -1;
    qint64 m_characters = 0;
    QDateTime m_pageShownAt;
    QDateTime m_lastSign;
    QDateTime m_countedUntil;
};
