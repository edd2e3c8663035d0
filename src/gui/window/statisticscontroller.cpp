// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window/statisticscontroller.h"

#include <QDate>
#include <QDateTime>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include "core/book/bookbrowser.h"
#include "core/stats/readingclock.h"
#include "core/stats/readingstatistics.h"
#include "core/sync/syncprofile.h"
#include "gui/dialogs/statisticsdialog.h"
#include "gui/reading/shownbook.h"
#include "gui/reading/textcontent.h"

// Turns window activation, page changes and scrolling into timed events for a reading clock, which
// is built with the statistics object. Until that clock exists, `record` queues the events, and
// `clock()` replays them in order once it is made. The first page shown starts the queue;
// activation and scrolling before that only pass by, though the activation state is remembered.
StatisticsController::StatisticsController(const ReaderConfig &config, QWidget *window,
                                           ShownBook *shown, QObject *parent)
    : QObject(parent), m_config(config), m_window(window), m_shown(shown)
{
    window->installEventFilter(this);
    // Scrolling by hand, by key or by the auto scroller is reading too.
    connect(shown->view()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this]() {
        if (!clockWanted())
            return;
        const QDateTime now = QDateTime::currentDateTime();
        record([now](ReadingClock &clock) { clock.activity(now); });
    });
    m_active = window->isActiveWindow();
}

// Defined here, where the types held by the `unique_ptr` members are complete. The clock is
// destroyed before the statistics it points to.
StatisticsController::~StatisticsController() = default;

ReadingStatistics &StatisticsController::statistics()
{
    clock();
    return *m_statistics;
}

ReadingClock &StatisticsController::clock()
{
    if (!m_clock) {
        m_statistics = std::make_unique<ReadingStatistics>(
            ReadingStatistics::defaultFilePath(m_config), SyncProfile(m_config).machineId());
        m_clock = std::make_unique<ReadingClock>(m_statistics.get());
        // With events queued, the first of them already sets the activation state, at its earlier
        // time.
        if (m_pending.isEmpty())
            m_clock->windowActivated(m_active, QDateTime::currentDateTime());
        const QVector<std::function<void(ReadingClock &)>> pending = std::move(m_pending);
        m_pending.clear();
        for (const auto &event : pending)
            event(*m_clock);
    }
    return *m_clock;
}

void StatisticsController::record(std::function<void(ReadingClock &)> event)
{
    if (m_clock) {
        event(*m_clock);
        return;
    }
    if (m_pending.isEmpty()) {
        // Where a clock made now would begin.
        const bool active = m_active;
        const QDateTime now = QDateTime::currentDateTime();
        m_pending.append(
            [active, now](ReadingClock &clock) { clock.windowActivated(active, now); });
        // A page shown at 10:00:00 is replayed at about 10:00:01 still stamped 10:00:00. If
        // something else has made the clock by then, this call changes nothing.
        QTimer::singleShot(StartDelayMs, this, [this]() { clock(); });
    }
    m_pending.append(std::move(event));
}

void StatisticsController::activated(bool active)
{
    // Kept even when no clock is wanted, since a later start takes its state from here.
    m_active = active;
    if (!clockWanted())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    record([active, now](ReadingClock &clock) { clock.windowActivated(active, now); });
}

void StatisticsController::showDialog()
{
    // The time of this session so far counts in what is shown.
    clock().activity(QDateTime::currentDateTime());
    m_clock->flush();
    StatisticsDialog::run(*m_statistics, QDate::currentDate(), m_window);
}

void StatisticsController::pageShown()
{
    const BookBrowser *book = m_shown->book();
    if (!book || !book->textCodec)
        return;
    const QString name = book->bookName;
    const int page = book->currentPage;
    const int pages = book->pageTitles.size();
    const int characters = m_shown->view()->text().size();
    const QDateTime now = QDateTime::currentDateTime();
    // Captured by value: the replay may come after the book or page has changed.
    record([=](ReadingClock &clock) { clock.pageShown(name, page, pages, characters, now); });
}

void StatisticsController::windowClosed()
{
    // Events still queued make the clock now, so a session shorter than the start delay is counted
    // too.
    if (clockWanted())
        clock().bookClosed(QDateTime::currentDateTime());
}

bool StatisticsController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::ActivationChange:
            // A minimised window counts as inactive, whatever `isActiveWindow()` says.
            activated(m_window->isActiveWindow() && !m_window->isMinimized());
            break;
        case QEvent::Hide:
            activated(false);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
