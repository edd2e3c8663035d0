// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <DDialog>

class QListWidget;
class QListWidgetItem;
class QTextBrowser;
class BookBrowser;

// The open book's table of contents: every page title, and a preview of the highlighted one.
// A double-click moves the book to that page and accepts the dialog.
class BookContents : public Dtk::Widget::DDialog
{
    Q_OBJECT
public:
    BookContents(BookBrowser *book, QWidget *parent);

private slots:
    void toc_list_currentRowChanged(int currentRow);
    void toc_list_itemDoubleClicked(QListWidgetItem *item);

private:
    BookBrowser *m_book;
    // The script the reader shows the book in: titles and previews are shown in it.
    int m_script = 0;
    QListWidget *m_tocList = nullptr;
    QTextBrowser *m_preview = nullptr;
};
