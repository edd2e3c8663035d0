// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;
class BookSearch;
class ShownBook;
struct SearchSource;

// What helps reading the shown book: the script it is shown in ("Chinese Script" in the title
// bar's menu, the next page converted ahead), "Search in Book" and its chosen results, and the
// place inside a page kept across leaving the book.
class ReadingAids : public QObject
{
    Q_OBJECT
public:
    // `hasBook`: whether the library has a book open. `bossKey` goes to the search panel.
    ReadingAids(QWidget *window, ShownBook *shown, QAction *bossKey, std::function<bool()> hasBook);

    // The stored script given to the view, before the first page is shown.
    void applyStoredScript();
    // The script menu, its entries named "script_<value>", for the title bar's menu.
    QMenu *addScriptMenu(QMenu *parent);

    // Opens the search panel on the open book.
    void searchInBook();
    // The reader moved to another book: the title and the search panel follow.
    void bookOpened();
    // The open book was paged again: the search panel searches it as it is paged now.
    void bookRepaged();

signals:
    // The window's title for the book, in the script it is shown in.
    void titleChanged(const QString &title);

private:
    void _resultChosen(int page, int charOffset, const QString &matched);
    void _scriptChosen(QAction *action);
    void _pageShown();
    void _showBookTitle();
    SearchSource _searchSource() const;

    QWidget *m_window;
    ShownBook *m_shown;
    QAction *m_bossKey;
    std::function<bool()> m_hasBook;
    BookSearch *m_bookSearch = nullptr;
};
