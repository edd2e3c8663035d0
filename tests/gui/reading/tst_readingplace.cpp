// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include "gui/reading/textcontent.h"
#include "windowfixture.h"

namespace
{
// Three pages; the first two far longer than the view, of `lines` short numbered lines
// ("p1-042 ..."); of some thousands, they are pages the view shows the beginning of first.
QByteArray longBook(int lines = 200)
{
    QByteArray bytes;
    for (int page = 0; page < 3; ++page) {
        if (page > 0)
            bytes += "第" + QByteArray::number(page) + "章 标题\n";
        for (int line = 0; line < (page < 2 ? lines : 5); ++line)
            bytes += "p" + QByteArray::number(page) + "-" +
                     QByteArray::number(line).rightJustified(3, '0') + " 山路弯弯\n";
    }
    return bytes;
}

TextContent *view(const MainWindow &window)
{
    return window.findChild<TextContent *>();
}

int scrolled(const MainWindow &window)
{
    return view(window)->verticalScrollBar()->value();
}

// The numbered line at the top of the view ("p1-042").
QString topLine(const MainWindow &window)
{
    TextContent *page = view(window);
    return page->text().mid(page->firstVisibleOffset(), 6);
}

QString storedPlace(const QString &book)
{
    return WindowFixture::value(ConfigKeys::OffsetGroup, book).toString();
}

QMenu *historyMenu(const MainWindow &window)
{
    for (QMenu *menu : window.findChildren<QMenu *>()) {
        if (menu->title() == QStringLiteral("Reading History"))
            return menu;
    }
    return nullptr;
}
} // namespace

class ReadingPlaceTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_fixture.setUp()); }
    void cleanup() { m_fixture.tearDown(); }

    void keptAcrossRestart_data();
    void keptAcrossRestart();
    void keptAcrossSwitchingBooks_data();
    void keptAcrossSwitchingBooks();
    void storedPlaceNotUsed_data();
    void storedPlaceNotUsed();
    void pageTurnsStartAtTop_data();
    void pageTurnsStartAtTop();

private:
    std::unique_ptr<MainWindow> shownWindow()
    {
        m_fixture.setValue(ConfigKeys::WindowGroup, ConfigKeys::Width, 1000);
        m_fixture.setValue(ConfigKeys::WindowGroup, ConfigKeys::Height, 600);
        auto window = m_fixture.startWindow();
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return window;
    }
    // Scrolls the page as the reader would, to about `share` of its length.
    static void scrollTo(MainWindow &window, double share)
    {
        QScrollBar *bar = view(window)->verticalScrollBar();
        bar->setValue(int(bar->maximum() * share));
    }

    WindowFixture m_fixture;
};

// Closing the window stores the page and the offset of its top line; the next start opens the
// book there. A book named like a setting key is no different.
void ReadingPlaceTest::keptAcrossRestart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("page");
    QTest::newRow("plain name") << QStringLiteral("novel") << 1;
    // Such names keep no page (it would overwrite the setting): they open at page 0.
    QTest::newRow("named like the current book key") << QStringLiteral("CurrentBook") << 0;
    QTest::newRow("named like the script key") << QStringLiteral("ChineseScript") << 0;
    QTest::newRow("named like the place group") << QStringLiteral("Offset") << 1;
}

void ReadingPlaceTest::keptAcrossRestart()
{
    QFETCH(QString, name);
    QFETCH(int, page);
    m_fixture.addBook(name, longBook(), true);
    ReaderConfig::Instance()->setBookPosition(name, page);
    QString top;
    int offset = 0;
    {
        auto window = shownWindow();
        QVERIFY(window);
        QCOMPARE(scrolled(*window), 0);
        scrollTo(*window, 0.5);
        top = topLine(*window);
        QVERIFY2(top.startsWith(QStringLiteral("p%1-").arg(page)), qPrintable(top));
        QVERIFY(top != QStringLiteral("p%1-000").arg(page));
        offset = view(*window)->firstVisibleOffset();
        QCOMPARE(view(*window)->text().at(offset - 1), QLatin1Char('\n'));
        window->close();
    }
    QCOMPARE(storedPlace(name), QStringLiteral("%1:%2").arg(page).arg(offset));
    // The settings the window had are all still there.
    QCOMPARE(ReaderConfig::Instance()->currentBook(), name);

    auto again = shownWindow();
    QVERIFY(again);
    QTRY_COMPARE(topLine(*again), top);
    QVERIFY(scrolled(*again) > 0);
}

// Opening another book stores the place in the one left; coming back, from the library or the
// reading history, opens it there.
void ReadingPlaceTest::keptAcrossSwitchingBooks_data()
{
    QTest::addColumn<bool>("fromHistory");
    QTest::addColumn<int>("lines");
    QTest::newRow("library") << false << 200;
    QTest::newRow("history") << true << 200;
    QTest::newRow("library, long pages") << false << 12000;
    QTest::newRow("history, long pages") << true << 12000;
}

