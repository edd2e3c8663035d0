// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/reading/shownbook.h"

#include <QLineEdit>

#include "core/book/bookbrowser.h"
#include "gui/reading/textcontent.h"

// Owns the open book and puts its page text, page number and page count into the widgets it is
// given; the show methods need a book set.
ShownBook::ShownBook(TextContent *view, QLineEdit *currentPage, QLineEdit *totalPages,
                     QObject *parent)
    : QObject(parent), m_view(view), m_currentPage(currentPage), m_totalPages(totalPages)
{
}

// Defined here, where BookBrowser is complete, as unique_ptr needs to delete it.
ShownBook::~ShownBook() = default;

void ShownBook::setBook(std::unique_ptr<BookBrowser> book)
{
    m_book = std::move(book);
}

void ShownBook::close()
{
    m_book.reset();
}

void ShownBook::showCurrentPage()
{
    // Pages count from 0: currentPage 2 reads 3.
    m_currentPage->setText(QString::number(m_book->currentPage + 1));
    showCurrentPageText();
}

void ShownBook::showCurrentPageText()
{
    m_view->setText(m_book->pageContent(m_book->currentPage));
    emit pageShown();
}

void ShownBook::showPageCount()
{
    m_totalPages->setText(QString::number(m_book->pageTitles.size()));
}
