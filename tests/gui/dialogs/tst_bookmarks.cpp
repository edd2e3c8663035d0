// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMetaObject>
#include <QStandardItemModel>
#include <QTableView>

#include "gui/dialogs/bookmarks.h"
#include "messagecapture.h"
#include "showntooltip.h"
#include "unresolvedconnections.h"
#include "gui/reading/textcontent.h"
#include "windowfixture.h"

namespace
{
// The default time of a test bookmark: fourteen digits, which the table shows as 2020-09-30
// 12:34:56.
const QString stamp = QStringLiteral("20200930123456");

QTableView *table(const QWidget &dialog)
{
    return dialog.findChild<QTableView *>(QStringLiteral("bookmarktable"));
}

// Gives nullptr while the table has no model, which is the case for a dialog built with no
// bookmarks stored.
QStandardItemModel *model(const QWidget &dialog)
{
    return qobject_cast<QStandardItemModel *>(table(dialog)->model());
}

// The table as text, one "book|title|time" line per row; a blank row is "||".
QStringList rows(const QWidget &dialog)
{
    QStringList lines;
    QStandardItemModel *items = model(dialog);
    // A table without a model gives an empty list here rather than a crash.
    for (int row = 0; items && row < items->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < 3; ++column) {
            QStandardItem *item = items->item(row, column);
            // A cell without an item counts as empty text, so a row comes out as "||" whether its
            // items are missing or merely empty.
            cells.append(item ? item->text() : QString());
        }
        lines.append(cells.join(QLatin1Char('|')));
    }
    return lines;
}

// Finds a bookmark by the key kept in the first column under KeyRole, not by its visible text, so
// a test need not know the order of the store. The result is -1 if no row carries the key.
int rowOfKey(const QWidget &dialog, const QString &key)
{
    QStandardItemModel *items = model(dialog);
    for (int row = 0; items && row < items->rowCount(); ++row) {
        QStandardItem *item = items->item(row, 0);
        if (item && item->data(Bookmarks::KeyRole).toString() == key)
            return row;
    }
    return -1;
}

// Writes the key straight into the store instead of going through ReaderConfig::addBookmark(), so
// that a test can store keys with an odd page part or an odd time. A key reads book_title_page and
// its value is the time.
void addBookmark(const QString &key, const QString &time = stamp)
{
    WindowFixture::setValue(ConfigKeys::BookmarkGroup, key, time);
}

// The table follows this order, so an index in this list is also the row number in a dialog built
// from the same store.
QStringList storedBookmarks()
{
    return ReaderConfig::Instance()->allKeys(ConfigKeys::BookmarkGroup);
}
} // namespace

// Bookmarks are written to the store first and the dialog is built after them, since it is built
// from what is stored. Menus, questions and nested dialogs go through replaced ModalSeam
// functions, and the last tests reach the same dialog through the window's navigator.
class BookmarksTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_fixture.setUp()); }
    void cleanup() { m_fixture.tearDown(); }

    void parseKey_data();
    void parseKey();
    void emptyGroup();
    void recordTime_data();
    void recordTime();
    void listsEveryKeyInStoreOrder();
    void tableTakesTheHeight();
    void titleTipShowsTitleAsWritten_data();
    void titleTipShowsTitleAsWritten();
    void contextMenu_data();
    void contextMenu();
    void removeOne_data();
    void removeOne();
    void blankRowCannotBeRemovedOrOpened();
    void clear();
    void open_data();
    void open();
    void openNeedsAPageIndex_data();
    void openNeedsAPageIndex();
    void windowOpensBookmarkOfOpenBook();
    void windowOpensBookmarkOfAnotherBook_data();
    void windowOpensBookmarkOfAnotherBook();
    void windowRejectedChangesNothing();
    void bookGoneFromLibrary_data();
    void bookGoneFromLibrary();
    void everyConnectionResolves();

private:
    // Library names only: no files are needed to read keys or show the table.
    static void addToLibrary(const QStringList &names)
    {
        // The path leads nowhere on purpose. What counts is the name, which helps to split a key
        // that holds more than two '_'.
        for (const QString &name : names)
            WindowFixture::setValue(ConfigKeys::LibraryGroup, name, QStringLiteral("/nowhere"));
    }
    // The entries are children of the dialog and are found by object name, so a test can use one
    // without opening the menu and whatever its caption says.
    static QAction *menuAction(const Bookmarks &dialog, const char *name)
    {
        return dialog.findChild<QAction *>(QLatin1String(name));
    }

    WindowFixture m_fixture;
};

