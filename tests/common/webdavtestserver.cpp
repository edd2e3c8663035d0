// SPDX-License-Identifier: GPL-3.0-or-later
#include "webdavtestserver.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpSocket>

#include <memory>

// Provides the loopback servers that tests connect to: a real rclone process, a relay that can
// break a connection in the middle of a request, and a server with fixed replies. The rclone part
// blocks while it starts and stops, whereas the relay and the fixed server work through socket
// signals and need a running event loop in their thread. Both of these empty the queue of waiting
// connections in accept() and give each connection its own buffer, shared by the lambdas that
// handle it. A relay's target has to be set before a client connects, because it is read when the
// connection is accepted.
QString RcloneServer::executable()
{
    return QStandardPaths::findExecutable(QStringLiteral("rclone"));
}

// Port 0 lets the system choose. The probe closes when it goes out of scope, which frees the
// number for the server that is to use it; 0 is returned when listening fails.
quint16 freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// `error` must point to a string, as it is written without a check. The port is chosen first
// because rclone gets it on its command line, and readiness is then found by trying to connect.
bool RcloneServer::start(const QString &folder, const QString &user, const QString &password,
                         QString *error)
{
    // A QProcess can't be started while it still runs, so an earlier server is ended first.
    stop();
    const QString rclone = executable();
    if (rclone.isEmpty()) {
        *error = QStringLiteral("rclone is not installed");
        return false;
    }
    m_port = freeLoopbackPort();
    if (m_port == 0) {
        *error = QStringLiteral("no free port on the loopback");
        return false;
    }
    // The shell ends rclone once its input closes: when stop() closes it, or when the test
    // process is gone, whatever way it went.
    const QString script =
        QStringLiteral("\"$@\" & child=$!; cat >/dev/null; kill $child 2>/dev/null; wait $child");
    // Puts rclone's error output into what readAll() gives, for the messages below.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // The second "sh" becomes $0 of the script, so "$@" begins at the rclone path. Passed as
    // separate arguments, a folder or password with spaces stays in one piece.
    m_process.start(QStringLiteral("sh"),
                    {QStringLiteral("-c"), script, QStringLiteral("sh"), rclone,
                     QStringLiteral("serve"), QStringLiteral("webdav"), folder,
                     QStringLiteral("--addr"), QStringLiteral("127.0.0.1:%1").arg(m_port),
                     QStringLiteral("--user"), user, QStringLiteral("--pass"), password});
    // Shows just that the shell is running; whether rclone serves is found out by the loop below.
    if (!m_process.waitForStarted(10000)) {
        *error = QStringLiteral("rclone did not start: ") + m_process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(250))
            return true;
        // The 50 ms wait is also the pause between two attempts. The state is asked first because
        // waitForFinished() returns false for a process that has ended already.
        if (m_process.state() == QProcess::NotRunning || m_process.waitForFinished(50)) {
            *error = QStringLiteral("rclone ended: ") + QString::fromLocal8Bit(m_process.readAll());
            return false;
        }
    }
    *error = QStringLiteral("rclone does not take connections: ") +
             QString::fromLocal8Bit(m_process.readAll());
    stop();
    return false;
}

// Closing the input ends the script's `cat`; the shell then kills rclone and waits for it. Does
// nothing when no process runs, so repeated calls are harmless.
void RcloneServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

TcpRelay::TcpRelay(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TcpRelay::accept);
}

// The system picks the port, so port() is meaningful only after this has succeeded.
bool TcpRelay::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void TcpRelay::accept()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        // As a child of the client socket, the upstream one is deleted along with it.
        auto *upstream = new QTcpSocket(client);
        // Holds what the client sends before the upstream connection stands.
        auto pending = std::make_shared<QByteArray>();
        // abort() drops unsent data and closes at once, unlike disconnectFromHost(). Deletion is
        // put off because this runs inside a signal of the client itself.
        auto closeBoth = [client, upstream] {
            upstream->abort();
            client->abort();
            client->deleteLater();
        };
        connect(client, &QTcpSocket::readyRead, this, [this, client, upstream, pending, closeBoth] {
            const QByteArray piece = client->readAll();
            // A piece is whatever has arrived by now, not a whole request, and pieces passed on
            // earlier are not taken back. The count is raised before onCut() runs, so the callback
            // sees the new value.
            if (cut && cut(piece)) {
                ++m_cuts;
                if (onCut)
                    onCut();
                closeBoth();
                return;
            }
            if (upstream->state() == QAbstractSocket::ConnectedState)
                upstream->write(piece);
            else
                pending->append(piece);
        });
        // Sends the held bytes first; later pieces are written directly, which keeps their order.
        connect(upstream, &QTcpSocket::connected, this, [upstream, pending] {
            upstream->write(*pending);
            pending->clear();
        });
        connect(upstream, &QTcpSocket::readyRead, this,
                [client, upstream] { client->write(upstream->readAll()); });
        connect(upstream, &QTcpSocket::disconnected, client,
                [client] { client->disconnectFromHost(); });
        // A refused connection reports an error without `disconnected`, so without this the client
        // would be left waiting when the target is down.
        connect(upstream, &QAbstractSocket::errorOccurred, client,
                [client] { client->disconnectFromHost(); });
        connect(client, &QTcpSocket::disconnected, client, [client, upstream] {
            upstream->disconnectFromHost();
            client->deleteLater();
        });
        // Comes after the handlers are connected, so that none of the signals is missed.
        upstream->connectToHost(QHostAddress::LocalHost, m_target);
    }
}

CannedHttpServer::CannedHttpServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &CannedHttpServer::accept);
}

bool CannedHttpServer::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

// Replaces an earlier answer for the same method. Answers are looked up per request, so a change
// also holds for connections already open.
void CannedHttpServer::setAnswer(const QByteArray &method, int status,
                                 const QByteArray &contentType, const QByteArray &body)
{
    m_answers.insert(method, Answer{status, contentType, body});
}

void CannedHttpServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // A request may arrive in several pieces, so they are gathered here until it is complete.
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
            received->append(socket->readAll());
            const int headerEnd = received->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            // The whole body first, so that the client is not cut off while it still sends.
            qint64 length = 0;
            // Splitting at '\n' leaves a '\r' that trimmed() removes: "Content-Length: 12\r" gives
            // 12. Without such a header the length stays 0.
            for (const QByteArray &line : received->left(headerEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            // The 4 is the blank line's "\r\n\r\n": with the headers ending at 100 and a length of
            // 12, 116 bytes are needed.
            if (received->size() < headerEnd + 4 + length)
                return;
            const QByteArray method = received->left(received->indexOf(' '));
            ++m_requests;
            m_methods.append(method);
            received->clear();
            // A method without its own answer gets the one for "*"; if that is not set either, a
            // default Answer: status 200 and an empty body.
            const Answer answer = m_answers.value(method, m_answers.value("*"));
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " Canned\r\n";
            if (!answer.contentType.isEmpty())
                reply += "Content-Type: " + answer.contentType + "\r\n";
            reply += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
            reply += "Connection: close\r\n\r\n" + answer.body;
            socket->write(reply);
            // Closes after the written reply has gone out; the `disconnected` signal then deletes
            // the socket.
            socket->disconnectFromHost();
        });
    }
}
