// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>

#include "core/stats/readingstatistics.h"
#include "gui/dialogs/modalseam.h"
#include "gui/dialogs/statisticsdialog.h"
#include "windowfixture.h"

using namespace QtCharts;

namespace
{
// Fills a ReadingStatistics with known reading times, opens a StatisticsDialog on it for a fixed
// day and reads the result back from the dialog's widgets. The helpers find the chart and the
// labels by object name and turn them into plain values, which the tests compare with sums worked
// out by hand. QTest calls init() before a test function or data row and cleanup() after it, so no
// reading time passes from one to the next. Times go in as seconds and come out of the chart as
// minutes.
const QString Here = QStringLiteral("machine-here");
// Handed to the dialog as its current day, so the expected bars and labels do not depend on the
// clock. The 30 days ending here begin on 13 February.
const QDate Today(2026, 3, 14);

// Group separators vary with the locale, so only the digits are compared: "1,234,567" and
// "1.234.567" both give "1234567".
QString digits(const QString &text)
{
    QString only;
    for (const QChar c : text) {
        if (c.isDigit())
            only += c;
    }
    return only;
}

QChart *chartOf(const QWidget &dialog)
{
    // Null when no chart view has this name; the chart itself stays owned by the view.
    auto *view = dialog.findChild<QChartView *>(QStringLiteral("statschart"));
    return view ? view->chart() : nullptr;
}

// The minutes the chart's bars stand for, in order.
QVector<double> bars(const QWidget &dialog)
{
    QVector<double> values;
    QChart *chart = chartOf(dialog);
    // The chart must hold exactly one series with one set. Anything else gives an empty list,
    // which then fails the caller's size or value check.
    if (!chart || chart->series().size() != 1)
        return values;
    auto *series = qobject_cast<QBarSeries *>(chart->series().first());
    if (!series || series->barSets().size() != 1)
        return values;
    QBarSet *set = series->barSets().first();
    for (int i = 0; i < set->count(); ++i)
        values.append(set->at(i));
    return values;
}

// The labels under the bars: a label for each bar, or (for the days) the bar each label stands
// under.
QStringList categories(const QWidget &dialog)
{
    QChart *chart = chartOf(dialog);
    if (!chart)
        return {};
    const auto axes = chart->axes(Qt::Horizontal);
    if (axes.isEmpty())
        return {};
    // This axis has a label for each bar, so the order alone tells where a label stands. The other
    // kind sets labels at chosen values, so there the value has to go into the text.
    if (auto *bars = qobject_cast<QBarCategoryAxis *>(axes.first()))
        return bars->categories();
    QStringList labels;
    if (auto *marks = qobject_cast<QCategoryAxis *>(axes.first())) {
        // endValue() is a floating-point number, but arg() writes a whole one without a fraction:
        // the label 2/14 ending at 1.0 becomes "2/14@1".
        for (const QString &label : marks->categoriesLabels())
            labels.append(QStringLiteral("%1@%2").arg(label).arg(marks->endValue(label)));
    }
    return labels;
}

QString labelText(const QWidget &dialog, const char *name)
{
    auto *label = dialog.findChild<QLabel *>(QString::fromLatin1(name));
    // A missing label gives a text such as "<no statstime>", so the failed comparison names the
    // widget that was not found.
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}
} // namespace

class StatisticsDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void barsHoldTheStoredMinutesOfTheLast30Days();
    void switchShowsTheMonthsOfTheYear();
    void totalsAndBooksReadLongest();
    void nothingReadYet();
    void chartFollowsTheTheme_data();
    void chartFollowsTheTheme();
    void runGoesThroughTheModalSeam();

private:
    WindowFixture m_fixture;
    // Declared after the fixture and so destroyed before it, as its file path lies in the
    // fixture's directory.
    std::unique_ptr<ReadingStatistics> m_stats;
};

void StatisticsDialogTest::init()
{
    QVERIFY(m_fixture.setUp());
    // Needs the fixture set up first, because the fixture's directory supplies the path.
    m_stats = std::make_unique<ReadingStatistics>(
        m_fixture.dir->filePath(QStringLiteral("stats.jsonl")), Here);
}

void StatisticsDialogTest::cleanup()
{
    // The reverse order of init(): the statistics go before the directory they were given.
    m_stats.reset();
    m_fixture.tearDown();
}

