// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;
class BookBrowser;
class TextContent;

// Keeps the reader's place inside a page across leaving the book: when the page shown is left
// for another book or the window closes, it stores the page and the offset of the view's first
// visible line (ReaderConfig::setBookPlace); when that book is opened again at that same page,
// the view starts there. Turning pages within a book starts each page at its top, as before.
class ReadingPlace : public QObject
{
    Q_OBJECT
public:
    // `book` gives the window's open book, which the window replaces as books are opened.
    ReadingPlace(QWidget *window, TextContent *view, std::function<const BookBrowser *()> book);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Stores the place of the page in view, if a book's page is in view.
    void store();

private slots:
    void view_pageTextAboutToChange();
    void view_pageTextChanged();
    void scrollbar_valueChanged();
    void _reapply();

private:
    void _apply();

    QWidget *m_window;
    TextContent *m_view;
    // Compared, never called: events still come while the window takes its children down.
    QObject *m_viewport;
    std::function<const BookBrowser *()> m_book;
    // The book and page in view; empty name while no book's page is.
    QString m_shownBook;
    int m_shownPage = 0;
    // The offset restored at opening, held until the reader scrolls: the view lays the page out
    // again when it is resized (the window first shown), and the place must stay at the top.
    int m_anchor = -1;
    bool m_applying = false;
    bool m_reapplyPending = false;
};