void ReadingPlaceTest::keptAcrossSwitchingBooks()
{
    QFETCH(bool, fromHistory);
    QFETCH(int, lines);
    m_fixture.addBook(QStringLiteral("alpha"), longBook(lines), true);
    m_fixture.addBook(QStringLiteral("beta"), longBook(lines));
    // An opening of alpha long ago: the openings below fall within one second, and the history
    // keeps one opening a second.
    m_fixture.setValue(ConfigKeys::HistoryGroup, QStringLiteral("20200101000000"),
                       QStringLiteral("alpha"));
    auto window = shownWindow();
    QVERIFY(window);
    auto *list = window->findChild<QListWidget *>();
    QCOMPARE(list->currentItem()->text(), QStringLiteral("alpha"));
    scrollTo(*window, 0.3);
    const QString top = topLine(*window);
    const int offset = view(*window)->firstVisibleOffset();

    list->setCurrentItem(list->findItems(QStringLiteral("beta"), Qt::MatchExactly).first());
    QCOMPARE(storedPlace(QStringLiteral("alpha")), QStringLiteral("0:%1").arg(offset));
    QCOMPARE(scrolled(*window), 0);
    QCOMPARE(topLine(*window), QStringLiteral("p0-000"));

    if (fromHistory) {
        QMenu *menu = historyMenu(*window);
        emit menu->aboutToShow();
        QAction *entry = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->data().toString() == QLatin1String("alpha"))
                entry = action;
        }
        QVERIFY(entry);
        entry->trigger();
    } else {
        list->setCurrentItem(list->findItems(QStringLiteral("alpha"), Qt::MatchExactly).first());
    }
    QCOMPARE(list->currentItem()->text(), QStringLiteral("alpha"));
    QTRY_COMPARE(topLine(*window), top);
    QCOMPARE(view(*window)->firstVisibleOffset(), offset);
    QVERIFY(!view(*window)->isShowingBeginning());
    // And beta's top, where it was left.
    QCOMPARE(storedPlace(QStringLiteral("beta")), QStringLiteral("0:0"));
}

// A place stored for another page, or past the end of the page (the file shrank), is not used.
void ReadingPlaceTest::storedPlaceNotUsed_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("another page") << QStringLiteral("0:2000");
    QTest::newRow("beyond the page's end") << QStringLiteral("1:999999");
    QTest::newRow("not a place") << QStringLiteral("1");
}

void ReadingPlaceTest::storedPlaceNotUsed()
{
    QFETCH(QString, stored);
    m_fixture.addBook(QStringLiteral("novel"), longBook(), true);
    ReaderConfig::Instance()->setBookPosition(QStringLiteral("novel"), 1);
    m_fixture.setValue(ConfigKeys::OffsetGroup, QStringLiteral("novel"), stored);
    auto window = shownWindow();
    QVERIFY(window);
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("2"));
    QCoreApplication::processEvents();
    QCOMPARE(scrolled(*window), 0);
    QCOMPARE(topLine(*window), QStringLiteral("第1章 标题"));
}

// Only an opening goes back to the place: pages turned to start at their tops, the page of the
// place too.
void ReadingPlaceTest::pageTurnsStartAtTop_data()
{
    QTest::addColumn<int>("lines");
    QTest::newRow("pages shown whole") << 200;
    QTest::newRow("long pages, their beginning first") << 12000;
}

void ReadingPlaceTest::pageTurnsStartAtTop()
{
    QFETCH(int, lines);
    m_fixture.addBook(QStringLiteral("novel"), longBook(lines), true);
    ReaderConfig::Instance()->setBookPosition(QStringLiteral("novel"), 1);
    m_fixture.setValue(ConfigKeys::OffsetGroup, QStringLiteral("novel"), QStringLiteral("1:2000"));
    auto window = shownWindow();
    QVERIFY(window);
    QTRY_VERIFY(scrolled(*window) > 0);
    const QString restored = topLine(*window);
    QVERIFY(restored.startsWith(QLatin1String("p1-")));

    window->commands()->action(QStringLiteral("nextpage"))->trigger();
    QCOMPARE(scrolled(*window), 0);
    window->commands()->action(QStringLiteral("prevpage"))->trigger();
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("2"));
    QCOMPARE(scrolled(*window), 0);
    // The whole of a long page, when it comes, starts at the top too.
    QCOMPARE(view(*window)->isShowingBeginning(), lines > 1000);
    QTRY_VERIFY(!view(*window)->isShowingBeginning());
    QCOMPARE(scrolled(*window), 0);
    QCOMPARE(topLine(*window), QStringLiteral("第1章 标题"));
    // A resize does not bring the old place back either.
    window->resize(1100, 700);
    QCoreApplication::processEvents();
    QCOMPARE(scrolled(*window), 0);
}

QB_WINDOW_TEST_MAIN(ReadingPlaceTest)
#include "tst_readingplace.moc"
