// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <DDialog>

class QMenu;
class QModelIndex;
class QPoint;
class QStandardItemModel;
class QTableView;

// The bookmarks of the settings file as a table of book, page title and time. A double-click
// makes the bookmark's book current at the bookmarked page and accepts the dialog; the context
// menu removes one bookmark or all of them.
class Bookmarks : public Dtk::Widget::DDialog
{
    Q_OBJECT
public:
    explicit Bookmarks(QWidget *parent);

    // What a stored bookmark key "book_title_page" says. Not readable: the row stays blank.
    struct Key {
        bool readable = false;
        QString bookName;
        QString pageTitle;
        QString pageIndex; // the decimal digits as stored
    };
    // Reads a key. A key of exactly three fields at '_' is book, title and page. Any other
    // key (a book name or page title holding '_') is read from its end and from the library:
    // the digits after the last '_' are the page, the longest library name the key starts
    // with (followed by '_') is the book, and what lies between is the title.
    static Key parseKey(const QString &key, const QStringList &libraryNames);

    // The item data role of the column-0 item that holds the whole stored key.
    static constexpr int KeyRole = Qt::UserRole + 1;

private slots:
    void remove_triggered();
    void clear_triggered();
    void table_customContextMenuRequested(const QPoint &pos);
    void table_doubleClicked(const QModelIndex &index);

private:
    void _initUi();
    void _loadData();
    QStandardItemModel *_model() const;
    QString _storedKey(int row) const;

    QTableView *m_table = nullptr;
    QMenu *m_menu = nullptr;
};
