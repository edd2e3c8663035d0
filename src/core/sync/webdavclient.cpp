// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sync/webdavclient.h"

#include <QBuffer>
#include <QDateTime>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QXmlStreamReader>

namespace
{
// Elements are matched by this namespace, not by their prefix, so "d:response", "D:response" and a
// default namespace all read alike.
const QString Dav = QStringLiteral("DAV:");
// These two name dynamic properties that send() sets on a reply before aborting it, and judge()
// reads back to tell such an abort from other failures.
const char *const TimedOut = "webdavTimedOut";
const char *const TooLarge = "webdavTooLarge";

// Gives milliseconds since the epoch; an empty or unreadable date gives 0, so callers must take 0
// as "time not known". HTTP dates carry whole seconds, so the result is a multiple of 1000.
qint64 httpTime(const QByteArray &value)
{
    const QDateTime when =
        QDateTime::fromString(QString::fromLatin1(value).trimmed(), Qt::RFC2822Date);
    return when.isValid() ? when.toMSecsSinceEpoch() : 0;
}

bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The last segment of a decoded path, without a trailing '/'.
QString lastSegment(QString path)
{
    // "/dav/books/" gives "books"; a path made up of slashes alone gives an empty name, which
    // parseMultistatus() drops.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString withoutTrailingSlash(QString path)
{
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// A 207 multistatus answer: the responses' hrefs and their properties. False for anything else,
// however it parses.
bool parseMultistatus(const QByteArray &body, const QString &folderPath,
                      QVector<WebDavClient::Entry> &entries)
{
    // Entries are appended while reading, so a false return can leave some behind; list() clears
    // them in that case.
    QXmlStreamReader xml(body);
    bool sawMultistatus = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.namespaceUri() == Dav && xml.name() == QLatin1String("multistatus")) {
            sawMultistatus = true;
            continue;
        }
        if (!sawMultistatus || xml.namespaceUri() != Dav || xml.name() != QLatin1String("response"))
            continue;
        QString href;
        WebDavClient::Entry entry;
        bool okStatus = true;
        // Consumes one whole response element. The atEnd() test also ends the loop when the XML
        // breaks off before the closing tag.
        while (!xml.atEnd() && !(xml.isEndElement() && xml.name() == QLatin1String("response"))) {
            xml.readNext();
            if (!xml.isStartElement() || xml.namespaceUri() != Dav)
                continue;
            const auto name = xml.name();
            if (name == QLatin1String("href")) {
                href = xml.readElementText().trimmed();
            } else if (name == QLatin1String("collection")) {
                entry.folder = true;
            } else if (name == QLatin1String("getlastmodified")) {
                entry.modified = httpTime(xml.readElementText().toLatin1());
            } else if (name == QLatin1String("getcontentlength")) {
                bool ok = false;
                const qint64 size = xml.readElementText().trimmed().toLongLong(&ok);
                // A length that is empty or not a number becomes -1, which keeps it apart from a
                // file of 0 bytes.
                entry.size = ok ? size : -1;
            } else if (name == QLatin1String("status")) {
                // A response for a resource that is gone ("HTTP/1.1 404") names no child.
                const QString status = xml.readElementText();
                okStatus = okStatus && !status.contains(QLatin1String(" 404"));
            }
        }
        // One response without an href makes the whole listing invalid instead of being skipped.
        if (href.isEmpty())
            return false;
        // An href may be a full URL or just a path; taking the decoded path makes both comparable
        // with folderPath.
        const QString path = QUrl(href).path(QUrl::FullyDecoded);
        // A listing of depth 1 also contains the folder itself. It is recognised with trailing
        // slashes ignored, so "/dav/books" matches "/dav/books/", and is left out of the children.
        if (withoutTrailingSlash(path) == withoutTrailingSlash(folderPath) || !okStatus)
            continue;
        entry.name = lastSegment(path);
        if (!entry.name.isEmpty())
            entries.append(entry);
    }
    // An HTML page answered with 207 fails the first test; a body cut short raises a reader error
    // and fails the second.
    return sawMultistatus && !xml.hasError();
}
} // namespace

WebDavClient::WebDavClient(QObject *parent) : QObject(parent) {}

// Made at the first request and owned by this object as its child, so later requests share one
// manager.
QNetworkAccessManager *WebDavClient::network()
{
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        // A redirect is not followed: the account's password would go with it.
        m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return m_network;
}

WebDavClient::~WebDavClient()
{
    // Must run while the members still exist: the finished handlers use m_underWay, and aborting a
    // reply emits finished.
    abortAll();
}

