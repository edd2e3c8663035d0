// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/reading/pagenavigator.h"

#include <QAbstractTextDocumentLayout>
#include <QLineEdit>
#include <QToolBar>
#include <QWidget>

#include <cmath>

#include "core/book/bookbrowser.h"
#include "core/settings/readerconfig.h"
#include "gui/dialogs/bookcontents.h"
#include "gui/dialogs/bookmarks.h"
#include "gui/dialogs/modalseam.h"
#include "gui/reading/shownbook.h"
#include "gui/reading/textcontent.h"

PageNavigator::PageNavigator(QWidget *window, ShownBook *shown, std::function<bool()> hasBook,
                             std::function<void(const QString &)> openBook)
    : QObject(window), m_window(window), m_shown(shown), m_hasBook(std::move(hasBook)),
      m_openBook(std::move(openBook))
{
}

void PageNavigator::setToolBarBoxes(QToolBar *bar, QLineEdit *ratio, QLineEdit *find)
{
    m_toolBar = bar;
    m_ratio = ratio;
    m_find = find;
}

void PageNavigator::previousPage()
{
    if (m_hasBook() && m_shown->book()->movePrevious())
        m_shown->showCurrentPage();
}

void PageNavigator::nextPage()
{
    if (m_hasBook() && m_shown->book()->moveNext())
        m_shown->showCurrentPage();
}

void PageNavigator::nextScreen()
{
    TextContent *view = m_shown->view();
    // The end of the beginning shown first is not the end of the page.
    view->showWholePage();
    if (view->textCursor().atEnd()) {
        nextPage();
        return;
    }
    // A page is laid out a piece at a time while the event loop runs, and a point below the
    // part laid out so far would hit the end of the page: the layout is finished first.
    view->document()->documentLayout()->documentSize();
    // Below the visible area: the view scrolls by about its height, keeping a few lines.
    view->setTextCursor(view->cursorForPosition(QPoint(0, 2 * view->height() - 60)));
}

void PageNavigator::goToTypedPage()
{
    m_window->setFocus(Qt::OtherFocusReason);
    if (!m_hasBook())
        return;
    QLineEdit *box = m_shown->currentPageBox();
    BookBrowser *book = m_shown->book();
    bool ok = false;
    const int number = box->text().trimmed().toInt(&ok, 10);
    if (!ok)
        return;
    // number - 1 is only formed for page numbers that can exist.
    if (number >= 1 && book->moveToPage(number - 1))
        m_shown->showCurrentPageText();
    else
        box->setText(QString::number(book->currentPage + 1));
}

void PageNavigator::jumpToRatio()
{
    m_window->setFocus(Qt::OtherFocusReason);
    if (!m_ratio)
        return;
    bool ok = false;
    const float ratio = m_ratio->text().trimmed().toFloat(&ok);
    // "nan" and "inf" parse as numbers but are no position in a book.
    if (!ok || !std::isfinite(ratio))
        return;
    // A book that could not be opened has no page to show again: the view and the boxes keep
    // what they show (nothing, in an empty library).
    if (!m_shown->book()->textCodec)
        return;
    m_shown->book()->moveToRatio(ratio / 100);
    m_shown->showCurrentPage();
}

void PageNavigator::findText()
{
    if (!m_find)
        return;
    // The box must be seen to be typed in, also when the bar was hidden or in full screen.
    m_toolBar->show();
    m_find->setFocus(Qt::OtherFocusReason);
    const QString text = m_find->text().trimmed();
    if (text.isEmpty())
        return;
    // Forward from the cursor, ignoring case; a match is selected, so the next search starts
    // after it. No wrapping: past the last match nothing happens. All of a long page is looked
    // through, not only the beginning shown first.
    m_shown->view()->showWholePage();
    m_shown->view()->find(text);
}

void PageNavigator::addBookmark()
{
    if (!m_hasBook())
        return;
    const BookBrowser *book = m_shown->book();
    // Only a page the book has can be marked: past the end of a book that shrank, or in a book
    // whose file was not found, there is no page, and the bookmark could never be opened.
    if (book->pageTitle(book->currentPage).isEmpty())
        return;
    ReaderConfig::Instance()->addBookmark(book->bookName, book->currentPage,
                                          book->pageTitle(book->currentPage));
}

void PageNavigator::showBookmarks()
{
    Bookmarks dialog(m_window);
    if (ModalSeam::execDialog(&dialog) != 1)
        return;
    // The dialog has stored the bookmark's book as the current book, at the bookmarked page.
    ReaderConfig *config = ReaderConfig::Instance();
    const QString current = config->currentBook();
    BookBrowser *book = m_shown->book();
    if (book->bookName == current) {
        // A page the book cannot go to (it shrank, or its file is gone) leaves the reader where
        // it is, and so the stored position too.
        if (!book->moveToPage(config->bookPosition(current)))
            config->setBookPosition(current, book->currentPage);
        m_shown->showCurrentPage();
        return;
    }
    m_openBook(current);
}

void PageNavigator::viewContents()
{
    if (!m_hasBook())
        return;
    // An accepted dialog has moved the book itself.
    BookContents dialog(m_shown->book(), m_window);
    if (ModalSeam::execDialog(&dialog) == 1)
        m_shown->showCurrentPage();
}
