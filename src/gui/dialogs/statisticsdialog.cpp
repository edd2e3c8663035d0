// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/statisticsdialog.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>

#include <DButtonBox>

#include "core/stats/readingstatistics.h"
#include "gui/dialogs/modalseam.h"

#include <algorithm>
#include <cmath>

// Shows reading statistics in a dialog that is laid out once and whose chart is rebuilt on demand.
// The constructor fills the totals and the book table and ends in showSpan(), which a click on
// either switch button calls again. showSpan() throws the old series and axes away, asks
// m_statistics for the minutes of the chosen span and finishes with applyPalette(), since new
// chart parts start out in theme colours. changeEvent() recolours the same chart without
// rebuilding it. The statistics are held by reference, so they must outlive the dialog.
DWIDGET_USE_NAMESPACE
using namespace QtCharts;

namespace
{
// A round top for the minutes axis, so that its ticks fall on whole numbers.
double axisTop(const QVector<double> &minutes)
{
    // max_element() of an empty range gives its end, which must not be dereferenced; no data
    // counts as 0.
    const double highest =
        minutes.isEmpty() ? 0.0 : *std::max_element(minutes.begin(), minutes.end());
    // This also keeps 0 away from the logarithm below.
    if (highest <= 10)
        return 10;
    const double step = std::pow(10.0, std::floor(std::log10(highest)));
    // Rounds up to a multiple of half the leading power of ten: 137 has step 100 and gives 3 * 50
    // = 150, 42 has step 10 and gives 9 * 5 = 45. Above 10 the result is a multiple of 5, so the
    // five gaps between the axis's six ticks are whole numbers.
    return std::ceil(highest / (step / 2)) * (step / 2);
}

QLabel *valueLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}
} // namespace

