// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>

#include <DDialog>

class QLabel;
class QTreeWidget;
class ReadingStatistics;

namespace QtCharts
{
class QChartView;
}

namespace Dtk
{
namespace Widget
{
class DButtonBoxButton;
}
} // namespace Dtk

// "Reading Statistics": how much the reader has read, on every machine his statistics came
// from. A bar chart of the minutes read each of the last 30 days or each month of this year
// (the switch above it), the books read longest, and the totals. The chart takes its colours
// from the palette, so it follows a dark theme. It shows the figures as they are when it opens.
class StatisticsDialog : public Dtk::Widget::DDialog
{
    Q_OBJECT
public:
    enum class Span { Days, Months };
    static constexpr int Days = 30;
    static constexpr int TopBooks = 10;

    // `today` is the last day of the chart and gives its year.
    StatisticsDialog(const ReadingStatistics &statistics, const QDate &today,
                     QWidget *parent = nullptr);

    // Builds the dialog and runs it through the modal seam: what the window calls.
    static int run(const ReadingStatistics &statistics, const QDate &today, QWidget *parent);

    void showSpan(Span span);
    Span span() const { return m_span; }

    // "2 h 5 min", "12 min".
    static QString durationText(qint64 seconds);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyPalette();

    const ReadingStatistics &m_statistics;
    QDate m_today;
    Span m_span = Span::Days;
    QtCharts::QChartView *m_chartView = nullptr;
    Dtk::Widget::DButtonBoxButton *m_daysButton = nullptr;
    Dtk::Widget::DButtonBoxButton *m_monthsButton = nullptr;
    bool m_applyingPalette = false;
};
