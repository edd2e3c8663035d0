// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class ReaderConfig;
class SecretStore;
class SyncSession;

// The window's side of the sync: one session for the program's life, told when a book is
// opened and closed, "Sync…" and "Sync now" from the title-bar menu, the other machine's newer
// place offered as a question, and every trouble said once in the status bar. Nothing here
// waits on the network, and nothing pops up unasked but the offer of a newer place: a missing
// password is said in the status bar, and asked for in "Sync…".
class SyncController : public QObject
{
    Q_OBJECT
public:
    // `showStatus` puts a message in the window's status bar.
    SyncController(const ReaderConfig &config, QWidget *window,
                   std::function<void(const QString &)> showStatus, QObject *parent = nullptr);
    ~SyncController() override;

    // Once the window is up: the password is looked up and records left unsent go.
    void start();
    void bookOpened(const QString &name);
    void bookClosed(const QString &name);
    // "Sync…" and "Sync now".
    void openSettings();
    void syncNow();

    SyncSession &session() { return *m_session; }

signals:
    // Sync changed what is stored for the book (its place, bookmarks, encoding, heading rule):
    // the window shows it again when it is open.
    void bookChanged(const QString &book);
    // Shared settings changed (appearance, rules): the window reads them again.
    void settingsChanged(const QStringList &parts);

private:
    void offerPosition(const QString &book, int page, const QString &machineName,
                       const QDateTime &time);

    const ReaderConfig &m_config;
    QWidget *m_window;
    std::function<void(const QString &)> m_showStatus;
    SecretStore *m_secrets;
    SyncSession *m_session;
    bool m_started = false;
};