// Two ways of reading a key are covered. Exactly three non-empty fields between the '_' are book,
// title and page, whatever the library holds. Otherwise the longest library name that starts the
// key and is followed by '_' is the book, the digits after the last '_' are the page, and what
// lies between is the title.
void BookmarksTest::parseKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("library");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("page");

    const QStringList none;
    QTest::newRow("three fields") << "story_第三章_12" << none << true << "story"
                                  << "第三章"
                                  << "12";
    // The library name would cover book and title together, yet the three fields decide.
    QTest::newRow("three fields, library not asked")
        << "story_第三章_12" << QStringList{"story_第三章"} << true << "story"
        << "第三章"
        << "12";
    // The doubled '_' leaves an empty field that does not count, so "my", "story" and "3" remain.
    // They are read as three fields although the library holds "my_story".
    QTest::newRow("three fields after empty ones")
        << "my_story__3" << QStringList{"my_story"} << true << "my"
        << "story"
        << "3";
    QTest::newRow("title holding '/'") << "story_上/下_4" << none << true << "story"
                                       << "上/下"
                                       << "4";
    // Four fields, so the library is asked: "my_story" is taken off the front, and the rest,
    // "Title_3", is cut at its last '_'.
    QTest::newRow("book named my_story")
        << "my_story_Title_3" << QStringList{"my_story"} << true << "my_story"
        << "Title"
        << "3";
    // Both "my" and "my_story" start the key. With the shorter one the title would be
    // "story_Title", so the longer one has to win, wherever it stands in the list.
    QTest::newRow("longest library name")
        << "my_story_Title_3" << QStringList{"my", "other", "my_story"} << true << "my_story"
        << "Title"
        << "3";
    // After "story_" the rest is "A_B_7"; only its last '_' separates the page, and the one before
    // it belongs to the title.
    QTest::newRow("title holding '_'") << "story_A_B_7" << QStringList{"story"} << true << "story"
                                       << "A_B"
                                       << "7";
    QTest::newRow("both holding '_'")
        << "书名_作者_第一章_上_0" << QStringList{"书名_作者"} << true << "书名_作者"
        << "第一章_上"
        << "0";
    QTest::newRow("'_' and '/' in the title")
        << "my_story_a/b_c_3" << QStringList{"my_story"} << true << "my_story"
        << "a/b_c"
        << "3";
    // Non-empty fields are "my", "x", "y" and "3", one too many for the first way. The name
    // "my_x_y" is followed by two '_' with nothing between them, which is an empty title and still
    // readable. The library's "x" does not start the key and plays no part.
    QTest::newRow("empty title after a '_' name")
        << "my_x_y__3" << QStringList{"my_x_y", "x"} << true << "my_x_y"
        << ""
        << "3";
    // "story" occurs in the key but does not start it, so no name fits and the key stays
    // unreadable.
    QTest::newRow("removed book") << "my_story_Title_3" << QStringList{"story"} << false << ""
                                  << ""
                                  << "";
    QTest::newRow("no library") << "my_story_Title_3" << none << false << ""
                                << ""
                                << "";
    // "my" starts the key, but the next character is "s" and not '_', so it is merely the
    // beginning of a longer name.
    QTest::newRow("name not followed by '_'") << "mystory_T_U_3" << QStringList{"my"} << false << ""
                                              << ""
                                              << "";
    // One '_' has to end the name and another has to start the page. Here a single '_' follows
    // "a_b_c", so there is no place for a title, not even an empty one.
    QTest::newRow("name reaching the last '_'") << "a_b_c_3" << QStringList{"a_b_c"} << false << ""
                                                << ""
                                                << "";
    // The book is known, but "x3" is not made of digits alone. With three fields the page part is
    // not checked in this way; see openNeedsAPageIndex().
    QTest::newRow("no page digits") << "story_A_B_x3" << QStringList{"story"} << false << ""
                                    << ""
                                    << "";
    QTest::newRow("no '_' at all") << "story" << QStringList{"story"} << false << ""
                                   << ""
                                   << "";
    // The last '_' ends the key, so the page part is empty and the four fields before it do not
    // help.
    QTest::newRow("nothing after the last '_'")
        << "story_A_B_C_" << QStringList{"story"} << false << ""
        << ""
        << "";
    QTest::newRow("empty key") << "" << QStringList{""} << false << ""
                               << ""
                               << "";
}

