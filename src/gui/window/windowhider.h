// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Takes the reader off the screen at once and brings back what it took: the boss key and the
// tray icon. The reader's windows are the main window and every window it owns (the "Search in
// Book" panel, a "File not found" box, the about dialog): all of those that are shown go, and
// exactly those come back. Without a system tray a hidden reader could not be brought back, so
// the boss key minimises the main window instead, and the others come back when it is restored.
class WindowHider : public QObject
{
    Q_OBJECT
public:
    explicit WindowHider(QWidget *window);

    // Whether the desktop shows tray icons; tests replace it. Empty: the toolkit's answer.
    static std::function<bool()> trayAvailable;
    static bool isTrayAvailable();

    // The boss key: every shown window of the reader hidden, or with no tray, minimised.
    void hideReader();
    // The tray icon's toggle: brings back what was hidden, else hides every shown window.
    void toggleFromTray();
    // The windows taken off the screen and not yet brought back.
    bool isHiding() const { return !m_taken.isEmpty(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QWidget *> _shownWindows() const;
    void _takeWindows(bool minimise);
    void _bringBack();

    QWidget *m_window;
    // What was taken, the main window first, and which of them had the focus.
    QList<QPointer<QWidget>> m_taken;
    QPointer<QWidget> m_active;
    bool m_minimised = false;
};