void StatisticsDialogTest::barsHoldTheStoredMinutesOfTheLast30Days()
{
    m_stats->addSeconds(QStringLiteral("A"), Today, 45 * 60);
    m_stats->addSeconds(QStringLiteral("B"), Today, 15 * 60);
    // Not a whole number of minutes, to show that the bars keep the fraction: 90 seconds are 1.5.
    m_stats->addSeconds(QStringLiteral("A"), Today.addDays(-1), 90);
    m_stats->addSeconds(QStringLiteral("A"), Today.addDays(-29), 20 * 60);
    m_stats->addSeconds(QStringLiteral("A"), Today.addDays(-30), 99 * 60); // before the 30 days
    // Another machine's reading of the same day counts as well.
    ReadingStatistics::Table there;
    // The key is machine, day and book. The machine differs, so this stands beside the 45 minutes
    // already held for the same book and day instead of replacing them: 45 + 15 + 10 = 70.
    there[{QStringLiteral("machine-there"), Today, QStringLiteral("A")}].seconds = 10 * 60;
    QVERIFY(m_stats->mergeJson(ReadingStatistics::toJson(there)));

    StatisticsDialog dialog(*m_stats, Today);
    dialog.show();
    const QVector<double> values = bars(dialog);
    // Checked before at(), which needs a valid index. Bar i is the day 29 - i days before today,
    // so 29 is today, 28 yesterday and 0 the oldest day.
    QCOMPARE(values.size(), 30);
    QCOMPARE(values.at(29), 70.0);
    QCOMPARE(values.at(28), 1.5);
    QCOMPARE(values.at(0), 20.0);
    double sum = 0;
    for (double value : values)
        sum += value;
    // 70 + 1.5 + 20. The 99 minutes from one day too early would show up here if they were put
    // into the first or any other bar.
    QCOMPARE(sum, 91.5);
    // The bars are labelled with their days: the last one today, the first 29 days before.
    // A date every week, under its bar, the last one today's.
    QCOMPARE(categories(dialog), (QStringList{"2/14@1", "2/21@8", "2/28@15", "3/7@22", "3/14@29"}));
}

void StatisticsDialogTest::switchShowsTheMonthsOfTheYear()
{
    m_stats->addSeconds(QStringLiteral("A"), QDate(2026, 1, 5), 30 * 60);
    m_stats->addSeconds(QStringLiteral("A"), QDate(2026, 1, 6), 30 * 60);
    m_stats->addSeconds(QStringLiteral("A"), Today, 12 * 60);
    // The day just before the year begins; its 600 minutes must not slip into January.
    m_stats->addSeconds(QStringLiteral("A"), QDate(2025, 12, 31), 600 * 60); // last year

    StatisticsDialog dialog(*m_stats, Today);
    dialog.show();
    auto *months = dialog.findChild<QAbstractButton *>(QStringLiteral("statsmonths"));
    QVERIFY(months);
    months->click();
    QCOMPARE(dialog.span(), StatisticsDialog::Span::Months);
    // January has 30 + 30 minutes and March 12. The months still to come keep their bars, at zero.
    QCOMPARE(bars(dialog), (QVector<double>{60, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(categories(dialog).size(), 12);
    QCOMPARE(categories(dialog).first(), QStringLiteral("Jan"));
    QVERIFY(chartOf(dialog)->title().contains(QLatin1String("2026")));

    dialog.findChild<QAbstractButton *>(QStringLiteral("statsdays"))->click();
    QCOMPARE(dialog.span(), StatisticsDialog::Span::Days);
    QCOMPARE(bars(dialog).size(), 30);
    // Today's 12 minutes again, now as a day's bar; the January readings are older than the 30
    // days.
    QCOMPARE(bars(dialog).last(), 12.0);
}

void StatisticsDialogTest::totalsAndBooksReadLongest()
{
    m_stats->addSeconds(QStringLiteral("三体"), Today, 2 * 3600 + 5 * 60);
    // Too old for either view of the chart, yet part of the totals: the book has 125 + 60 = 185
    // minutes, or 3 h 5 min.
    m_stats->addSeconds(QStringLiteral("三体"), Today.addDays(-400), 3600);
    m_stats->addSeconds(QStringLiteral("Short"), Today, 7 * 60);
    QVERIFY(m_stats->countPage(QStringLiteral("三体"), Today, 1, 1234000));
    QVERIFY(m_stats->countPage(QStringLiteral("Short"), Today, 1, 567));
    m_stats->markFinished(QStringLiteral("Short"), Today);

    StatisticsDialog dialog(*m_stats, Today);
    dialog.show();
    // 185 minutes of one book and 7 of the other make 192.
    QCOMPARE(labelText(dialog, "statstime"), QStringLiteral("3 h 12 min"));
    QCOMPARE(digits(labelText(dialog, "statscharacters")), QStringLiteral("1234567"));
    QCOMPARE(labelText(dialog, "statsfinished"), QStringLiteral("1"));
    // Today and the day 400 days back. Two books read on the same day count as one day.
    QCOMPARE(labelText(dialog, "statsdaysread"), QStringLiteral("2"));

    auto *books = dialog.findChild<QTreeWidget *>(QStringLiteral("statsbooks"));
    QVERIFY(books);
    // isVisible() is true only while the parents are shown too, which is why the dialog is shown
    // first.
    QVERIFY(books->isVisible());
    QCOMPARE(books->topLevelItemCount(), 2);
    // The longest time comes first, 185 minutes before 7.
    QCOMPARE(books->topLevelItem(0)->text(0), QStringLiteral("三体"));
    QCOMPARE(books->topLevelItem(0)->text(1), QStringLiteral("3 h 5 min"));
    QCOMPARE(digits(books->topLevelItem(0)->text(2)), QStringLiteral("1234000"));
    // Only the book marked as finished has a word in this column.
    QCOMPARE(books->topLevelItem(0)->text(3), QString());
    QCOMPARE(books->topLevelItem(1)->text(0), QStringLiteral("Short"));
    QCOMPARE(books->topLevelItem(1)->text(1), QStringLiteral("7 min"));
    QCOMPARE(books->topLevelItem(1)->text(3), QStringLiteral("Yes"));
    QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("statsempty"))->isVisible());
}

void StatisticsDialogTest::nothingReadYet()
{
    StatisticsDialog dialog(*m_stats, Today);
    dialog.show();
    // Days without reading still get their bars. An empty list would mean that bars() found no
    // usable chart.
    QCOMPARE(bars(dialog), QVector<double>(30, 0.0));
    QCOMPARE(labelText(dialog, "statstime"), QStringLiteral("0 min"));
    // The notice and the book list take turns: with books in the list the notice is hidden.
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("statsempty"))->isVisible());
    QVERIFY(!dialog.findChild<QTreeWidget *>(QStringLiteral("statsbooks"))->isVisible());
}