void BookmarksTest::parseKey()
{
    QFETCH(QString, key);
    QFETCH(QStringList, library);
    QFETCH(bool, readable);
    QFETCH(QString, book);
    QFETCH(QString, title);
    QFETCH(QString, page);
    // Needs no dialog and no store: the library names are passed in. The page comes back as text,
    // and an unreadable key leaves all three texts empty.
    const Bookmarks::Key parsed = Bookmarks::parseKey(key, library);
    QCOMPARE(parsed.readable, readable);
    QCOMPARE(parsed.bookName, book);
    QCOMPARE(parsed.pageTitle, title);
    QCOMPARE(parsed.pageIndex, page);
}

// With nothing stored the table has neither a model nor a header, and a right click on it opens no
// menu. Code that asks the table for its model has to allow for nullptr.
void BookmarksTest::emptyGroup()
{
    int menus = 0;
    ModalSeam::replacements.execMenu = [&menus](QMenu *, const QPoint &) {
        ++menus;
        return nullptr;
    };
    Bookmarks dialog(nullptr);
    QTableView *view = table(dialog);
    QVERIFY(view);
    QVERIFY(!view->model());
    QCOMPARE(view->horizontalHeader()->count(), 0);
    emit view->customContextMenuRequested(QPoint(5, 5));
    QCOMPARE(menus, 0);
}

// A time of fourteen characters is split into date and time; thirteen or fifteen are shown as
// stored, and so is an empty one.
void BookmarksTest::recordTime_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("fourteen digits") << "20200930123456"
                                     << "2020-09-30 12:34:56";
    QTest::newRow("thirteen characters") << "2020093012345"
                                         << "2020093012345";
    QTest::newRow("fifteen characters") << "202009301234567"
                                        << "202009301234567";
    QTest::newRow("empty") << ""
                           << "";
}

void BookmarksTest::recordTime()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    // The key has three fields and can be read without a library, so only the time column differs
    // from one data row to the next.
    addBookmark(QStringLiteral("story_第三章_12"), stored);
    Bookmarks dialog(nullptr);
    QCOMPARE(rows(dialog), QStringList{QStringLiteral("story|第三章|") + shown});
}