QString WebDavClient::addressProblem(const QUrl &server, bool allowUnencrypted)
{
    const QString scheme = server.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return tr("The sync server address must begin with https://.");
    if (!server.isValid() || server.host().isEmpty())
        return tr("The sync server address is not a valid web address.");
    if (scheme == QLatin1String("https"))
        return QString();
    if (isLoopback(server.host()) || allowUnencrypted)
        return QString();
    return tr("The sync server address uses http://, which sends your password and your reading "
              "unencrypted. Use https://, or allow unencrypted connections.");
}

bool WebDavClient::setServer(const QUrl &server, const QString &user, const QString &password,
                             bool allowUnencrypted)
{
    m_refusal = addressProblem(server, allowUnencrypted);
    m_server = server;
    QString path = m_server.path(QUrl::FullyDecoded);
    // urlOf() appends relative paths directly, so the base must end in a slash: "/dav" becomes
    // "/dav/", and "books/a.json" then gives "/dav/books/a.json".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    m_server.setPath(path, QUrl::DecodedMode);
    // Credentials typed into the address are dropped here; the Authorization header is built from
    // the user and password arguments. Query and fragment go too, since every request URL is
    // copied from this one.
    m_server.setUserInfo(QString());
    m_server.setQuery(QString());
    m_server.setFragment(QString());
    m_authorization =
        "Basic " + (user.toUtf8() + ':' + password.toUtf8()).toBase64(QByteArray::Base64Encoding);
    return m_refusal.isEmpty();
}

QUrl WebDavClient::urlOf(const QString &path) const
{
    QUrl url = m_server;
    QString relative = path;
    // Leading slashes are removed so that "/books" and "books" name the same place below the
    // server's folder.
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    // The path is handed over as decoded text, so QUrl encodes characters such as a space, '?' or
    // '#' instead of reading them as URL syntax.
    url.setPath(m_server.path(QUrl::FullyDecoded) + relative, QUrl::DecodedMode);
    return url;
}

QNetworkRequest WebDavClient::request(const QString &path) const
{
    QNetworkRequest request(urlOf(path));
    request.setRawHeader("Authorization", m_authorization);
    // Other machines change these files, so a cached copy could hide a newer record; nothing is
    // read from or saved to a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

// Turns a finished reply into a Result. The accepted statuses differ by method, so 404 is a
// success for remove() but NotFound for get().
WebDavClient::Result WebDavClient::judge(QNetworkReply *reply, const QVector<int> &accepted) const
{
    Result result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.serverTime = httpTime(reply->rawHeader("Date"));
    // Both abort marks are tested before the status, because a reply cut off midway may already
    // carry an accepted one such as 200 or 207.
    if (reply->property(TimedOut).toBool()) {
        result.failure = Failure::Unreachable;
        result.detail = QStringLiteral("no answer in time");
        return result;
    }
    if (reply->property(TooLarge).toBool()) {
        result.failure = Failure::NotWebDav;
        result.detail = QStringLiteral("answer too large");
        return result;
    }
    if (accepted.contains(result.status))
        return result;
    result.detail = QStringLiteral("HTTP %1 %2").arg(result.status).arg(reply->errorString());
    switch (result.status) {
    // No HTTP status arrived at all, as when the connection or the name lookup failed.
    case 0:
        result.failure = Failure::Unreachable;
        break;
    case 401:
        result.failure = Failure::Authentication;
        break;
    case 403:
        result.failure = Failure::Forbidden;
        break;
    case 404:
        result.failure = Failure::NotFound;
        break;
    case 409:
        result.failure = Failure::Conflict;
        break;
    default:
        // A gateway or a server that is down or busy may answer later; anything else is not
        // what a WebDAV server says.
        result.failure = result.status >= 500 ? Failure::Unreachable : Failure::NotWebDav;
        break;
    }
    return result;
}

// Common path of all requests: it watches time and size, then passes the judged result to
// `finished`. Both limits end in abort(), which emits finished, so they reach the callback the
// same way as an ordinary answer.
void WebDavClient::send(QNetworkReply *reply, QVector<int> accepted,
                        std::function<void(QNetworkReply *, Result)> finished)
{
    m_underWay.append(reply);
    // The timer is a child of the reply and goes away with it. It is not restarted on progress, so
    // m_timeout bounds the whole exchange, not a pause in it.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply] {
        reply->setProperty(TimedOut, true);
        reply->abort();
    });
    timer->start(m_timeout);
    const qint64 limit = m_downloadLimit;
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply, limit](qint64 received, qint64) {
                // Counts the bytes really received, so the limit also holds when the server
                // announces no length. The mark keeps a further progress signal from aborting
                // twice.
                if (received > limit && !reply->property(TooLarge).toBool()) {
                    reply->setProperty(TooLarge, true);
                    reply->abort();
                }
            });
    connect(reply, &QNetworkReply::finished, this, [this, reply, timer, accepted, finished] {
        timer->stop();
        // The reply leaves the list before the callback runs, so a callback that calls abortAll()
        // does not meet it again. deleteLater() is needed because the reply is still emitting its
        // signal.
        m_underWay.removeAll(reply);
        reply->deleteLater();
        finished(reply, judge(reply, accepted));
    });
}

