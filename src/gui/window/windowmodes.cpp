// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window/windowmodes.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>

#include "core/settings/readerconfig.h"
#include "gui/window/windowhider.h"

// Ties the visibility of the tool bar, status bar and library panel to three checkable menu
// entries, and passes tray clicks on to the hider. The constructor sets the checks from the stored
// settings; choosing an entry shows or hides its widget, and opening the menu copies the real
// visibility back into the checks. Full screen hides the widgets directly and reads those checks
// on the way out. There is no tray icon until addTrayIcon() is called.
WindowModes::WindowModes(QMainWindow *window, QToolBar *toolBar, QDockWidget *library,
                         WindowHider *hider)
    : QObject(window), m_window(window), m_toolBar(toolBar), m_library(library), m_hider(hider)
{
    ReaderConfig *config = ReaderConfig::Instance();
    m_viewMenu = new QMenu(window);
    connect(m_viewMenu, &QMenu::aboutToShow, this, &WindowModes::_checkViewMenu);

    auto addEntry = [this](const QString &caption, const QString &name, QWidget *receiver,
                           bool checked) {
        // Connected to triggered(bool), which setChecked() does not emit: only the user's choice
        // moves the widget, so setting a check here or in _checkViewMenu() shows or hides nothing.
        QAction *action = m_viewMenu->addAction(caption, receiver, &QWidget::setVisible);
        action->setObjectName(name);
        action->setCheckable(true);
        action->setChecked(checked);
    };
    addEntry(QCoreApplication::translate("MainWindow", "ToolBar"), QStringLiteral("toolbar"),
             toolBar, config->toolbarState() != 0);
    addEntry(QCoreApplication::translate("MainWindow", "StatusBar"), QStringLiteral("statusbar"),
             window->statusBar(), config->statusbarState() != 0);
    m_viewMenu->addSeparator();
    addEntry(QCoreApplication::translate("MainWindow", "Library"), QStringLiteral("library"),
             library, config->sidebarState() != 0);
}

void WindowModes::addTrayIcon(const QIcon &icon, const QString &toolTip)
{
    m_trayIcon = new QSystemTrayIcon(icon, m_window);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &WindowModes::trayActivated);
    m_trayIcon->setToolTip(toolTip);
    m_trayIcon->setVisible(true);
}

void WindowModes::toggleFullScreen()
{
    QStatusBar *statusBar = m_window->statusBar();
    if (m_window->isFullScreen()) {
        m_window->showNormal();
        m_window->restoreState(m_savedLayout);
        // showNormal() also drops the maximised state; the saved state puts it back.
        m_window->setWindowState(Qt::WindowStates(m_savedWindowState));
        // Hiding the bars left the checks alone, so they still hold the earlier choice, unless the
        // menu was opened in full screen and took over the hidden state.
        m_toolBar->setVisible(_viewMenuAction(QStringLiteral("toolbar"))->isChecked());
        statusBar->setVisible(_viewMenuAction(QStringLiteral("statusbar"))->isChecked());
        m_library->setVisible(_viewMenuAction(QStringLiteral("library"))->isChecked());
    } else {
        // Both are saved before anything changes; later they would record full screen and hidden
        // bars.
        m_savedLayout = m_window->saveState();
        m_savedWindowState = int(m_window->windowState());
        m_window->showFullScreen();
        m_library->hide();
        m_toolBar->hide();
        statusBar->hide();
    }
    m_window->setFocus(Qt::OtherFocusReason);
}

void WindowModes::_checkViewMenu()
{
    _viewMenuAction(QStringLiteral("toolbar"))->setChecked(m_toolBar->isVisible());
    _viewMenuAction(QStringLiteral("statusbar"))->setChecked(m_window->statusBar()->isVisible());
    _viewMenuAction(QStringLiteral("library"))->setChecked(m_library->isVisible());
}

void WindowModes::trayActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick) {
        m_hider->toggleFromTray();
    } else if (reason == QSystemTrayIcon::Trigger) {
        // Two single clicks this close count as a double click. A clock set back since the
        // last click does not make one.
        constexpr int doubleClickMsec = 300;
        const QDateTime now = m_clock();
        // A click 299 ms after the last one toggles, one at 300 ms only starts a new pair.
        if (!m_lastTrayClick.isNull() && m_lastTrayClick <= now &&
            now < m_lastTrayClick.addMSecs(doubleClickMsec))
            m_hider->toggleFromTray();
        m_lastTrayClick = now;
    }
}

QAction *WindowModes::_viewMenuAction(const QString &name) const
{
    // Null for a name the constructor did not give; callers use the result unchecked, so the names
    // must match.
    return m_viewMenu->findChild<QAction *>(name);
}