StatisticsDialog::StatisticsDialog(const ReadingStatistics &statistics, const QDate &today,
                                   QWidget *parent)
    : DDialog(parent), m_statistics(statistics), m_today(today)
{
    setTitle(tr("Reading Statistics"));
    setObjectName(QStringLiteral("statistics"));
    setMinimumWidth(640);

    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *switchBox = new DButtonBox(content);
    m_daysButton = new DButtonBoxButton(tr("Last 30 days"), switchBox);
    m_daysButton->setObjectName(QStringLiteral("statsdays"));
    m_monthsButton = new DButtonBoxButton(tr("This year"), switchBox);
    m_monthsButton->setObjectName(QStringLiteral("statsmonths"));
    // True makes the buttons checkable; without it setChecked() in showSpan() would have no
    // effect.
    switchBox->setButtonList({m_daysButton, m_monthsButton}, true);
    auto *switchRow = new QHBoxLayout;
    switchRow->addStretch();
    switchRow->addWidget(switchBox);
    switchRow->addStretch();
    layout->addLayout(switchRow);
    // clicked, not toggled: showSpan() checks a button itself, and toggled would call it again.
    connect(m_daysButton, &DButtonBoxButton::clicked, this, [this] { showSpan(Span::Days); });
    connect(m_monthsButton, &DButtonBoxButton::clicked, this, [this] { showSpan(Span::Months); });

    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    m_chartView = new QChartView(chart, content);
    m_chartView->setObjectName(QStringLiteral("statschart"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setMinimumHeight(260);
    layout->addWidget(m_chartView, 1);

    const ReadingStatistics::Totals totals = statistics.totals();
    auto *figures = new QFormLayout;
    figures->addRow(tr("Time read:"),
                    valueLabel("statstime", durationText(totals.seconds), content));
    figures->addRow(tr("Characters read:"),
                    valueLabel("statscharacters", QLocale().toString(totals.characters), content));
    figures->addRow(tr("Books finished:"),
                    valueLabel("statsfinished", QLocale().toString(totals.booksFinished), content));
    figures->addRow(tr("Days with reading:"),
                    valueLabel("statsdaysread", QLocale().toString(totals.days), content));
    layout->addLayout(figures);

    auto *booksTitle = new QLabel(tr("Books read longest"), content);
    QFont bold = booksTitle->font();
    bold.setBold(true);
    booksTitle->setFont(bold);
    layout->addWidget(booksTitle);
    auto *books = new QTreeWidget(content);
    books->setObjectName(QStringLiteral("statsbooks"));
    books->setRootIsDecorated(false);
    books->setSelectionMode(QAbstractItemView::NoSelection);
    books->setFocusPolicy(Qt::NoFocus);
    books->setHeaderLabels({tr("Book"), tr("Time read"), tr("Characters"), tr("Finished")});
    const QVector<ReadingStatistics::BookTotal> top = statistics.topBooks(TopBooks);
    for (const ReadingStatistics::BookTotal &book : top) {
        auto *row = new QTreeWidgetItem(books);
        row->setText(0, book.book);
        row->setText(1, durationText(book.seconds));
        row->setText(2, QLocale().toString(book.characters));
        row->setText(3, book.finished ? tr("Yes") : QString());
        for (int column = 1; column < 4; ++column)
            row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    books->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < 4; ++column)
        books->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // Room for 3 to 6 rows: two books still get 3, ten get 6 and the rest scroll. Without rows
    // sizeHintForRow(0) is -1, which does not matter because the table is then hidden.
    books->setFixedHeight(books->header()->sizeHint().height() +
                          books->sizeHintForRow(0) * std::max(3, std::min(int(top.size()), 6)) +
                          2 * books->frameWidth());
    books->setVisible(!top.isEmpty());
    layout->addWidget(books);
    auto *empty =
        new QLabel(tr("Nothing read yet: the time you spend reading shows here."), content);
    empty->setObjectName(QStringLiteral("statsempty"));
    empty->setWordWrap(true);
    empty->setVisible(top.isEmpty());
    layout->addWidget(empty);

    addContent(content);
    const int close = addButton(tr("Close"), true, ButtonRecommend);
    getButton(close)->setObjectName(QStringLiteral("statsclose"));

    m_daysButton->setChecked(true);
    // Comes last because it uses the chart view and both buttons.
    showSpan(Span::Days);
}

int StatisticsDialog::run(const ReadingStatistics &statistics, const QDate &today, QWidget *parent)
{
    // The dialog lives on the stack until execDialog() returns, so `statistics` has to last just
    // for this call.
    StatisticsDialog dialog(statistics, today, parent);
    return ModalSeam::execDialog(&dialog);
}

QString StatisticsDialog::durationText(qint64 seconds)
{
    // Rounds to the nearest minute, with negative input taken as 0: 29 s gives 0, 30 s gives 1,
    // and 3570 s gives 60, shown as "1 h 0 min".
    const qint64 minutes = (std::max<qint64>(seconds, 0) + 30) / 60;
    if (minutes < 60)
        return tr("%1 min").arg(minutes);
    return tr("%1 h %2 min").arg(minutes / 60).arg(minutes % 60);
}

void StatisticsDialog::showSpan(Span span)
{
    m_span = span;
    (span == Span::Days ? m_daysButton : m_monthsButton)->setChecked(true);
    QChart *chart = m_chartView->chart();
    chart->removeAllSeries();
    // removeAllSeries() deletes the series, but removeAxis() hands the axis back to the caller, so
    // it is deleted here. axes() returns a list of its own, which the removals do not change.
    const auto axes = chart->axes();
    for (QAbstractAxis *axis : axes) {
        chart->removeAxis(axis);
        delete axis;
    }

    QVector<double> minutes;
    QAbstractAxis *horizontal = nullptr;
    const QLocale locale;
    if (span == Span::Days) {
        minutes = m_statistics.minutesPerDay(m_today, Days);
        // 29 days before today, which puts today at position 29, the last bar.
        const QDate first = m_today.addDays(1 - Days);
        // Thirty dates do not fit side by side: one a week, counted back from today, under
        // its bar.
        auto *dates = new QCategoryAxis;
        // Bars are centred on 0 to 29; half a unit more at either end keeps the outer bars whole.
        dates->setRange(-0.5, Days - 0.5);
        dates->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // (30 - 1) % 7 is 1, so the labels stand at 1, 8, 15, 22 and 29, the last being today.
        for (int day = (Days - 1) % 7; day < Days; day += 7)
            dates->append(locale.toString(first.addDays(day), tr("M/d")), day);
        horizontal = dates;
        chart->setTitle(tr("Minutes read per day"));
    } else {
        minutes = m_statistics.minutesPerMonth(m_today.year());
        auto *months = new QBarCategoryAxis;
        for (int month = 1; month <= 12; ++month)
            months->append(locale.monthName(month, QLocale::ShortFormat));
        horizontal = months;
        chart->setTitle(tr("Minutes read per month in %1").arg(m_today.year()));
    }

    auto *set = new QBarSet(tr("Minutes"));
    // Rounds to a tenth of a minute: 12.34 becomes 12.3.
    for (double value : qAsConst(minutes))
        set->append(std::round(value * 10) / 10);
    auto *series = new QBarSeries;
    series->setBarWidth(0.7);
    series->append(set);
    // The series and an axis must both be in the chart before attachAxis() can join them.
    chart->addSeries(series);
    chart->addAxis(horizontal, Qt::AlignBottom);
    series->attachAxis(horizontal);
    auto *values = new QValueAxis;
    values->setRange(0, axisTop(minutes));
    // Six ticks make five gaps: a top of 150 is labelled 0, 30, 60 and so on. "%d" prints whole
    // numbers, which axisTop() provides for.
    values->setTickCount(6);
    values->setLabelFormat(QStringLiteral("%d"));
    values->setTitleText(tr("Minutes"));
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    applyPalette();
}

void StatisticsDialog::changeEvent(QEvent *event)
{
    DDialog::changeEvent(event);
    // The chart view is still null if the event arrives while the constructor is setting up the
    // dialog, and the flag is set while applyPalette() itself is at work.
    if (event->type() == QEvent::PaletteChange && m_chartView && !m_applyingPalette)
        applyPalette();
}

// The chart's own themes, then the palette's colours over them: the chart sits in the dialog
// like any other part of it, light or dark.
void StatisticsDialog::applyPalette()
{
    m_applyingPalette = true;
    const QPalette colours = palette();
    const QColor window = colours.color(QPalette::Window);
    const QColor text = colours.color(QPalette::WindowText);
    QChart *chart = m_chartView->chart();
    // Must come first, since setTheme() overwrites brushes and colours set before it. Lightness
    // runs from 0 to 255, so 128 splits dark windows from light ones.
    chart->setTheme(window.lightness() < 128 ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    chart->setBackgroundBrush(window);
    chart->setBackgroundRoundness(0);
    chart->setTitleBrush(text);
    m_chartView->setBackgroundBrush(window);
    QColor grid = text;
    grid.setAlpha(40);
    const auto axes = chart->axes();
    for (QAbstractAxis *axis : axes) {
        axis->setLabelsBrush(text);
        axis->setTitleBrush(text);
        axis->setLinePenColor(grid);
        axis->setGridLineColor(grid);
    }
    const auto series = chart->series();
    for (QAbstractSeries *each : series) {
        if (auto *bars = qobject_cast<QBarSeries *>(each)) {
            const auto sets = bars->barSets();
            for (QBarSet *set : sets) {
                set->setColor(colours.color(QPalette::Highlight));
                // The border gets the fill's colour, or the theme's own outline would show round
                // the bars.
                set->setBorderColor(colours.color(QPalette::Highlight));
            }
        }
    }
    m_applyingPalette = false;
}
