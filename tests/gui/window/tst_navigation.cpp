// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QToolBar>

#include "gui/reading/textcontent.h"
#include "windowfixture.h"

namespace
{
// Five pages, each far longer than the view: page i begins with "page-<i>" and ends with
// "end-<i>".
QByteArray longBook()
{
    // The text ahead of the first heading counts as a page of its own, so four headings give five
    // pages. Headings run one behind the markers: the page holding "page-3" opens with chapter 2,
    // and its stored position is 2.
    QByteArray bytes;
    for (int page = 1; page <= 5; ++page) {
        if (page > 1)
            bytes += "第" + QByteArray::number(page - 1) + "章 标题\n";
        bytes += "page-" + QByteArray::number(page) + "\n";
        for (int line = 0; line < 120; ++line)
            bytes += "山路弯弯，行人稀少，远处传来几声鸟鸣。\n";
        bytes += "end-" + QByteArray::number(page) + "\n";
    }
    return bytes;
}

// The first page holds "alpha" three times in different cases; the second page once.
const QByteArray findBook = QByteArrayLiteral("Alpha one\n"
                                              "beta ALPHA two\n"
                                              "three alpha\n"
                                              "第1章 下一章\n"
                                              "alpha again\n");

// The lookup goes by object name as well as type, since the tool bar holds several line edits that
// the type alone could not tell apart. The result is null when nothing matches, so a name passed
// here has to follow the object name set on the widget.
template <typename T> T *child(const QObject &parent, const char *name)
{
    return parent.findChild<T *>(QLatin1String(name));
}
} // namespace

// Checks how the reader moves within a book: page buttons, the page and ratio boxes, next screen
// and find. Most tests open a book through openNovel(), act as a user would, then compare the
// stored position, the page box and the view, so that none of the three can drift from the others
// unnoticed. Qt Test runs init() and cleanup() around each row of a data table, so no row sees the
// settings or books of the row before.
class NavigationTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_fixture.setUp()); }
    void cleanup() { m_fixture.tearDown(); }

    void pageButtons_data();
    void pageButtons();
    void pageNumberBox_data();
    void pageNumberBox();
    void ratioBox_data();
    void ratioBox();
    void nextScreenOnShortPage();
    void nextScreenOnLongPage();
    void withoutCurrentRow();
    void emptyLibrary();
    void findForwardIgnoringCaseWithoutWrap();
    void findTrimsAndIgnoresEmptyText();
    void findShowsToolbar_data();
    void findShowsToolbar();

private:
    // Opens the book "novel" at the page index given, in a window that is shown and active.
    std::unique_ptr<MainWindow> openNovel(const QByteArray &bytes, int page);
    // The stored position counts pages from 0, while the page box counts from 1: position 3 goes
    // with box "4".
    static int position()
    {
        return ReaderConfig::Instance()->bookPosition(QStringLiteral("novel"));
    }
    static TextContent *view(const MainWindow &window) { return window.findChild<TextContent *>(); }
    static int scrolled(const MainWindow &window)
    {
        return view(window)->verticalScrollBar()->value();
    }
    // Replaces the whole content of the box and confirms it with Return. Focus is taken first, so
    // that a later check that the window has the focus again proves that the box gave it up.
    static void typeInto(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    WindowFixture m_fixture;
};

std::unique_ptr<MainWindow> NavigationTest::openNovel(const QByteArray &bytes, int page)
{
    // The book, its position and the window width go in before the window starts, because the
    // tests expect it to come up already showing that page.
    m_fixture.addBook(QStringLiteral("novel"), bytes, true);
    ReaderConfig::Instance()->setBookPosition(QStringLiteral("novel"), page);
    // Wide enough for every tool-bar box to be on the bar rather than in its overflow menu.
    m_fixture.setValue(ConfigKeys::WindowGroup, ConfigKeys::Width, 2400);
    auto window = m_fixture.startWindow();
    window->show();
    // The focus checks need an active window, as QApplication::focusWidget() reports nothing for
    // an inactive application. QVERIFY cannot be used in a function that returns a value, so a
    // timeout is passed on as null, and each caller has to verify the pointer before using it.
    if (!QTest::qWaitForWindowActive(window.get()))
        return nullptr;
    return window;
}

// Both "start" and "page" count from 0, so 4 is the last page of longBook(). The first two rows
// are the refused moves, recognised in the test by "page" being equal to "start".
void NavigationTest::pageButtons_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("page");

    QTest::newRow("next at the last page") << 4 << "nextpage" << 4;
    QTest::newRow("previous at the first page") << 0 << "prevpage" << 0;
    QTest::newRow("next") << 2 << "nextpage" << 3;
    QTest::newRow("previous") << 2 << "prevpage" << 1;
}

