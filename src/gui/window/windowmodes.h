// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>

class QAction;
class QDockWidget;
class QMainWindow;
class QMenu;
class QToolBar;
class WindowHider;

// How the window shows itself: the menu that shows and hides the tool bar, the status bar and
// the library panel; full screen, which hides all three and brings back what the menu says;
// and the tray icon, whose double click (or two clicks close together) hides the reader and
// brings it back.
class WindowModes : public QObject
{
    Q_OBJECT
public:
    WindowModes(QMainWindow *window, QToolBar *toolBar, QDockWidget *library, WindowHider *hider);

    QMenu *viewMenu() const { return m_viewMenu; }
    // The tray icon, with the product's icon and name.
    void addTrayIcon(const QIcon &icon, const QString &toolTip);
    // Where the tray's double-click rule reads the time; tests set a fake clock.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    void toggleFullScreen();
    void trayActivated(QSystemTrayIcon::ActivationReason reason);

private:
    void _checkViewMenu();
    QAction *_viewMenuAction(const QString &name) const;

    QMainWindow *m_window;
    QToolBar *m_toolBar;
    QDockWidget *m_library;
    WindowHider *m_hider;
    QMenu *m_viewMenu = nullptr;
    QSystemTrayIcon *m_trayIcon = nullptr;
    QByteArray m_savedLayout;
    int m_savedWindowState = 0;
    QDateTime m_lastTrayClick;
    std::function<QDateTime()> m_clock = &QDateTime::currentDateTime;
};