// Checks headers, widths, row order and tooltips together, on a mix of keys that are read by their
// fields, read through the library, or not readable.
void BookmarksTest::listsEveryKeyInStoreOrder()
{
    // "my_story" is in the library and "gone_book" is not. That alone makes the second one's key,
    // which has four fields as well, unreadable.
    addToLibrary({QStringLiteral("my_story")});
    addBookmark(QStringLiteral("alpha_第一章_0"), QStringLiteral("20210102030405"));
    addBookmark(QStringLiteral("beta_上/下_2"));
    addBookmark(QStringLiteral("gone_book_第二章_1"));
    addBookmark(QStringLiteral("my_story_第三章_3"));
    // Six fields: after "my_story_" and before the last "_4" everything is the title, 第四章_甲_乙.
    addBookmark(QStringLiteral("my_story_第四章_甲_乙_4"));

    Bookmarks dialog(nullptr);
    // The dialog is really shown, so that the columns have their sizes and the cells have places a
    // tooltip can be asked for.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(model(dialog)->columnCount(), 3);
    QCOMPARE(model(dialog)->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Book Name"));
    QCOMPARE(model(dialog)->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Page Title"));
    QCOMPARE(model(dialog)->headerData(2, Qt::Horizontal).toString(),
             QStringLiteral("Record Time"));
    // The three widths add up to 660, which fits the dialog's width of 700 checked in
    // tableTakesTheHeight().
    QCOMPARE(table(dialog)->columnWidth(0), 200);
    QCOMPARE(table(dialog)->columnWidth(1), 315);
    QCOMPARE(table(dialog)->columnWidth(2), 145);

    // The rows follow the store's order of the keys, one each, a blank one where no reading fits.
    const QStringList keys = storedBookmarks();
    // Each of the five bookmarks must have arrived under a key of its own before the rows are
    // compared.
    QCOMPARE(keys.size(), 5);
    // A map from key to row text, because the order in which the store returns the keys is not
    // assumed here. The expected rows are put together by walking the keys in that order.
    QMap<QString, QString> expected = {
        {"alpha_第一章_0", "alpha|第一章|2021-01-02 03:04:05"},
        {"beta_上/下_2", "beta|上/下|2020-09-30 12:34:56"},
        {"gone_book_第二章_1", "||"},
        {"my_story_第三章_3", "my_story|第三章|2020-09-30 12:34:56"},
        {"my_story_第四章_甲_乙_4", "my_story|第四章_甲_乙|2020-09-30 12:34:56"},
    };
    QStringList expectedRows;
    // A key changed on its way through the store shows up in the comparison as a row of its own
    // instead of passing as a blank one.
    for (const QString &key : keys)
        expectedRows.append(expected.value(key, QStringLiteral("<unexpected key>")));
    QCOMPARE(rows(dialog), expectedRows);
    for (const QString &key : keys) {
        // The unreadable bookmark has a blank row, with no title for a tooltip to show.
        if (key == QStringLiteral("gone_book_第二章_1"))
            continue;
        const int row = rowOfKey(dialog, key);
        // The key kept with the row has to match the row's place, or removing or opening that row
        // would hit another bookmark.
        QVERIFY2(row == keys.indexOf(key), qPrintable(key));
        // A title too wide for its column can still be read whole.
        QStandardItem *title = model(dialog)->item(row, 1);
        QCOMPARE(toolTipOfCell(table(dialog), title->index()), title->text());
    }
}

void BookmarksTest::tableTakesTheHeight()
{
    addBookmark(QStringLiteral("alpha_第一章_0"));
    Bookmarks dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // From the height of 450 follows the bound of the next check: 450 * 2 / 3 is 300 pixels for
    // the table at least.
    QCOMPARE(dialog.size(), QSize(700, 450));
    // The dialog's title keeps the height of its line; the rest is the table's.
    QVERIFY2(table(dialog)->height() > dialog.height() * 2 / 3,
             qPrintable(QString::number(table(dialog)->height())));
}

// A title that looks like markup is a title all the same: its tip shows it as written.
void BookmarksTest::titleTipShowsTitleAsWritten_data()
{
    // Each title holds tags or entities that a tooltip read as rich text would swallow or replace,
    // such as "&lt;" turning into "<".
    QTest::addColumn<QString>("title");
    QTest::newRow("picture") << QStringLiteral("第一章 <img src=\"cover.png\">");
    QTest::newRow("bold") << QStringLiteral("<b>第二章</b> 夜");
    QTest::newRow("entity and ampersand") << QStringLiteral("第三章 &lt; & 他");
    QTest::newRow("wide spaces") << QStringLiteral("第四章\u3000\u3000<i>雨</i>");
}

void BookmarksTest::titleTipShowsTitleAsWritten()
{
    QFETCH(QString, title);
    // None of the titles holds a '_', so the key has three fields and needs no library.
    addBookmark(QStringLiteral("story_") + title + QStringLiteral("_3"));
    Bookmarks dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The cell is checked before its tip. The row text is "book|title|time", so section 1 is the
    // title.
    QCOMPARE(rows(dialog).value(0).section(QLatin1Char('|'), 1, 1), title);
    QCOMPARE(toolTipOfCell(table(dialog), model(dialog)->index(0, 1)), title);
}

// A click on a row offers both entries; one on the empty area below offers just "Clear", since
// there is no bookmark under it to remove.
void BookmarksTest::contextMenu_data()
{
    QTest::addColumn<bool>("onRow");
    QTest::newRow("on a row") << true;
    QTest::newRow("below the last row") << false;
}

void BookmarksTest::contextMenu()
{
    QFETCH(bool, onRow);
    addBookmark(QStringLiteral("alpha_第一章_0"));
    addBookmark(QStringLiteral("beta_第二章_1"));
    Bookmarks dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTableView *view = table(dialog);

    QStringList shown;
    // Notes what the user would see and then closes the menu without a choice, so nothing is
    // removed. Hidden entries are still in the menu's list of actions, hence the visibility check.
    ModalSeam::replacements.execMenu = [&shown](QMenu *menu, const QPoint &) {
        for (QAction *action : menu->actions()) {
            if (action->isVisible())
                shown.append(action->text());
        }
        return nullptr;
    };
    // The rectangle of row 1, the last of the two. It is known only once the table has been laid
    // out, which is why the dialog is shown first.
    const QRect last = view->visualRect(model(dialog)->index(1, 0));
    QVERIFY(last.isValid());
    // Ten pixels below the last row, at the same horizontal place.
    const QPoint pos = onRow ? last.center() : QPoint(last.center().x(), last.bottom() + 10);
    // The point must still lie inside the table's visible area, otherwise it would not stand for a
    // click on empty space that a user can make.
    QVERIFY(pos.y() < view->viewport()->height());
    emit view->customContextMenuRequested(pos);
    const QStringList expected = onRow ? QStringList{"Remove", "Clear"} : QStringList{"Clear"};
    QCOMPARE(shown, expected);
}

void BookmarksTest::removeOne_data()
{
    QTest::addColumn<QString>("removed");
    QTest::newRow("plain key") << "beta_第二章_1";
    QTest::newRow("title holding '/'") << "beta_上/下_2";
    QTest::newRow("book named my_story") << "my_story_第三章_3";
}

void BookmarksTest::removeOne()
{
    QFETCH(QString, removed);
    addToLibrary({QStringLiteral("my_story")});
    // Two of the keys belong to the book "beta", so a removal that went by the book's name instead
    // of the whole key would be noticed.
    const QStringList all = {"alpha_第一章_0", "beta_第二章_1", "beta_上/下_2", "my_story_第三章_3",
                             "zeta_第九章_9"};
    for (const QString &key : all)
        addBookmark(key);
    // Read before the dialog is built; the row to be removed has the same index in this list as in
    // the table.
    const QStringList keys = storedBookmarks();
    QCOMPARE(keys.size(), all.size());

    Bookmarks dialog(nullptr);
    const QStringList before = rows(dialog);
    const int row = rowOfKey(dialog, removed);
    QVERIFY(row >= 0);
    // Marks the bookmark that has to go. The removal acts on this row.
    table(dialog)->selectRow(row);
    // Answers the menu with the dialog's own "removebookmark" action, as if it had been clicked.
    ModalSeam::replacements.execMenu = [&dialog](QMenu *, const QPoint &) {
        return menuAction(dialog, "removebookmark");
    };
    // The point stays in the corner whichever row is selected, so it does not decide which
    // bookmark is removed.
    emit table(dialog)->customContextMenuRequested(QPoint(1, 1));

    // The same index is taken out of the stored keys and of the visible rows. Both must then match
    // exactly, so a wrong neighbour, a second removal or a changed order all fail.
    QStringList expectedKeys = keys;
    expectedKeys.removeAt(row);
    QCOMPARE(storedBookmarks(), expectedKeys);
    QStringList expectedRows = before;
    expectedRows.removeAt(row);
    QCOMPARE(rows(dialog), expectedRows);
}

// The key of "gone_book" has four fields and no library name that fits. The user sees an empty
// row, and neither removing nor opening it may do anything.
void BookmarksTest::blankRowCannotBeRemovedOrOpened()
{
    addBookmark(QStringLiteral("alpha_第一章_0"));
    addBookmark(QStringLiteral("gone_book_第二章_1"));
    // A known current book is set first, so that an opening by mistake would show as a change.
    WindowFixture::setValue(ConfigKeys::ReadingGroup, ConfigKeys::CurrentBook,
                            QStringLiteral("alpha"));
    Bookmarks dialog(nullptr);
    // The blank row is found by its place among the stored keys, which is also its row number.
    const int blank = storedBookmarks().indexOf(QStringLiteral("gone_book_第二章_1"));
    QCOMPARE(rows(dialog).at(blank), QStringLiteral("||"));

    table(dialog)->selectRow(blank);
    // Triggers the action directly, without the menu, so the refusal has to come from the removal
    // itself and not from a hidden entry.
    menuAction(dialog, "removebookmark")->trigger();
    QCOMPARE(storedBookmarks().size(), 2);
    QCOMPARE(rows(dialog).size(), 2);

    emit table(dialog)->doubleClicked(model(dialog)->index(blank, 0));
    // Rejected is also the result of a dialog nobody has closed; together with the unchanged
    // current book it shows that nothing was opened.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(ReaderConfig::Instance()->currentBook(), QStringLiteral("alpha"));
}

// One of the three keys is unreadable and cannot be removed by itself, but clearing takes it away
// with the others.
void BookmarksTest::clear()
{
    addBookmark(QStringLiteral("alpha_第一章_0"));
    addBookmark(QStringLiteral("beta_上/下_2"));
    addBookmark(QStringLiteral("gone_book_第二章_1"));
    // Clearing asks nothing.
    int questions = 0;
    // Counts the questions and answers No, so a clearing that asked first would be both counted
    // and refused.
    ModalSeam::replacements.question = [&questions](QWidget *, const QString &, const QString &) {
        ++questions;
        return QMessageBox::No;
    };
    Bookmarks dialog(nullptr);
    ModalSeam::replacements.execMenu = [&dialog](QMenu *, const QPoint &) {
        return menuAction(dialog, "clearbookmarks");
    };
    emit table(dialog)->customContextMenuRequested(QPoint(1, 1));

    QCOMPARE(questions, 0);
    QCOMPARE(storedBookmarks().size(), 0);
    // The model is emptied but stays in place, unlike in a dialog built on an empty store, which
    // has no model at all.
    QCOMPARE(model(dialog)->rowCount(), 0);
    // The headers stay.
    QCOMPARE(table(dialog)->horizontalHeader()->count(), 3);
}

// The first two keys have three fields. The other two have four and need the library: "my_story"
// is itself a name with '_', and 上_下 is a title with one.
void BookmarksTest::open_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("book");
    QTest::addColumn<int>("page");
    QTest::newRow("plain key") << "story_第三章_12"
                               << "story" << 12;
    QTest::newRow("title holding '/'") << "story_上/下_4"
                                       << "story" << 4;
    QTest::newRow("book named my_story") << "my_story_第三章_3"
                                         << "my_story" << 3;
    QTest::newRow("title holding '_'") << "story_上_下_5"
                                       << "story" << 5;
}

void BookmarksTest::open()
{
    QFETCH(QString, key);
    QFETCH(QString, book);
    QFETCH(int, page);
    // Both names are stored so that the book can be found once its key has been read.
    addToLibrary({QStringLiteral("story"), QStringLiteral("my_story")});
    addBookmark(key);
    Bookmarks dialog(nullptr);
    // The double-click falls on the title column here and on column 0 in other tests; the row is
    // what counts.
    emit table(dialog)->doubleClicked(model(dialog)->index(0, 1));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Opening makes the book current and stores the bookmark's page as its reading position. The
    // dialog writes both itself, with no window present.
    QCOMPARE(ReaderConfig::Instance()->currentBook(), book);
    QCOMPARE(WindowFixture::value(ConfigKeys::ReadingGroup, book).toInt(), page);
    // The opening is a reading like any other: it enters the history.
    QCOMPARE(ReaderConfig::Instance()->allKeys(ConfigKeys::HistoryGroup).size(), 1);
}

// These keys have three fields, so they are readable and their rows are filled in; the page part
// is examined when the bookmark is opened. 99999999999 is beyond the largest 32-bit int,
// 2147483647.
void BookmarksTest::openNeedsAPageIndex_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("letters") << "story_第三章_x";
    QTest::newRow("negative") << "story_第三章_-3";
    QTest::newRow("too large") << "story_第三章_99999999999";
}