void NavigationTest::pageButtons()
{
    QFETCH(int, start);
    QFETCH(QString, action);
    QFETCH(int, page);
    auto window = openNovel(longBook(), start);
    QVERIFY(window);
    // Scrolling away from the top makes a page that was left alone (still at 200) differ from one
    // that was shown again (back at 0). The pages of longBook() are long enough for the scroll bar
    // to reach 200.
    view(*window)->verticalScrollBar()->setValue(200);
    const QString before = view(*window)->text();

    window->commands()->action(action)->trigger();

    // For the row "next", the start 2 has to give the stored position 3, "4" in the box and
    // "page-4" in the view.
    QCOMPARE(position(), page);
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QString::number(page + 1));
    const QString marker = QStringLiteral("page-%1\n").arg(page + 1);
    QVERIFY(view(*window)->text().contains(marker));
    // A refused move leaves the page where it was scrolled to.
    if (page == start) {
        QCOMPARE(view(*window)->text(), before);
        QCOMPARE(scrolled(*window), 200);
    } else {
        QCOMPARE(scrolled(*window), 0);
    }
}

// "typed" and "box" count pages from 1, "page" from 0, so a typed 5 leads to position 4. A number
// outside 1 to 5 is refused and the box returns to "2". Text that is no number is refused too, but
// stays in the box as typed. An accepted number keeps its spaces.
void NavigationTest::pageNumberBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("page");

    // The book is at its second page (box "2").
    QTest::newRow("spaces around") << " 3 "
                                   << " 3 " << 2;
    QTest::newRow("last page") << "5"
                               << "5" << 4;
    QTest::newRow("zero") << "0"
                          << "2" << 1;
    QTest::newRow("past the end") << "99"
                                  << "2" << 1;
    QTest::newRow("one past the end") << "6"
                                      << "2" << 1;
    QTest::newRow("letters") << "abc"
                             << "abc" << 1;
    QTest::newRow("empty") << ""
                           << "" << 1;
}

void NavigationTest::pageNumberBox()
{
    QFETCH(QString, typed);
    QFETCH(QString, box);
    QFETCH(int, page);
    auto window = openNovel(longBook(), 1);
    QVERIFY(window);
    // The pointer stays valid through the page change, as the box belongs to the window and not to
    // the page.
    auto *edit = child<QLineEdit>(*window, "currentpage");

    typeInto(edit, typed);

    QCOMPARE(edit->text(), box);
    QCOMPARE(position(), page);
    QVERIFY(view(*window)->text().contains(QStringLiteral("page-%1\n").arg(page + 1)));
    // The box gives the keys back to the window, whatever was typed.
    QCOMPARE(QApplication::focusWidget(), window.get());
}

// The typed percentage picks a page by its index: of five pages, 0 gives index 0, 50 gives index 2
// and 100 gives index 4, the last one and not one past it. Numbers outside 0 to 100 keep the page
// but show it again, which fills the box with "2" and scrolls to the top. Letters do neither.
void NavigationTest::ratioBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("box"); // "" where the page is not shown again
    QTest::addColumn<int>("page");

    // The book is at its second page, scrolled down.
    QTest::newRow("half") << "50"
                          << "3" << 2;
    QTest::newRow("end, with spaces") << " 100 "
                                      << "5" << 4;
    QTest::newRow("start") << "0"
                           << "1" << 0;
    QTest::newRow("above 100") << "150"
                               << "2" << 1;
    QTest::newRow("negative") << "-5"
                              << "2" << 1;
    QTest::newRow("letters") << "abc"
                             << "" << 1;
}

void NavigationTest::ratioBox()
{
    QFETCH(QString, typed);
    QFETCH(QString, box);
    QFETCH(int, page);
    auto window = openNovel(longBook(), 1);
    QVERIFY(window);
    auto *pageBox = child<QLineEdit>(*window, "currentpage");
    pageBox->clear(); // shows whether the page is shown again
    view(*window)->verticalScrollBar()->setValue(200);

    typeInto(child<QLineEdit>(*window, "jumptoratio"), typed);

    QCOMPARE(pageBox->text(), box);
    QCOMPARE(position(), page);
    QVERIFY(view(*window)->text().contains(QStringLiteral("page-%1\n").arg(page + 1)));
    // A page shown again starts at its top; an ignored entry leaves the view alone.
    QCOMPARE(scrolled(*window), box.isEmpty() ? 200 : 0);
    // Unlike the page box, the ratio box keeps an entry that is out of range: "150" is still there
    // afterwards.
    QCOMPARE(child<QLineEdit>(*window, "jumptoratio")->text(), typed);
    QCOMPARE(QApplication::focusWidget(), window.get());
}

