// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSystemTrayIcon>

#include <DMainWindow>

#include <functional>
#include <memory>

// Gathers the reader's widgets, open book and tray state in one window object, where the private
// slots and two event overrides take in user actions. The slots and the private helpers share
// their state through the members, with the book held in m_book and the page drawn by m_textView.
// The page view hands any keyboard focus it receives to its parent widget, so key presses are
// handled outside it.
class QAction;
class QCloseEvent;
class QDockWidget;
class QLineEdit;
class QListWidget;
class QMenu;
class QToolBar;
class AutoScroller;
class BookBrowser;
class TextContent;
struct WindowCommand;

// The reader's one window: title bar, tool bar, status bar, library panel and the page view.
class MainWindow : public Dtk::Widget::DMainWindow
{
    Q_OBJECT
public:
    MainWindow();
    // Must be defined where BookBrowser is a complete type: m_book is a unique_ptr, and here its
    // class is only declared.
    ~MainWindow() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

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
    // QListWidget reports row -1 when no row is current, for instance once the list is emptied, so
    // the value is not always an index.
    void booklist_currentRowChanged(int currentRow);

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
    // TextContent ignores an invalid colour, which is what QColorDialog::getColor() returns on
    // cancel, and keeps the old one.
    void select_text_color();
    void select_background_color();
    void show_dark_mode();
    // TextContent drops a spacing below 1.0: 0.9 after 1.5 leaves the page at 1.5.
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
    void _showCurrentPage();
    void _toggleWindowVisible();
    QAction *_viewMenuAction(const QString &name) const;
    QLineEdit *_toolbarEdit(const QString &name) const;
    QAction *_setUpCommand(QAction *action, const WindowCommand &command);
    QAction *_addToolbarCommand(const char *name);
    QAction *_autoscrollAction() const;
    void _autoscrollFromViewBottom();
    void _autoscrollStepDown();

    QToolBar *m_toolbar = nullptr;
    QDockWidget *m_libraryPanel = nullptr;
    QListWidget *m_bookList = nullptr;
    // Every style or text change it accepts rebuilds the whole page document, so several setters
    // in a row lay the page out several times.
    TextContent *m_textView = nullptr;
    QLineEdit *m_currentPageEdit = nullptr;
    QLineEdit *m_totalPagesEdit = nullptr;
    QMenu *m_historyMenu = nullptr;
    QMenu *m_libraryMenu = nullptr;
    QMenu *m_viewMenu = nullptr;
    // Destroyed before the base class deletes the remaining child widgets, so nothing they do
    // while going away may use the book.
    std::unique_ptr<BookBrowser> m_book;
    QByteArray m_savedLayout;
    int m_savedWindowState = 0;
    AutoScroller *m_autoScroller = nullptr;
    QSystemTrayIcon *m_trayIcon = nullptr;
    // Invalid until first set; QDateTime::msecsTo() returns 0 when either side is invalid, which
    // looks like no time passed.
    QDateTime m_lastTrayClick;
    std::function<QDateTime()> m_clock = &QDateTime::currentDateTime;
};
