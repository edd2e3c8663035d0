// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include "gui/window/mainwindow.h"
#include "core/settings/readerconfig.h"
#include "gui/reading/textcontent.h"
#include "windowfixture.h"

namespace
{
// Pages of `lines` short lines each, far more than the view shows; page p holds "page-<p>".
QByteArray longBook(int pages, int lines)
{
    QByteArray bytes;
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            bytes += "第" + QByteArray::number(page - 1) + "章 标题\n";
        bytes += "page-" + QByteArray::number(page) + "\n";
        for (int line = 1; line < lines; ++line)
            bytes += "line " + QByteArray::number(line) + "\n";
    }
    return bytes;
}

// Fires a running timer as its event would: a single-shot timer is no longer active when its
// timeout() arrives.
bool fire(QTimer *timer)
{
    if (!timer || !timer->isActive())
        return false;
    if (timer->isSingleShot())
        timer->stop();
    return QMetaObject::invokeMethod(timer, "timeout");
}
} // namespace

class AutoScrollTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_fixture.setUp()); }
    void cleanup()
    {
        m_window.reset();
        m_fixture.tearDown();
    }

    void intervalBox_data();
    void intervalBox();
    void stepsLineByLine();
    void pageEndPausesAndTurns_data();
    void pageEndPausesAndTurns();
    void switchedOffDuringTopPause();
    void pageTurnedByHandPausesAtTop();
    void lastPageRepeatsWithoutMoving();
    void noPageShownNothingScrolls();

private:
    // Opens a window on a book of these bytes at this page, shown, as the user sees it.
    bool openWindow(const QByteArray &bytes, int page = 0);
    QAction *autoscroll() const { return m_window->commands()->action("autoscroll"); }
    QTimer *stepTimer() const { return m_window->findChild<QTimer *>("autoscroll_timer"); }
    QTimer *pauseTimer() const { return m_window->findChild<QTimer *>("autoscroll_pause"); }
    TextContent *view() const { return m_window->findChild<TextContent *>(); }
    QString pageBox() const { return WindowFixture::box(*m_window, "currentpage"); }

    WindowFixture m_fixture;
    std::unique_ptr<MainWindow> m_window;
};

bool AutoScrollTest::openWindow(const QByteArray &bytes, int page)
{
    m_fixture.addBook(QStringLiteral("novel"), bytes, true);
    ReaderConfig::Instance()->setBookPosition(QStringLiteral("novel"), page);
    m_window = WindowFixture::startWindow();
    m_window->show();
    return QTest::qWaitForWindowExposed(m_window.get()) && !view()->text().isEmpty();
}

void AutoScrollTest::intervalBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("box");

    QTest::newRow("default") << "500" << 500 << "500";
    QTest::newRow("spaces around") << " 250 " << 250 << " 250 ";
    QTest::newRow("below the least") << "50" << 100 << "50";
    QTest::newRow("zero") << "0" << 100 << "0";
    QTest::newRow("negative") << "-20" << 100 << "-20";
    QTest::newRow("letters") << "abc" << 500 << "500";
    QTest::newRow("empty") << "" << 500 << "500";
    QTest::newRow("decimal") << "250.5" << 500 << "500";
    QTest::newRow("past int") << "99999999999" << 500 << "500";
}

void AutoScrollTest::intervalBox()
{
    QFETCH(QString, typed);
    QFETCH(int, interval);
    QFETCH(QString, box);
    QVERIFY(openWindow(longBook(2, 200)));
    auto *edit = m_window->findChild<QLineEdit *>("autoscroll_interval");
    edit->setText(typed);

    autoscroll()->trigger();
    QVERIFY(stepTimer()->isActive());
    QVERIFY(!stepTimer()->isSingleShot());
    QCOMPARE(stepTimer()->interval(), interval);
    QCOMPARE(edit->text(), box);

    autoscroll()->trigger();
    QVERIFY(!autoscroll()->isChecked());
    QVERIFY(!stepTimer()->isActive());
}

void AutoScrollTest::stepsLineByLine()
{
    QVERIFY(openWindow(longBook(2, 200)));
    QScrollBar *bar = view()->verticalScrollBar();
    QCOMPARE(bar->value(), 0);

    // Switching on at the top of a page starts at once, from the last line in view.
    autoscroll()->trigger();
    QVERIFY(stepTimer()->isActive());
    const int first = view()->textCursor().blockNumber();
    QVERIFY(first > 0);
    int scrolled = bar->value();

    // Each step one line on, the view scrolling with it.
    for (int step = 1; step <= 3; ++step) {
        QVERIFY(fire(stepTimer()));
        QCOMPARE(view()->textCursor().blockNumber(), first + step);
        QVERIFY(bar->value() > scrolled);
        scrolled = bar->value();
    }
    QVERIFY(!pauseTimer()->isActive());
    QCOMPARE(pageBox(), QStringLiteral("1"));

    // Line by line down to the end of the page, where it pauses.
    int steps = 3;
    while (!pauseTimer()->isActive() && steps < 1000) {
        QVERIFY(fire(stepTimer()));
        ++steps;
    }
    QVERIFY(view()->textCursor().atEnd());
    QCOMPARE(pauseTimer()->interval(), 1000);
    QVERIFY(view()->viewport()->rect().contains(view()->cursorRect()));
    QVERIFY(bar->value() > scrolled);
}