// On a page that fits the view there is nothing to scroll, so the first press only takes the
// cursor to the end of the text. The page turns on the second press, when the cursor is already
// there.
void NavigationTest::nextScreenOnShortPage()
{
    auto window = openNovel(WindowFixture::pagedBook(5), 0);
    QVERIFY(window);
    auto *nextScreen = window->commands()->action(QStringLiteral("nextscreen"));

    nextScreen->trigger();
    QVERIFY(view(*window)->textCursor().atEnd());
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("1"));
    QCOMPARE(position(), 0);

    nextScreen->trigger();
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("2"));
    QCOMPARE(position(), 1);
    QVERIFY(view(*window)->text().contains(QStringLiteral("page-2")));
}

void NavigationTest::nextScreenOnLongPage()
{
    auto window = openNovel(longBook(), 0);
    QVERIFY(window);
    auto *nextScreen = window->commands()->action(QStringLiteral("nextscreen"));
    // The viewport height is compared with scroll bar values below, both being pixels. With a
    // viewport 600 high, the first step would have to land between 301 and 599.
    const int screen = view(*window)->viewport()->height();

    nextScreen->trigger();
    const int first = scrolled(*window);
    // Down by less than a screen: the last lines of the old screen stay in sight.
    QVERIFY2(first > screen / 2 && first < screen, qPrintable(QString::number(first)));
    QVERIFY(!view(*window)->textCursor().atEnd());
    nextScreen->trigger();
    // The page is many screens long, so two steps move down within it and the page box still says
    // 1.
    QVERIFY(scrolled(*window) > first);
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("1"));
}

// With no row current (here: the list's current row cleared), the page commands and the
// bookmark do nothing; next screen, the ratio box and find still act on the open book.
void NavigationTest::withoutCurrentRow()
{
    auto window = openNovel(longBook(), 1);
    QVERIFY(window);
    auto *list = window->findChild<QListWidget *>();
    list->setCurrentRow(-1);
    // Makes sure that the row is really gone; otherwise the checks below would not test the case
    // they are meant for.
    QCOMPARE(list->currentRow(), -1);

    window->commands()->action(QStringLiteral("nextpage"))->trigger();
    window->commands()->action(QStringLiteral("prevpage"))->trigger();
    typeInto(child<QLineEdit>(*window, "currentpage"), QStringLiteral("4"));
    window->commands()->action(QStringLiteral("addbookmark"))->trigger();
    // The 4 typed into the page box would have stored position 3 had it been accepted.
    QCOMPARE(position(), 1);
    QVERIFY(view(*window)->text().contains(QStringLiteral("page-2\n")));
    QVERIFY(ReaderConfig::Instance()->childKeys(ConfigKeys::BookmarkGroup).isEmpty());

    // These three need only the open book, not the list. The ratio jump has to come last, because
    // it leaves the second page, the one that holds "end-2".
    window->commands()->action(QStringLiteral("nextscreen"))->trigger();
    QVERIFY(scrolled(*window) > 0);
    typeInto(child<QLineEdit>(*window, "texttofind"), QStringLiteral("end-2"));
    QCOMPARE(view(*window)->textCursor().selectedText(), QStringLiteral("end-2"));
    typeInto(child<QLineEdit>(*window, "jumptoratio"), QStringLiteral("100"));
    QCOMPARE(position(), 4);
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("5"));
}

// Nothing open: no command shows a page, stores a position or a bookmark.
void NavigationTest::emptyLibrary()
{
    // No book is added, so openNovel() is of no use here. Waiting for the window to be exposed is
    // enough, as nothing below looks at the focus.
    auto window = m_fixture.startWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    // Next screen is triggered twice because on a short page it is the second press that turns the
    // page.
    for (const char *action : {"nextpage", "prevpage", "nextscreen", "nextscreen"})
        window->commands()->action(QLatin1String(action))->trigger();
    typeInto(child<QLineEdit>(*window, "currentpage"), QStringLiteral("2"));
    typeInto(child<QLineEdit>(*window, "jumptoratio"), QStringLiteral("50"));
    typeInto(child<QLineEdit>(*window, "texttofind"), QStringLiteral("a"));
    window->commands()->action(QStringLiteral("addbookmark"))->trigger();

    // The 2 is what was typed above: with no book there is no page number to put back. The total
    // stays blank instead of showing 0.
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("2"));
    QCOMPARE(WindowFixture::box(*window, "totalpages"), QString());
    QVERIFY(view(*window)->text().isEmpty());
    QVERIFY(ReaderConfig::Instance()->childKeys(ConfigKeys::BookmarkGroup).isEmpty());
    // An empty group also rules out a position stored under an empty book name.
    QCOMPARE(ReaderConfig::Instance()->childKeys(ConfigKeys::ReadingGroup), QStringList());
}