void StatisticsDialogTest::chartFollowsTheTheme_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << QColor(248, 248, 248) << QColor(30, 30, 30) << false;
    QTest::newRow("dark") << QColor(37, 37, 37) << QColor(220, 220, 220) << true;
}

void StatisticsDialogTest::chartFollowsTheTheme()
{
    QFETCH(QColor, window);
    QFETCH(QColor, text);
    QFETCH(bool, dark);
    m_stats->addSeconds(QStringLiteral("A"), Today, 600);
    StatisticsDialog dialog(*m_stats, Today);
    dialog.show();
    // The palette changes while the dialog is open, as when the desktop's theme changes.
    QPalette palette = dialog.palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    const QColor accent = dark ? QColor(0, 129, 255) : QColor(0, 100, 200);
    palette.setColor(QPalette::Highlight, accent);
    // setPalette() delivers the change event before it returns, so the chart can be checked at
    // once, without running the event loop.
    dialog.setPalette(palette);

    QChart *chart = chartOf(dialog);
    QVERIFY(chart);
    QCOMPARE(chart->theme(), dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    // A chart theme brings its own colours, so this and the checks below hold only if the
    // palette's colours are put on after the theme.
    QCOMPARE(chart->backgroundBrush().color(), window);
    QCOMPARE(chart->titleBrush().color(), text);
    for (QAbstractAxis *axis : chart->axes())
        QCOMPARE(axis->labelsBrush().color(), text);
    // The bars in the accent colour, not the chart theme's own.
    auto *series = qobject_cast<QBarSeries *>(chart->series().value(0));
    QVERIFY(series && !series->barSets().isEmpty());
    QCOMPARE(series->barSets().first()->color(), accent);
    // The switch keeps the colours.
    dialog.showSpan(StatisticsDialog::Span::Months);
    // The chart is looked up again, so the check also holds if the switch puts a new one into the
    // view.
    QCOMPARE(chartOf(dialog)->backgroundBrush().color(), window);
    for (QAbstractAxis *axis : chartOf(dialog)->axes())
        QCOMPARE(axis->labelsBrush().color(), text);
}

void StatisticsDialogTest::runGoesThroughTheModalSeam()
{
    m_stats->addSeconds(QStringLiteral("A"), Today, 600);
    QString title;
    QVector<double> shown;
    // Takes the place of the modal loop, which would wait for a user. run() creates the dialog
    // itself, so this is where the test can look at it, and the 0 returned here is what run() is
    // expected to pass on.
    ModalSeam::replacements.execDialog = [&](QDialog *dialog) {
        title = dialog->windowTitle();
        if (auto *statistics = qobject_cast<StatisticsDialog *>(dialog)) {
            title = statistics->title();
            shown = bars(*statistics);
        }
        return 0;
    };
    QWidget parent;
    QCOMPARE(StatisticsDialog::run(*m_stats, Today, &parent), 0);
    QCOMPARE(title, QStringLiteral("Reading Statistics"));
    // If the dialog were of another type, the cast above would give null, the list would stay
    // empty and this would fail.
    QCOMPARE(shown.size(), 30);
    QCOMPARE(shown.last(), 10.0);
}

QB_WINDOW_TEST_MAIN(StatisticsDialogTest)
#include "tst_statisticsdialog.moc"
