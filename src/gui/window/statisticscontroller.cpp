// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window/statisticscontroller.h"

#include <QDate>
#include <QDateTime>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

#include "core/book/bookbrowser.h"
#include "core/stats/readingclock.h"
#include "core/stats/readingstatistics.h"
#include "core/sync/syncprofile.h"
#include "gui/dialogs/statisticsdialog.h"
#include "gui/reading/shownbook.h"
#include "gui/reading/textcontent.h"

// Tells a reading clock when the window gains or loses the user, which page is shown and when the
// view scrolls. The clock holds a pointer to the statistics, and clock() makes the two together on
// its first call. Until then scrolling is ignored and activation is merely remembered in m_active,
// to be handed to the clock once it exists.
StatisticsController::StatisticsController(const ReaderConfig &config, QWidget *window,
                                           ShownBook *shown, QObject *parent)
    : QObject(parent), m_config(config), m_window(window), m_shown(shown)
{
    window->installEventFilter(this);
    // Scrolling by hand, by key or by the auto scroller is reading too.
    connect(shown->view()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this]() {
        if (m_clock)
            m_clock->activity(QDateTime::currentDateTime());
    });
    // A window that is already active sends no ActivationChange to say so, so the starting state
    // is read here.
    m_active = window->isActiveWindow();
}

// Defined here because the header only forward-declares the two classes the unique_ptrs delete.
// Members go in reverse order, so the clock dies before the statistics it points to.
StatisticsController::~StatisticsController() = default;

ReadingStatistics &StatisticsController::statistics()
{
    // Called for its side effect: m_statistics is null until clock() has run.
    clock();
    return *m_statistics;
}

ReadingClock &StatisticsController::clock()
{
    if (!m_clock) {
        m_statistics = std::make_unique<ReadingStatistics>(
            ReadingStatistics::defaultFilePath(m_config), SyncProfile(m_config).machineId());
        m_clock = std::make_unique<ReadingClock>(m_statistics.get());
        // The new clock has missed earlier window events, so it starts from the remembered state.
        m_clock->windowActivated(m_active, QDateTime::currentDateTime());
    }
    return *m_clock;
}

void StatisticsController::activated(bool active)
{
    m_active = active;
    if (m_clock)
        m_clock->windowActivated(active, QDateTime::currentDateTime());
}

void StatisticsController::showDialog()
{
    // The time of this session so far counts in what is shown.
    clock().activity(QDateTime::currentDateTime());
    // m_clock can be used directly, since clock() has just made it. The flush must come before the
    // dialog, which reads m_statistics.
    m_clock->flush();
    StatisticsDialog::run(*m_statistics, QDate::currentDate(), m_window);
}

void StatisticsController::pageShown()
{
    const BookBrowser *book = m_shown->book();
    // Returning before clock() keeps a window without a decoded book from creating the statistics.
    if (!book || !book->textCodec)
        return;
    clock().pageShown(book->bookName, book->currentPage, book->pageTitles.size(),
                      m_shown->view()->text().size(), QDateTime::currentDateTime());
}

void StatisticsController::windowClosed()
{
    // Tests m_clock instead of calling clock(), so closing a window that recorded nothing does not
    // create the statistics.
    if (m_clock)
        m_clock->bookClosed(QDateTime::currentDateTime());
}

bool StatisticsController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::ActivationChange:
            // A minimized window counts as left, even if it is still reported active.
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
