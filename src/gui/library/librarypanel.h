// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QDockWidget;
class QListWidget;
class QMainWindow;
class QMenu;
class QPoint;
class EpubExport;
class ReaderConfig;
class ShownBook;

// The library panel: its rows of books, its right-click menu (import a file or a directory,
// remove a book, a book's text encoding and chapter headings), and opening the book of the
// current row into the shown book.
class LibraryPanel : public QObject
{
    Q_OBJECT
public:
    // `bossKey` goes to the windows the panel opens, so that the boss key works there too.
    LibraryPanel(QMainWindow *window, QDockWidget *dock, ShownBook *shown, QAction *bossKey);

    QListWidget *bookList() const { return m_bookList; }
    QDockWidget *dock() const { return m_dock; }
    // Whether a row is current, so that a book is open.
    bool hasCurrentBook() const;

    // The library's rows as stored, the current book's row made current (and so opened).
    void loadRows();
    // Books handed to the program: each one imported as the panel imports it, the last one
    // opened. A missing file is reported, not stored.
    void openBooks(const QStringList &paths);
    // Makes the first row of the book `name` current, if the library lists it.
    void selectBook(const QString &name);

    void toggleVisible();
    void importFile();
    void importDirectory();
    // Takes the current row's book out of the library, after a question.
    void removeBook();
    // The panel's menu, for the row at `pos` of the book list (none: only the imports).
    void showMenu(const QPoint &pos);
    // "Chapter Rules…", tried on the open book; the open book is paged again when the saved
    // rules give it other pages (its place and bookmarks carried by byte).
    void editChapterRules();
    // The line of the open page that holds `offset` (in the page as written) made a chapter
    // heading, or taken back from being one; stored for the book, which is paged again.
    void correctHeading(int offset, bool makeHeading);
    // "Export as EPUB…" for the book `name`, as the reader shows it.
    void exportBook(const QString &name);

signals:
    // The window's title for the book just opened.
    void titleChanged(const QString &title);
    // The open book has been paged again after a choice of its encoding or headings.
    void bookRepaged();

private:
    void _openCurrentRow(int currentRow);
    QMenu *_addChoiceMenu(const QString &title, const QString &name,
                          void (LibraryPanel::*chosen)(QAction *),
                          const QList<QPair<QString, QString>> &entries);
    void _checkBookChoices(const QString &name);
    void _fillHeadingsMenu();
    void _encodingChosen(QAction *action);
    void _headingsChosen(QAction *action);
    using Getter = QString (ReaderConfig::*)(const QString &) const;
    using Setter = void (ReaderConfig::*)(const QString &, const QString &) const;
    void _storeChoice(QAction *action, Getter stored, Setter store);
    void _repageBook(const QString &name, const std::function<void()> &storeChoice);
    void _importBooks(const QStringList &paths);
    void _appendBookRow(const QString &name, const QString &path);
    void _makeLastRowCurrent();
    void _reportMissingFile(const QString &path);

    QMainWindow *m_window;
    QDockWidget *m_dock;
    ShownBook *m_shown;
    QAction *m_bossKey;
    QListWidget *m_bookList = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_removeAction = nullptr;
    QMenu *m_encodingMenu = nullptr;
    QMenu *m_headingsMenu = nullptr;
    QAction *m_exportAction = nullptr;
    EpubExport *m_export = nullptr;
    // The book under the pointer when the menu opened: its choices are shown and set.
    QString m_menuBook;
};
