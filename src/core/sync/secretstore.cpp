// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sync/secretstore.h"

#include <QUrl>

#include <qt5keychain/keychain.h>

namespace
{
// Wraps the keychain jobs so that each read, write or removal answers through one callback with an
// Answer. Each request creates its own job, turns off the insecure fallback, sets the key,
// connects the callback and then starts the job. When the job finishes, answerOf() reduces its
// error code to one of three states and keeps the error text as detail. Requests share only the
// service name, so nothing here puts overlapping ones in order.
SecretStore::Answer answerOf(const QKeychain::Job &job)
{
    SecretStore::Answer answer;
    answer.detail = job.errorString();
    switch (job.error()) {
    case QKeychain::NoError:
        answer.status = SecretStore::Status::Ok;
        break;
    case QKeychain::EntryNotFound:
        answer.status = SecretStore::Status::NotFound;
        break;
    default:
        // No backend, no D-Bus session, a locked collection with no prompt, the user said no:
        // in every case there is no store to rely on this session.
        answer.status = SecretStore::Status::Unavailable;
        break;
    }
    return answer;
}
} // namespace

SecretStore::SecretStore(const QString &service, QObject *parent)
    : QObject(parent), m_service(service)
{
}

QString SecretStore::account(const QString &user, const QString &server)
{
    const QUrl url(server);
    // For user "ann" and a URL with host "h" and path "/dav" this gives "ann@h/dav"; text in which
    // QUrl finds no host is used whole. Changing the form would leave passwords stored under the
    // old keys unfound.
    return user + QLatin1Char('@') + (url.host().isEmpty() ? server : url.host() + url.path());
}

void SecretStore::readPassword(const QString &account, std::function<void(const Answer &)> done)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service, this);
    // Never the plain-text fallback in a settings file.
    job->setInsecureFallback(false);
    job->setKey(account);
    // With this object as the connection's context, `done` is not called once the store has been
    // destroyed.
    connect(job, &QKeychain::Job::finished, this, [done](QKeychain::Job *finished) {
        Answer answer = answerOf(*finished);
        // The password is filled in for Ok alone; with the other states it stays empty.
        if (answer.status == Status::Ok)
            answer.password = static_cast<QKeychain::ReadPasswordJob *>(finished)->textData();
        done(answer);
    });
    job->start();
}

void SecretStore::writePassword(const QString &account, const QString &password,
                                std::function<void(const Answer &)> done)
{
    auto *job = new QKeychain::WritePasswordJob(m_service, this);
    job->setInsecureFallback(false);
    job->setKey(account);
    job->setTextData(password);
    connect(job, &QKeychain::Job::finished, this,
            [done](QKeychain::Job *finished) { done(answerOf(*finished)); });
    job->start();
}

void SecretStore::removePassword(const QString &account, std::function<void(const Answer &)> done)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service, this);
    job->setInsecureFallback(false);
    job->setKey(account);
    connect(job, &QKeychain::Job::finished, this,
            [done](QKeychain::Job *finished) { done(answerOf(*finished)); });
    job->start();
}
