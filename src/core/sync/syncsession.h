// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVector>

#include <functional>

#include "core/sync/syncprofile.h"
#include "core/sync/syncrecord.h"
#include "core/sync/webdavclient.h"

class QTimer;
class ReaderConfig;
class SecretStore;

// Keeps the reading records of this machine in step with the other machines' through a WebDAV
// folder: "<folder>/<fingerprint>/<machine id>.json", one file per book and machine, each
// machine writing only its own (to a temporary name, then moved into place).
//
// The window tells it when a book is opened (the other machines' records are fetched and
// merged in; a newer position elsewhere is offered, not taken), closed or left at quitting (the
// record is made at once and sent), and when the user asks for "Sync now" (every book). Nothing
// here runs on a page turn, and nothing waits: requests go out one book at a time and their
// answers come back on the event loop. A server that cannot be reached is reported once and
// tried again later, at growing intervals; a record that could not be sent is kept and sent by
// the next successful exchange, also after a restart.
class SyncSession : public QObject
{
    Q_OBJECT
public:
    // The sync settings as stored in the group "Sync".
    struct Settings {
        QString server;
        QString user;
        QString folder;
        bool allowUnencrypted = false;
        bool syncRules = false;
        bool syncAppearance = false;
    };
    static Settings settings(const ReaderConfig &config);
    static void storeSettings(const ReaderConfig &config, const Settings &settings);

    explicit SyncSession(const ReaderConfig &config, QObject *parent = nullptr);
    ~SyncSession() override;

    // A server address is set.
    bool isEnabled() const;
    // Reads the settings again (the sync dialog changed them): stops what is under way and
    // forgets a password that the server refused.
    void reloadSettings();
    // The password for this session, kept in memory only; queued work starts.
    void setPassword(const QString &password);
    bool hasPassword() const { return m_passwordKnown; }
    // Where start() looks for the password; not owned.
    void setSecretStore(SecretStore *store) { m_secrets = store; }
    // Gets the password (secret store, else passwordNeeded()) and sends the records left unsent.
    void start();

    // The window's moments.
    void bookOpened(const QString &name);
    void bookClosed(const QString &name);
    void syncAll();
    // The question for positionOffered(), as the user reads it (the page 1-based).
    static QString offerQuestion(int page, const QString &machineName, const QDateTime &time);
    // The answer to positionOffered(): jump there (the book's page and place are written; show
    // that page) or stay (the same offer is not made again).
    bool acceptOffer(const QString &name);
    void declineOffer(const QString &name);

    // Requests under way or queued.
    bool isBusy() const;
    // Delays between attempts when the server cannot be reached: the first, doubled up to the
    // last. 30 s and 30 min unless set.
    void setRetryDelays(int firstMilliseconds, int lastMilliseconds);
    int nextRetryDelay() const { return m_retryDelay; }

    SyncProfile &profile() { return m_profile; }
    WebDavClient &client() { return *m_client; }

signals:
    // Another machine is further on in the open book (or elsewhere in it) by the newest time:
    // "Continue from page N, read on MACHINE at TIME?". `page` counts from 0.
    void positionOffered(const QString &book, int page, const QString &machineName,
                         const QDateTime &time);
    // Sync changed the book's entries (bookmarks, history, encoding, heading rule, position).
    void bookUpdated(const QString &book);
    // Sync changed shared settings: SyncProfile::AppearancePart, SyncProfile::RulesPart. The
    // window shows the page again with them.
    void settingsUpdated(const QStringList &parts);
    // For the status bar, once per trouble: the server cannot be reached, answers what WebDAV
    // does not, or the address is refused.
    void problem(const QString &message);
    // The server answered again after a problem.
    void recovered();
    // The user and password were refused: once, until the password or the settings change.
    void authenticationFailed(const QString &message);
    // There is no password for this session: ask the user (setPassword()). `message` says why
    // (no secret store: asked each session).
    void passwordNeeded(const QString &message);
    // Nothing left to do; `ok` false when the last round stopped on a failure.
    void idle(bool ok);

private:
    struct Job {
        QString name;
        SyncProfile::Moment moment = SyncProfile::Moment::Later;
        bool offer = false;       // the open book: a newer position is offered
        bool withPosition = true; // a book that is not open: a newer position is taken
        bool settings = false;    // the shared settings, not a book
    };
    struct Fetched {
        QString machine;
        QByteArray body;
        qint64 modified = 0;
    };
    void enqueue(const Job &job);
    void runNext();
    void runBook(const Job &job);
    // Every machine's record in `folder` (its body, unparsed); a file that is gone or is not
    // a file is left out, a failure to reach the server ends the job.
    void fetchFiles(const Job &job, const QString &folder, const WebDavClient::Listing &listing,
                    std::function<void(const QVector<Fetched> &)> done);
    void fetchRecords(const Job &job, const QString &fingerprint,
                      const WebDavClient::Listing &listing);
    QStringList sharedParts() const;
    QString settingsFolder() const;
    void enqueueSettings();
    void runSettings(const Job &job);
    void mergeSettingsAndApply(const Job &job, const WebDavClient::Listing &listing,
                               const QVector<Fetched> &files);
    void mergeAndApply(const Job &job, const QString &fingerprint,
                       const WebDavClient::Listing &listing, const QVector<SyncRecord> &records,
                       const QVector<qint64> &serverTimes);
    // Puts the bytes made by `bytes` (made just before they go, so that the time they carry is
    // the time they were sent) as this machine's record in `folder`, then calls `sent`.
    void upload(const Job &job, const QString &folder, std::function<QByteArray()> bytes,
                bool folderExists, int attempt, std::function<void()> sent);
    void makeFolders(QStringList folders, std::function<void(const WebDavClient::Result &)> done);
    void sweepTemporaries(const QString &folder, const WebDavClient::Listing &listing);
    void jobDone();
    void jobFailed(const Job &job, const WebDavClient::Result &result);
    void reportProblem(const QString &message);
    void retry();
    bool configureClient();
    QString bookFolder(const QString &fingerprint) const;

    const ReaderConfig &m_config;
    SyncProfile m_profile;
    WebDavClient *m_client;
    SecretStore *m_secrets = nullptr;
    QTimer *m_retryTimer;
    Settings m_settings;
    QString m_machineId;
    QString m_password;
    bool m_passwordKnown = false;
    bool m_askingPassword = false;
    bool m_authFailed = false;
    bool m_troubleReported = false;
    bool m_running = false;
    bool m_worked = false;
    bool m_lastOk = true;
    int m_firstRetryDelay = 30 * 1000;
    int m_lastRetryDelay = 30 * 60 * 1000;
    int m_retryDelay = 30 * 1000;
    QVector<Job> m_queue;
    Job m_current;
    QString m_openBook;

    struct Offer {
        QString fingerprint;
        QString machineId;
        int page = 0;
        int offset = -1;
        qint64 time = 0; // this machine's clock
    };
    QHash<QString, Offer> m_offers;
};
