// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QVector>

#include <functional>
#include <memory>

class QWidget;
class ReaderConfig;
class ReadingClock;
class ReadingStatistics;
class ShownBook;

// What the reader has read: the clock is told when the window gains and loses the user, when a
// page is shown and when the page moves under the reader's eyes, and the figures go to their
// own file beside the settings. "Reading Statistics…" shows them.
class StatisticsController : public QObject
{
    Q_OBJECT
public:
    StatisticsController(const ReaderConfig &config, QWidget *window, ShownBook *shown,
                         QObject *parent = nullptr);
    ~StatisticsController() override;

    void showDialog();
    // The open book's page as it is now shown.
    void pageShown();
    // The window closes: what was read until now is kept.
    void windowClosed();

    // Made shortly after the first page shown (or when asked for): a reader that shows no book
    // writes nothing, not even the machine's name for the figures. Until then the clock's events
    // wait, with their times, so the figures are those of a clock made at once; reading the
    // file of years of figures is kept off the window's first frame.
    ReadingStatistics &statistics();
    static constexpr int StartDelayMs = 1000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ReadingClock &clock();
    // `event` told to the clock, or kept for it while it is not made yet.
    void record(std::function<void(ReadingClock &)> event);
    bool clockWanted() const { return m_clock || !m_pending.isEmpty(); }
    void activated(bool active);

    const ReaderConfig &m_config;
    QWidget *m_window;
    ShownBook *m_shown;
    std::unique_ptr<ReadingStatistics> m_statistics;
    std::unique_ptr<ReadingClock> m_clock;
    QVector<std::function<void(ReadingClock &)>> m_pending;
    bool m_active = false;
};