void BookmarksTest::openNeedsAPageIndex()
{
    QFETCH(QString, key);
    addToLibrary({QStringLiteral("story")});
    addBookmark(key);
    Bookmarks dialog(nullptr);
    QCOMPARE(rows(dialog).size(), 1);
    QVERIFY(rows(dialog).first().startsWith(QStringLiteral("story|第三章|")));
    emit table(dialog)->doubleClicked(model(dialog)->index(0, 0));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // A refused opening must leave no trace: no current book and no reading position.
    QCOMPARE(ReaderConfig::Instance()->currentBook(), QString());
    // Asks whether the value exists at all, because toInt() would give 0 for a missing one, the
    // same as a stored first page.
    QVERIFY(!WindowFixture::value(ConfigKeys::ReadingGroup, QStringLiteral("story")).isValid());
}

// The window's bookmark list, with the dialog's double-click on the bookmark `key`.
namespace
{
// Sets up the user's part in advance: when the window runs its dialog, the row of `key` is
// double-clicked and the dialog's result is returned. `runs` is kept as a pointer, so the caller's
// counter has to live until the dialog has been run.
void openThroughDialog(const QString &key, int *runs)
{
    ModalSeam::replacements.execDialog = [key, runs](QDialog *dialog) {
        // Counted before the type is checked, so a dialog of another kind raises the number as
        // well.
        ++*runs;
        if (!qobject_cast<Bookmarks *>(dialog))
            return -1;
        const int row = rowOfKey(*dialog, key);
        // A missing row gives -1, which the window cannot take for Accepted; the caller's page
        // checks then fail.
        if (row < 0)
            return -1;
        emit table(*dialog)->doubleClicked(model(*dialog)->index(row, 0));
        return dialog->result();
    };
}
} // namespace

