// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <memory>

class QLineEdit;
class BookBrowser;
class TextContent;

// The book the window has open and what shows it: the page view and the status bar's boxes
// of the current page and the page count. The controllers share it; the library replaces the
// book as books are opened, so none of them keeps the book itself.
class ShownBook : public QObject
{
    Q_OBJECT
public:
    ShownBook(TextContent *view, QLineEdit *currentPage, QLineEdit *totalPages,
              QObject *parent = nullptr);
    ~ShownBook() override;

    BookBrowser *book() const { return m_book.get(); }
    void setBook(std::unique_ptr<BookBrowser> book);
    // The book closed before the next one is made, so that only one is ever open.
    void close();

    TextContent *view() const { return m_view; }
    QLineEdit *currentPageBox() const { return m_currentPage; }

    // The book's current page in the view, its number in the box.
    void showCurrentPage();
    // The book's current page in the view, the box left as it is (it holds what was typed).
    void showCurrentPageText();
    // The number of the book's pages in its box.
    void showPageCount();

signals:
    // A page of the book is in the view (turned to, or the book opened or paged again).
    void pageShown();

private:
    std::unique_ptr<BookBrowser> m_book;
    TextContent *m_view;
    QLineEdit *m_currentPage;
    QLineEdit *m_totalPages;
};
