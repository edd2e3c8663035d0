// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <QList>
#include <QPair>
#include <QString>
#include <QSystemTrayIcon>

#include <DMainWindow>

#include <functional>
#include <memory>

class QAction;
class QCloseEvent;
class QDockWidget;
class QLineEdit;
class QListWidget;
class QMenu;
class QToolBar;
struct SearchSource;
class AutoScroller;
class BookBrowser;
class BookSearch;
class ReadingPlace;
class TextContent;
class WindowHider;
struct WindowCommand;

// The reader's one window: title bar, tool bar, status bar, library panel and the page view.
class MainWindow : public Dtk::Widget::DMainWindow
{
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Books handed to the program (a file manager's "Open with"): each one imported as the
    // library panel imports it, the last one opened. A missing file is reported, not stored.
    void openBooks(const QStringList &paths);

    // Where the window reads the time (the tray's double-click rule); tests set a fake clock.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    // Library panel.
    void library_clicked();
    void import_file();
    void import_directory();
    void remove_novel();
    void booklist_customContextMenuRequested(const QPoint &pos);
    void booklist_currentRowChanged(int currentRow);
    void encodingmenu_triggered(QAction *action);
    void headingsmenu_triggered(QAction *action);

    // Pages, find and bookmarks.
    void add_bookmark();
    void show_bookmarks();
    void view_contents();
    void previous_page_pressed();
    void next_page_pressed();
    void next_screen_pressed();
    void current_page_edit_returnPressed();
    void jumptoratio_returnPressed();
    void _find_text_returnPressed();

    // Appearance.
    void select_font();
    void select_text_color();
    void select_background_color();
    void show_dark_mode();
    void linespace_valueChanged(double value);

    // Auto scrolling.
    void set_auto_scrolling();
    void autoscroll_timer_timeout();
    void autoscroll_wait_restart();

    void shotcut_settings();

    // Full screen, view menu and tray.
    void show_full_screen();
    void toolbar_menu_aboutToShow();
    void tray_icon_activated(QSystemTrayIcon::ActivationReason reason);

    // Reading history.
    void history_aboutToShow();
    void history_item_triggered();
    void clear_history();

    // Web search and help.
    void web_search();
    void search_engine_select(QAction *action);
    void view_instructions();
    void send_feedback();

    // Search in the book, the place inside a page and the script the book is shown in.
    void search_in_book();
    void search_result_chosen(int page, int charOffset, const QString &matched);
    void chinese_script_triggered(QAction *action);
    void reading_book_opened();
    void view_pageTextChanged();

private:
    void init_ui();
    void init_shortcuts();
    void init_data();
    void init_others();

    void _initWindow();
    void _initViewMenu();
    void _initAboutDialog();
    void _initTitlebar();
    void _initToolbar();
    void _initStatusbar();
    void _initLibraryPanel();
    void _initTextView();
    void _initTrayIcon();

    void _applyStoredShortcut(QAction *action);
    void _importBooks(const QStringList &paths);
    void _appendBookRow(const QString &name, const QString &path);
    void _makeLastRowCurrent();
    QMenu *_addChoiceMenu(const QString &title, const QString &name, const char *slot,
                          const QList<QPair<QString, QString>> &entries);
    void _checkBookChoices(const QString &name);
    void _repageBook(const QString &name, const std::function<void()> &storeChoice);
    void _showCurrentPage();
    void _reportMissingFile(const QString &path);
    void _toggleWindowVisible();
    void _takeBossKey(QWidget *window);
    QAction *_viewMenuAction(const QString &name) const;
    QLineEdit *_toolbarEdit(const QString &name) const;
    QAction *_setUpCommand(QAction *action, const WindowCommand &command);
    QAction *_addToolbarCommand(const char *name);
    QAction *_autoscrollAction() const;
    void _autoscrollFromViewBottom();
    void _autoscrollStepDown();
    void _initReadingAids();
    void _showBookTitle();
    SearchSource _searchSource() const;

    QToolBar *m_toolbar = nullptr;
    QDockWidget *m_libraryPanel = nullptr;
    QListWidget *m_bookList = nullptr;
    TextContent *m_textView = nullptr;
    QLineEdit *m_currentPageEdit = nullptr;
    QLineEdit *m_totalPagesEdit = nullptr;
    QMenu *m_historyMenu = nullptr;
    QMenu *m_libraryMenu = nullptr;
    QMenu *m_encodingMenu = nullptr;
    QMenu *m_headingsMenu = nullptr;
    // The book under the pointer when the library menu opened: its choices are shown and set.
    QString m_menuBook;
    QMenu *m_viewMenu = nullptr;
    std::unique_ptr<BookBrowser> m_book;
    QByteArray m_savedLayout;
    int m_savedWindowState = 0;
    AutoScroller *m_autoScroller = nullptr;
    QSystemTrayIcon *m_trayIcon = nullptr;
    WindowHider *m_hider = nullptr;
    QDateTime m_lastTrayClick;
    std::function<QDateTime()> m_clock = &QDateTime::currentDateTime;
    BookSearch *m_bookSearch = nullptr;
    ReadingPlace *m_readingPlace = nullptr;
};