void BookmarksTest::windowOpensBookmarkOfOpenBook()
{
    m_fixture.addBook(QStringLiteral("alpha"), WindowFixture::pagedBook(5), true);
    m_fixture.addBook(QStringLiteral("beta"), WindowFixture::pagedBook(5));
    addBookmark(QStringLiteral("alpha_第3章 标题3_3"));
    auto window = WindowFixture::startWindow();
    auto *list = window->findChild<QListWidget *>();
    QCOMPARE(list->currentItem()->text(), QStringLiteral("alpha"));
    // The starting point: "alpha" has no stored page, so it opens at index 0, shown as "1".
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("1"));
    // Only an opening of the book writes the page count: this mark stays unless it is reopened.
    window->findChild<QLineEdit *>(QStringLiteral("totalpages"))->setText(QStringLiteral("mark"));

    int runs = 0;
    openThroughDialog(QStringLiteral("alpha_第3章 标题3_3"), &runs);
    // The replaced dialog runs inside this call, so the window has already reacted to the result
    // when it returns.
    window->navigator()->showBookmarks();
    QCOMPARE(runs, 1);
    // The key ends in page index 3, and the box counts from 1. The text must hold the same page's
    // word, and the "totalpages" mark must have survived.
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("4"));
    QVERIFY(window->findChild<TextContent *>()->toPlainText().contains(QLatin1String("page-4")));
    QCOMPARE(WindowFixture::box(*window, "totalpages"), QStringLiteral("mark"));
    QCOMPARE(list->currentItem()->text(), QStringLiteral("alpha"));
    QCOMPARE(WindowFixture::value(ConfigKeys::ReadingGroup, QStringLiteral("alpha")).toInt(), 3);
}

