// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The sync password in the desktop's secret store (the Secret Service of GNOME Keyring or
// KWallet, through QtKeychain), never in the settings file. Every call answers later through its
// callback, on the event loop; where no secret service runs (no D-Bus session, a locked keyring
// with nobody to unlock it) the answer says Unavailable, and the caller asks for the password
// once per session and keeps it in memory only.
class SecretStore : public QObject
{
    Q_OBJECT
public:
    enum class Status {
        Ok,
        NotFound,    // the store works but holds no password for this account
        Unavailable, // no store to use: ask for the password each session
    };
    struct Answer {
        Status status = Status::Unavailable;
        QString password;
        // What the store said, for the log.
        QString detail;
    };

    // `service` names this program in the store; the account is the user at the server.
    explicit SecretStore(const QString &service, QObject *parent = nullptr);

    static QString account(const QString &user, const QString &server);

    void readPassword(const QString &account, std::function<void(const Answer &)> done);
    void writePassword(const QString &account, const QString &password,
                       std::function<void(const Answer &)> done);
    void removePassword(const QString &account, std::function<void(const Answer &)> done);

private:
    QString m_service;
};
