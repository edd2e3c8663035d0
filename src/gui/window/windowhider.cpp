// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window/windowhider.h"

#include <QApplication>
#include <QEvent>
#include <QSystemTrayIcon>
#include <QWidget>

std::function<bool()> WindowHider::trayAvailable;

WindowHider::WindowHider(QWidget *window) : QObject(window), m_window(window)
{
    m_window->installEventFilter(this);
}

bool WindowHider::isTrayAvailable()
{
    return trayAvailable ? trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
}

void WindowHider::hideReader()
{
    if (!isHiding())
        _takeWindows(!isTrayAvailable());
}

void WindowHider::toggleFromTray()
{
    if (isHiding())
        _bringBack();
    else if (m_window->isVisible())
        _takeWindows(false);
    else
        m_window->show();
}

// The shown windows of the reader: the main window and those it owns, the main window first.
// Menus and tool tips close rather than wait to come back.
QList<QWidget *> WindowHider::_shownWindows() const
{
    QList<QWidget *> shown;
    if (m_window->isVisible())
        shown.append(m_window);
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget == m_window || !widget->isVisible())
            continue;
        QWidget *owner = widget->parentWidget();
        while (owner && owner != m_window)
            owner = owner->parentWidget();
        if (owner)
            shown.append(widget);
    }
    return shown;
}

void WindowHider::_takeWindows(bool minimise)
{
    const QList<QWidget *> shown = _shownWindows();
    if (shown.isEmpty())
        return;
    m_active = QApplication::activeWindow();
    m_minimised = minimise;
    for (QWidget *widget : shown) {
        const Qt::WindowType type = widget->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip) {
            widget->hide();
            continue;
        }
        m_taken.append(widget);
        if (widget != m_window)
            widget->hide();
    }
    if (m_taken.isEmpty() || m_taken.first() != m_window)
        return;
    // The state keeps whether it was maximised or in full screen, for its return.
    if (minimise)
        m_window->setWindowState(m_window->windowState() | Qt::WindowMinimized);
    else
        m_window->hide();
}

void WindowHider::_bringBack()
{
    const QList<QPointer<QWidget>> taken = m_taken;
    m_taken.clear();
    for (const QPointer<QWidget> &widget : taken) {
        if (!widget)
            continue;
        if (widget == m_window && m_minimised)
            m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
        else
            widget->show();
    }
    if (m_active && m_active->isVisible())
        m_active->activateWindow();
    m_active.clear();
}

bool WindowHider::eventFilter(QObject *watched, QEvent *event)
{
    // Restored from minimised by the desktop (its task bar), the main window brings the others.
    if (watched == m_window && event->type() == QEvent::WindowStateChange && m_minimised &&
        isHiding() && !m_window->isMinimized())
        _bringBack();
    return QObject::eventFilter(watched, event);
}