void AutoScrollTest::pageEndPausesAndTurns_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("scrollToEnd");

    QTest::newRow("scrolled to the end") << 200 << true;
    QTest::newRow("shorter than the view") << 3 << false;
}

void AutoScrollTest::pageEndPausesAndTurns()
{
    QFETCH(int, lines);
    QFETCH(bool, scrollToEnd);
    QVERIFY(openWindow(longBook(3, lines)));
    // Scrolled by the scroll bar: the cursor stays at the top of the page.
    if (scrollToEnd)
        view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum());
    QVERIFY(view()->textCursor().atStart());

    // The last line in view is the end of the page: the first step pauses a second.
    autoscroll()->trigger();
    QVERIFY(view()->textCursor().atEnd());
    QVERIFY(fire(stepTimer()));
    QVERIFY(!stepTimer()->isActive());
    QVERIFY(pauseTimer()->isActive());
    QCOMPARE(pauseTimer()->interval(), 1000);
    QCOMPARE(pageBox(), QStringLiteral("1"));

    // Then the next page, at its top, and a pause of two seconds there.
    QVERIFY(fire(pauseTimer()));
    QCOMPARE(pageBox(), QStringLiteral("2"));
    QVERIFY(view()->text().contains(QStringLiteral("page-2")));
    QCOMPARE(ReaderConfig::Instance()->bookPosition(QStringLiteral("novel")), 1);
    QVERIFY(view()->textCursor().atStart());
    QVERIFY(fire(stepTimer()));
    QVERIFY(pauseTimer()->isActive());
    QCOMPARE(pauseTimer()->interval(), 2000);

    // After it, on from the bottom of the view at the interval set.
    QVERIFY(fire(pauseTimer()));
    QVERIFY(stepTimer()->isActive());
    QCOMPARE(stepTimer()->interval(), 500);
    QVERIFY(!view()->textCursor().atStart());
    QCOMPARE(pageBox(), QStringLiteral("2"));
}

void AutoScrollTest::switchedOffDuringTopPause()
{
    QVERIFY(openWindow(WindowFixture::pagedBook(3)));
    autoscroll()->trigger();
    QVERIFY(fire(stepTimer())); // end of a short page
    QVERIFY(fire(pauseTimer()));
    QCOMPARE(pageBox(), QStringLiteral("2"));
    QVERIFY(fire(stepTimer())); // top of the new page
    QCOMPARE(pauseTimer()->interval(), 2000);

    autoscroll()->trigger();
    QVERIFY(!autoscroll()->isChecked());
    QVERIFY(fire(pauseTimer()));
    QVERIFY(!stepTimer()->isActive());
    QVERIFY(!pauseTimer()->isActive());
    QVERIFY(view()->textCursor().atStart());
    QCOMPARE(pageBox(), QStringLiteral("2"));
}

void AutoScrollTest::pageTurnedByHandPausesAtTop()
{
    QVERIFY(openWindow(longBook(3, 200)));
    autoscroll()->trigger();
    QVERIFY(fire(stepTimer()));
    QVERIFY(fire(stepTimer()));
    QVERIFY(!pauseTimer()->isActive());

    m_window->commands()->action("nextpage")->trigger();
    QCOMPARE(pageBox(), QStringLiteral("2"));
    QVERIFY(fire(stepTimer()));
    QVERIFY(!stepTimer()->isActive());
    QVERIFY(pauseTimer()->isActive());
    QCOMPARE(pauseTimer()->interval(), 2000);
    QVERIFY(fire(pauseTimer()));
    QVERIFY(stepTimer()->isActive());
    QCOMPARE(pageBox(), QStringLiteral("2"));
}

void AutoScrollTest::lastPageRepeatsWithoutMoving()
{
    QVERIFY(openWindow(WindowFixture::pagedBook(2), 1));
    QCOMPARE(pageBox(), QStringLiteral("2"));
    const QString shown = view()->text();
    autoscroll()->trigger();
    // Each round: the end found, a second's pause, a turn that fails, steps again.
    for (int round = 0; round < 3; ++round) {
        QVERIFY(fire(stepTimer()));
        QCOMPARE(pauseTimer()->interval(), 1000);
        QVERIFY(fire(pauseTimer()));
        QVERIFY(stepTimer()->isActive());
        QCOMPARE(pageBox(), QStringLiteral("2"));
        QCOMPARE(view()->text(), shown);
        QVERIFY(view()->textCursor().atEnd());
    }
    QCOMPARE(ReaderConfig::Instance()->bookPosition(QStringLiteral("novel")), 1);
}

void AutoScrollTest::noPageShownNothingScrolls()
{
    m_window = WindowFixture::startWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(view()->text().isNull());
    auto *edit = m_window->findChild<QLineEdit *>("autoscroll_interval");
    edit->setText(QStringLiteral("abc"));

    autoscroll()->trigger();
    QVERIFY(autoscroll()->isChecked());
    QVERIFY(!stepTimer()->isActive());
    QVERIFY(!pauseTimer()->isActive());
    QCOMPARE(edit->text(), QStringLiteral("abc")); // not read at all
    autoscroll()->trigger();
    QVERIFY(!autoscroll()->isChecked());
    QVERIFY(!stepTimer()->isActive());
}

QB_WINDOW_TEST_MAIN(AutoScrollTest)

#include "tst_autoscroll.moc"
