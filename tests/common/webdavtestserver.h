// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTcpServer>

#include <functional>

// A real WebDAV server for the tests: `rclone serve webdav` on a free loopback port, with basic
// authentication, serving a folder of the test. It runs under a small shell that ends it when
// the test's end of its input closes, so that a test that dies (a crash, CTest's time-out) does
// not leave it behind.
class RcloneServer
{
public:
    RcloneServer() = default;
    ~RcloneServer() { stop(); }
    RcloneServer(const RcloneServer &) = delete;
    RcloneServer &operator=(const RcloneServer &) = delete;

    // The rclone program, empty when it is not installed.
    static QString executable();
    // Starts and waits (at most 20 s) until the server takes connections; false with the reason.
    bool start(const QString &folder, const QString &user, const QString &password, QString *error);
    void stop();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    quint16 port() const { return m_port; }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

// A free port on the loopback at the moment of asking.
quint16 freeLoopbackPort();

// Passes connections through to a port of the loopback, and can cut them: `cut` sees every
// piece the client sends and, when it says so, both ends are closed before the piece goes on
// (and `onCut` runs first, to stop the server behind as well).
class TcpRelay : public QObject
{
    Q_OBJECT
public:
    explicit TcpRelay(QObject *parent = nullptr);
    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    void setTarget(quint16 port) { m_target = port; }
    std::function<bool(const QByteArray &)> cut;
    std::function<void()> onCut;
    int cuts() const { return m_cuts; }

private:
    void accept();
    QTcpServer m_server;
    quint16 m_target = 0;
    int m_cuts = 0;
};

// A server that answers every request of a method with one fixed answer (status line,
// headers and body), as a proxy's login page or a broken server would.
class CannedHttpServer : public QObject
{
    Q_OBJECT
public:
    explicit CannedHttpServer(QObject *parent = nullptr);
    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    // The answer to `method`; "*" for every method without one of its own.
    void setAnswer(const QByteArray &method, int status, const QByteArray &contentType,
                   const QByteArray &body);
    int requests() const { return m_requests; }
    QList<QByteArray> methods() const { return m_methods; }

private:
    void accept();
    struct Answer {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
    };
    QTcpServer m_server;
    QHash<QByteArray, Answer> m_answers;
    int m_requests = 0;
    QList<QByteArray> m_methods;
};
