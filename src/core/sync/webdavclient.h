// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVector>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// The few WebDAV requests sync needs, on Qt Network: asynchronous (every answer comes back
// through a callback on the event loop, nothing waits), each request with a time-out and a
// limit on what it may download, basic authentication sent with every request. Answers are
// judged strictly: only the status codes WebDAV gives for success count as success, so that a
// proxy's HTML page or a login page is never taken for a folder listing or a stored file.
class WebDavClient : public QObject
{
    Q_OBJECT
public:
    enum class Failure {
        None,
        Refused,        // the address is not allowed (plain http to another machine)
        Authentication, // 401: wrong user or password
        Forbidden,      // 403: the account may not use that folder
        NotFound,       // 404
        Conflict,       // 409: a folder above is missing
        Unreachable,    // no connection, time-out, a broken secure connection, 5xx
        NotWebDav,      // an answer WebDAV does not give: HTML, a redirect, bad XML, too large
    };
    struct Result {
        Failure failure = Failure::None;
        int status = 0;
        // For the log, not for the user (the caller words the user's message).
        QString detail;
        // The server's clock when it answered (its Date), milliseconds; 0 when not given.
        qint64 serverTime = 0;
        bool ok() const { return failure == Failure::None; }
    };
    struct Entry {
        QString name; // decoded, without the folder
        bool folder = false;
        qint64 modified = 0; // Last-Modified, milliseconds; 0 when not given
        qint64 size = -1;
    };
    struct Listing : Result {
        QVector<Entry> entries; // the folder's children; the folder itself left out
    };
    struct Download : Result {
        QByteArray body;
        qint64 modified = 0;
    };

    explicit WebDavClient(QObject *parent = nullptr);
    ~WebDavClient() override;

    // Why the address cannot be used, in words for the user; empty when it can: https to any
    // host, http only to this machine (127.0.0.0/8, ::1, "localhost") or when the user allowed
    // unencrypted connections.
    static QString addressProblem(const QUrl &server, bool allowUnencrypted);

    // The server and the account. False (and every request fails with Refused) when the
    // address is not allowed.
    bool setServer(const QUrl &server, const QString &user, const QString &password,
                   bool allowUnencrypted);
    QUrl server() const { return m_server; }
    // Milliseconds each request may take from start to end; 30 s unless set.
    void setTimeout(int milliseconds) { m_timeout = milliseconds; }
    // Bytes a listing or a download may hold; 8 MiB unless set.
    void setDownloadLimit(qint64 bytes) { m_downloadLimit = bytes; }

    // Paths are relative to the server address, segments joined by '/'; a folder's path ends
    // with '/'.
    void list(const QString &folder, std::function<void(const Listing &)> done);
    void get(const QString &path, std::function<void(const Download &)> done);
    // A folder that is there already counts as made.
    void makeFolder(const QString &folder, std::function<void(const Result &)> done);
    void put(const QString &path, const QByteArray &bytes,
             std::function<void(const Result &)> done);
    // Replaces what is at `to`.
    void move(const QString &from, const QString &to, std::function<void(const Result &)> done);
    void remove(const QString &path, std::function<void(const Result &)> done);

    // Ends every request under way; their callbacks are not called.
    void abortAll();
    int requestsUnderWay() const { return m_underWay.size(); }

    QUrl urlOf(const QString &path) const;

private:
    // Answers at once (from the event loop, as a request would) when the address is refused.
    template <typename Answer> bool refuse(const std::function<void(const Answer &)> &done)
    {
        if (m_refusal.isEmpty())
            return false;
        Answer refused;
        refused.failure = Failure::Refused;
        refused.detail = m_refusal;
        QMetaObject::invokeMethod(
            this, [done, refused] { done(refused); }, Qt::QueuedConnection);
        return true;
    }
    QNetworkRequest request(const QString &path) const;
    // Sends, arms the time-out and the download limit, and calls `finished` with the reply
    // once it has ended (also by time-out or limit) and has been judged by `accepted` statuses.
    void send(QNetworkReply *reply, QVector<int> accepted,
              std::function<void(QNetworkReply *, Result)> finished);
    Result judge(QNetworkReply *reply, const QVector<int> &accepted) const;
    // Made with the first request: a reader that never syncs never loads the network stack
    // (milliseconds and megabytes at every start).
    QNetworkAccessManager *network();

    QNetworkAccessManager *m_network = nullptr;
    QUrl m_server;
    QByteArray m_authorization;
    QString m_refusal;
    int m_timeout = 30000;
    qint64 m_downloadLimit = 8 * 1024 * 1024;
    QVector<QPointer<QNetworkReply>> m_underWay;
};
