// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QStringList>

#include <DMainWindow>

#include <functional>

class QCloseEvent;
class QDockWidget;
class QToolBar;
class AppearanceControls;
class AutoScrolling;
class CommandRegistry;
class HistoryMenu;
class LibraryPanel;
class PageCleaning;
class PageNavigator;
class ReadingAids;
class ShownBook;
class StatisticsController;
class SyncController;
class TextContent;
class TypesettingMenu;
class WebSearchBox;
class WindowHider;
class WindowModes;

// The reader's one window: it builds the title bar, the tool bar, the status bar, the library
// panel and the page view, and wires the controllers that do the work to the shown book and
// to the commands.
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
    void setClock(std::function<QDateTime()> clock);

    // The window's commands, each one's action by its id.
    CommandRegistry *commands() const { return m_commands; }
    LibraryPanel *library() const { return m_library; }
    PageNavigator *navigator() const { return m_navigator; }
    HistoryMenu *history() const { return m_history; }
    SyncController *sync() const { return m_sync; }

    // The shortcut editor; its "OK" gives the commands the keys it stored.
    void editShortcuts();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void _initWindow();
    void _initAboutDialog();
    void _initTitlebar();
    void _initToolbar();
    void _initStatusbar();
    void _bindCommands();
    void _initFeatures();
    void _bookOpened();
    void _showStatus(const QString &message);

    CommandRegistry *m_commands = nullptr;
    QToolBar *m_toolbar = nullptr;
    // The bar is fitted to the window's smallest width when it is first shown: hidden, as it
    // starts by default, it costs nothing at start.
    bool m_toolbarFitted = false;
    QDockWidget *m_libraryPanel = nullptr;
    TextContent *m_textView = nullptr;
    ShownBook *m_shown = nullptr;
    WindowHider *m_hider = nullptr;
    WindowModes *m_modes = nullptr;
    LibraryPanel *m_library = nullptr;
    PageNavigator *m_navigator = nullptr;
    AppearanceControls *m_appearance = nullptr;
    AutoScrolling *m_autoScrolling = nullptr;
    HistoryMenu *m_history = nullptr;
    WebSearchBox *m_webSearch = nullptr;
    ReadingAids *m_aids = nullptr;
    PageCleaning *m_cleaning = nullptr;
    TypesettingMenu *m_typesetting = nullptr;
    StatisticsController *m_statistics = nullptr;
    SyncController *m_sync = nullptr;
    // The book the features were last told of, so that it can be told closed.
    QString m_openBook;
};