// The expected box is the key's last number plus one: "beta_..._2" shows "3". The third key has
// five fields, so its book is found by way of the library.
void BookmarksTest::windowOpensBookmarkOfAnotherBook_data()
{
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("pageBox");
    QTest::addColumn<QString>("word");
    QTest::newRow("plain name") << "beta"
                                << "beta_第2章 标题2_2"
                                << "3"
                                << "other-3";
    QTest::newRow("book named my_story") << "my_story"
                                         << "my_story_第3章 标题3_3"
                                         << "4"
                                         << "other-4";
    QTest::newRow("my_story, title holding '_'") << "my_story"
                                                 << "my_story_第1章_上_1"
                                                 << "2"
                                                 << "other-2";
}

void BookmarksTest::windowOpensBookmarkOfAnotherBook()
{
    QFETCH(QString, book);
    QFETCH(QString, key);
    QFETCH(QString, pageBox);
    QFETCH(QString, word);
    m_fixture.addBook(QStringLiteral("alpha"), WindowFixture::pagedBook(5), true);
    // The second book is a copy with "page-" replaced by "other-". The page numbers are the same
    // in both books, so this word tells whose text is on screen.
    m_fixture.addBook(book, WindowFixture::pagedBook(5).replace("page-", "other-"));
    addBookmark(key);
    auto window = WindowFixture::startWindow();
    auto *list = window->findChild<QListWidget *>();
    QCOMPARE(list->currentItem()->text(), QStringLiteral("alpha"));

    int runs = 0;
    openThroughDialog(key, &runs);
    window->navigator()->showBookmarks();
    QCOMPARE(runs, 1);
    // The list, the stored current book, both page boxes and the text must all have moved to the
    // other book; a change in some of them would leave the window at odds with itself.
    QCOMPARE(list->currentItem()->text(), book);
    QCOMPARE(ReaderConfig::Instance()->currentBook(), book);
    QCOMPARE(WindowFixture::box(*window, "currentpage"), pageBox);
    QCOMPARE(WindowFixture::box(*window, "totalpages"), QStringLiteral("5"));
    QVERIFY(window->findChild<TextContent *>()->toPlainText().contains(word));
}

void BookmarksTest::windowRejectedChangesNothing()
{
    m_fixture.addBook(QStringLiteral("alpha"), WindowFixture::pagedBook(5), true);
    m_fixture.addBook(QStringLiteral("beta"), WindowFixture::pagedBook(5));
    // Page index 1 is stored so that the window opens at "2". A reset to the first page would show
    // "1" and be noticed.
    WindowFixture::setValue(ConfigKeys::ReadingGroup, QStringLiteral("alpha"), 1);
    addBookmark(QStringLiteral("beta_第2章 标题2_2"));
    auto window = WindowFixture::startWindow();
    int runs = 0;
    // Returns 0, which is QDialog::Rejected, without touching the list, as when the user just
    // closes it.
    ModalSeam::replacements.execDialog = [&runs](QDialog *) {
        ++runs;
        return 0;
    };
    window->navigator()->showBookmarks();
    QCOMPARE(runs, 1);
    QCOMPARE(window->findChild<QListWidget *>()->currentItem()->text(), QStringLiteral("alpha"));
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("2"));
}