// Drops every request under way without calling its callback; a caller waiting for an answer must
// reset its own state.
void WebDavClient::abortAll()
{
    // Works on a copy with the member already emptied, so the list cannot change under the loop.
    const auto replies = m_underWay;
    m_underWay.clear();
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (!reply)
            continue;
        // Must come before abort(), which would otherwise run the finished handler and with it the
        // caller's callback.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void WebDavClient::list(const QString &folder, std::function<void(const Listing &)> done)
{
    // Checked before anything is built, so when refuse() returns true no request goes out; the
    // other methods start the same way.
    if (refuse(done))
        return;
    QNetworkRequest request = this->request(folder);
    // Asks for the folder and its direct children, not for what lies deeper.
    request.setRawHeader("Depth", "1");
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/xml; charset=utf-8"));
    static const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/><d:getlastmodified/>"
        "<d:getcontentlength/></d:prop></d:propfind>";
    // Taken from the final URL, so it includes the server's base path, as the hrefs in the answer
    // do.
    const QString folderPath = request.url().path(QUrl::FullyDecoded);
    QNetworkReply *reply = network()->sendCustomRequest(request, "PROPFIND", body);
    send(reply, {207}, [done, folderPath](QNetworkReply *reply, Result result) {
        Listing listing;
        static_cast<Result &>(listing) = result;
        // A status of 207 is not enough: a body that does not parse as a multistatus turns the
        // success into NotWebDav, with no entries.
        if (listing.ok() && !parseMultistatus(reply->readAll(), folderPath, listing.entries)) {
            listing.failure = Failure::NotWebDav;
            listing.detail = QStringLiteral("the folder listing is not WebDAV's");
            listing.entries.clear();
        }
        done(listing);
    });
}

void WebDavClient::get(const QString &path, std::function<void(const Download &)> done)
{
    if (refuse(done))
        return;
    QNetworkReply *reply = network()->get(request(path));
    send(reply, {200}, [done](QNetworkReply *reply, Result result) {
        Download download;
        static_cast<Result &>(download) = result;
        // Body and time are filled in on success alone, so an error page is not passed on as a
        // file's content. A missing Last-Modified leaves the time at 0.
        if (download.ok()) {
            download.body = reply->readAll();
            download.modified = httpTime(reply->rawHeader("Last-Modified"));
        }
        done(download);
    });
}

// MKCOL makes one level; a server answers 409 when the parent is missing, which arrives as
// Conflict, so outer folders must be made first.
void WebDavClient::makeFolder(const QString &folder, std::function<void(const Result &)> done)
{
    if (refuse(done))
        return;
    QNetworkReply *reply = network()->sendCustomRequest(request(folder), "MKCOL");
    // 405: the folder is there already.
    send(reply, {201, 405}, [done](QNetworkReply *, Result result) { done(result); });
}

void WebDavClient::put(const QString &path, const QByteArray &bytes,
                       std::function<void(const Result &)> done)
{
    if (refuse(done))
        return;
    QNetworkRequest request = this->request(path);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = network()->put(request, bytes);
    // A server may answer 201 for a new file and 200 or 204 for one it replaced.
    send(reply, {200, 201, 204}, [done](QNetworkReply *, Result result) { done(result); });
}

void WebDavClient::move(const QString &from, const QString &to,
                        std::function<void(const Result &)> done)
{
    if (refuse(done))
        return;
    QNetworkRequest request = this->request(from);
    // WebDAV wants the target as a full, encoded URL, not as a path relative to the source.
    request.setRawHeader("Destination", urlOf(to).toString(QUrl::FullyEncoded).toUtf8());
    // Lets the move replace an existing target, so a file uploaded under a temporary name can take
    // the place of the previous one.
    request.setRawHeader("Overwrite", "T");
    QNetworkReply *reply = network()->sendCustomRequest(request, "MOVE");
    send(reply, {201, 204}, [done](QNetworkReply *, Result result) { done(result); });
}

void WebDavClient::remove(const QString &path, std::function<void(const Result &)> done)
{
    if (refuse(done))
        return;
    QNetworkReply *reply = network()->deleteResource(request(path));
    // 404 counts as success: the file is gone, which is what the caller wanted, so a repeated
    // removal does no harm.
    send(reply, {200, 204, 404}, [done](QNetworkReply *, Result result) { done(result); });
}