void NavigationTest::findForwardIgnoringCaseWithoutWrap()
{
    auto window = openNovel(findBook, 0);
    QVERIFY(window);
    auto *find = child<QLineEdit>(*window, "texttofind");
    // Setting the text does not search yet. The action and the Return key both go on from the
    // cursor, so the test can mix them and still meet the matches in order.
    find->setText(QStringLiteral("alpha"));
    auto *findAction = window->commands()->action(QStringLiteral("findtext"));
    // Reads the cursor afresh at each call, since textCursor() returns a copy. The start is kept
    // along with the text to prove that the search moved forward.
    auto selection = [&] {
        const QTextCursor cursor = view(*window)->textCursor();
        return qMakePair(cursor.selectionStart(), cursor.selectedText());
    };

    findAction->trigger();
    const auto first = selection();
    QCOMPARE(first.second, QStringLiteral("Alpha"));
    QTest::keyClick(find, Qt::Key_Return);
    const auto second = selection();
    QCOMPARE(second.second, QStringLiteral("ALPHA"));
    QVERIFY(second.first > first.first);
    findAction->trigger();
    const auto third = selection();
    QCOMPARE(third.second, QStringLiteral("alpha"));
    QVERIFY(third.first > second.first);

    // Past the last match nothing changes, and the search does not start again at the top.
    findAction->trigger();
    // The second page holds one more "alpha", so an unchanged selection also shows that the search
    // keeps to the page in view.
    QCOMPARE(selection(), third);

    // A page shown anew starts with the cursor at its top.
    window->commands()->action(QStringLiteral("nextpage"))->trigger();
    window->commands()->action(QStringLiteral("prevpage"))->trigger();
    findAction->trigger();
    QCOMPARE(selection(), first);
}

void NavigationTest::findTrimsAndIgnoresEmptyText()
{
    auto window = openNovel(findBook, 0);
    QVERIFY(window);
    auto *find = child<QLineEdit>(*window, "texttofind");

    // Spaces alone are trimmed to nothing, which must neither select text nor move the cursor.
    typeInto(find, QStringLiteral("   "));
    QVERIFY(!view(*window)->textCursor().hasSelection());
    QCOMPARE(view(*window)->textCursor().position(), 0);

    // "beta" starts a line in the book, so it is found only if the spaces in front of it are
    // dropped. The trimming applies to the search, and the box keeps its text.
    typeInto(find, QStringLiteral("  beta "));
    QCOMPARE(view(*window)->textCursor().selectedText(), QStringLiteral("beta"));
    QCOMPARE(find->text(), QStringLiteral("  beta "));
}

void NavigationTest::findShowsToolbar_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<bool>("byKey");
    QTest::newRow("bar hidden, action") << false << false;
    QTest::newRow("bar hidden, key") << false << true;
    QTest::newRow("full screen, key") << true << true;
}

void NavigationTest::findShowsToolbar()
{
    QFETCH(bool, fullScreen);
    QFETCH(bool, byKey);
    auto window = openNovel(findBook, 0);
    QVERIFY(window);
    // A hidden tool bar still has its children, so the find box can be looked up and filled before
    // the bar appears.
    auto *toolbar = window->findChild<QToolBar *>();
    QVERIFY(!toolbar->isVisible()); // hidden by default
    auto *find = child<QLineEdit>(*window, "texttofind");
    find->setText(QStringLiteral("two"));
    if (fullScreen) {
        window->commands()->action(QStringLiteral("fullscreen"))->trigger();
        QVERIFY(window->isFullScreen());
    }

    if (byKey)
        QTest::keySequence(window.get(), QKeySequence(QKeySequence::Find));
    else
        window->commands()->action(QStringLiteral("findtext"))->trigger();

    // isVisible() is true only if the window is visible too, which openNovel() has seen to. Find
    // has to bring up the bar without leaving full screen, search at once for the text already in
    // the box, and leave the focus there for the next entry.
    QVERIFY(toolbar->isVisible());
    QCOMPARE(window->isFullScreen(), fullScreen);
    QCOMPARE(view(*window)->textCursor().selectedText(), QStringLiteral("two"));
    QCOMPARE(QApplication::focusWidget(), find);
}

QB_WINDOW_TEST_MAIN(NavigationTest)

#include "tst_navigation.moc"