// A bookmark of a book removed from the library since: nothing is stored (neither the current
// book nor a history entry, so the next start still opens the book read last), the reader is
// told why, and the dialog stays open. Through the window, the book open stays open.
void BookmarksTest::bookGoneFromLibrary_data()
{
    // Both keys have three fields, so their rows look normal although the book is gone. Its
    // absence is noticed when the bookmark is opened, unlike the blank rows of keys that cannot be
    // read.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("book");
    QTest::newRow("plain name") << "gone_第2章 标题2_2"
                                << "gone";
    QTest::newRow("title holding '/'") << "gone_上/下_2"
                                       << "gone";
}

void BookmarksTest::bookGoneFromLibrary()
{
    QFETCH(QString, key);
    QFETCH(QString, book);
    m_fixture.addBook(QStringLiteral("alpha"), WindowFixture::pagedBook(5), true);
    addBookmark(key);
    auto window = WindowFixture::startWindow();
    ReaderConfig *config = ReaderConfig::Instance();
    // Taken once the window has started, so that an entry made by opening "alpha" is already in it
    // and any later one stands out.
    const QStringList history = config->allKeys(ConfigKeys::HistoryGroup);
    QCOMPARE(config->currentBook(), QStringLiteral("alpha"));

    bool toldOverDialog = false;
    QStringList told;
    // Records the message instead of showing it. Its parent has to be the bookmark dialog, still
    // visible at that moment, so that the message appears over the dialog and not over the window
    // behind it.
    ModalSeam::replacements.information = [&](QWidget *parent, const QString &title,
                                              const QString &text) {
        toldOverDialog = qobject_cast<Bookmarks *>(parent) && parent->isVisible();
        told << title << text;
    };
    // -2 is neither a dialog result nor the -1 used elsewhere, so the comparison below fails if
    // the dialog was not run.
    int result = -2;
    bool stillOpen = false;
    ModalSeam::replacements.execDialog = [&](QDialog *dialog) {
        // The real exec() would show the dialog; its replacement has to do it by hand, or
        // isVisible() could not tell an open dialog from a closed one.
        dialog->show();
        const int row = rowOfKey(*dialog, key);
        if (row >= 0)
            emit table(*dialog)->doubleClicked(model(*dialog)->index(row, 0));
        // Read right after the double-click, before the window gets the result and lets go of the
        // dialog.
        stillOpen = dialog->isVisible();
        result = dialog->result();
        return result;
    };
    window->navigator()->showBookmarks();
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(stillOpen);
    QVERIFY(toldOverDialog);
    // The list holds one title and one text, so a second message would make it longer and fail as
    // well.
    QCOMPARE(told, (QStringList{QStringLiteral("Book not in library"),
                                QStringLiteral("The book \"%1\" is no longer in the library. "
                                               "Import its file again to open this bookmark.")
                                    .arg(book)}));
    QCOMPARE(config->currentBook(), QStringLiteral("alpha"));
    QCOMPARE(config->allKeys(ConfigKeys::HistoryGroup), history);
    // No reading position may be stored for a book that cannot be opened.
    QVERIFY(!WindowFixture::value(ConfigKeys::ReadingGroup, book).isValid());
    QCOMPARE(window->findChild<QListWidget *>()->currentItem()->text(), QStringLiteral("alpha"));
    // The window still shows the first page of "alpha", so the failed opening has not cleared or
    // replaced the text.
    QVERIFY(window->findChild<TextContent *>()->toPlainText().contains(QLatin1String("page-1")));
}

// Signal and slot names are matched at run time, and a misspelt one costs just a warning. The
// dialog is therefore built under a capture that must hold no such message.
void BookmarksTest::everyConnectionResolves()
{
    {
        // The capture must see such a warning at all, or the check below proves nothing.
        MessageCapture capture;
        // One deliberately wrong connection has to give exactly one captured message. Its block
        // closes before the second capture starts, so the two do not mix.
        QObject probe;
        QObject::connect(&probe, SIGNAL(destroyed()), &probe, SLOT(no_such_slot()));
        QCOMPARE(unresolvedConnections(capture).size(), 1);
    }
    // A stored bookmark is needed for the table to get its model; otherwise connections that
    // depend on one might not be tried.
    addBookmark(QStringLiteral("alpha_第一章_0"));
    MessageCapture capture;
    Bookmarks dialog(nullptr);
    // Confirms that the dialog was built with its model, so the clean capture covers the filled
    // table and not the empty one.
    QVERIFY(model(dialog));
    QVERIFY2(unresolvedConnections(capture).isEmpty(),
             qPrintable(unresolvedConnections(capture).join('\n')));
}

QB_WINDOW_TEST_MAIN(BookmarksTest)
#include "tst_bookmarks.moc"
