// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sync/syncsession.h"

#include <QDebug>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include "core/settings/readerconfig.h"
#include "core/settings/synckeys.h"
#include "core/sync/secretstore.h"
#include "core/sync/syncmerge.h"

#include <algorithm>
#include <memory>

namespace
{
// More machines than anyone reads on; a folder holding more is not ours to trust.
constexpr int MostMachines = 64;

// Gives the one pattern both for picking record files out of a listing and for reading the
// machine's id from a name, as capture 1. "1a2b3c4d.json" matches and yields "1a2b3c4d";
// "1a2b3c4d.upload-9f.tmp" does not, so a half-sent upload is never read as a record.
const QRegularExpression &recordName()
{
    static const QRegularExpression pattern(QStringLiteral("^([A-Za-z0-9-]{8,64})\\.json$"));
    return pattern;
}

// Strips blanks, then slashes, from both ends and leaves inner slashes alone: " /Books/sync/ "
// becomes "Books/sync" and "/" becomes empty. Callers add their own trailing slash and must handle
// the empty result, which stands for the server address itself.
QString trimmedFolder(QString folder)
{
    folder = folder.trimmed();
    while (folder.startsWith(QLatin1Char('/')))
        folder.remove(0, 1);
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// A time of zero or below counts as never set. Only content is looked at: a record that carries
// just its fingerprint and machine id still has nothing worth sending.
bool hasNothing(const SyncRecord &record)
{
    return !record.hasPosition() && record.encodingTime <= 0 && record.headingsTime <= 0 &&
           record.bookmarks.isEmpty() && record.history.isEmpty();
}
} // namespace

SyncSession::Settings SyncSession::settings(const ReaderConfig &config)
{
    Settings settings;
    // Trimmed because isEnabled() tests only for an empty address: a field holding just blanks
    // must leave sync off.
    settings.server = config.value(SyncKeys::SyncGroup, SyncKeys::Server).toString().trimmed();
    settings.user = config.value(SyncKeys::SyncGroup, SyncKeys::User).toString();
    settings.folder =
        config.value(SyncKeys::SyncGroup, SyncKeys::Folder, SyncKeys::DefaultFolder).toString();
    settings.allowUnencrypted = config
                                    .value(SyncKeys::SyncGroup, SyncKeys::AllowUnencrypted,
                                           SyncKeys::DefaultAllowUnencrypted)
                                    .toBool();
    settings.syncRules =
        config.value(SyncKeys::SyncGroup, SyncKeys::SyncRules, SyncKeys::DefaultSyncRules).toBool();
    settings.syncAppearance =
        config.value(SyncKeys::SyncGroup, SyncKeys::SyncAppearance, SyncKeys::DefaultSyncAppearance)
            .toBool();
    return settings;
}

void SyncSession::storeSettings(const ReaderConfig &config, const Settings &settings)
{
    config.setValue(SyncKeys::SyncGroup, SyncKeys::Server, settings.server.trimmed());
    config.setValue(SyncKeys::SyncGroup, SyncKeys::User, settings.user);
    config.setValue(SyncKeys::SyncGroup, SyncKeys::Folder, settings.folder.trimmed());
    config.setValue(SyncKeys::SyncGroup, SyncKeys::AllowUnencrypted, settings.allowUnencrypted);
    config.setValue(SyncKeys::SyncGroup, SyncKeys::SyncRules, settings.syncRules);
    config.setValue(SyncKeys::SyncGroup, SyncKeys::SyncAppearance, settings.syncAppearance);
}

// The config is kept by reference and must outlive the session. The client and the timer are
// children of this object. No password is known yet, so the client is set up without one and
// runNext() holds all jobs back until setPassword().
SyncSession::SyncSession(const ReaderConfig &config, QObject *parent)
    : QObject(parent), m_config(config), m_profile(config), m_client(new WebDavClient(this)),
      m_retryTimer(new QTimer(this)), m_settings(settings(config))
{
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &SyncSession::retry);
    configureClient();
}

SyncSession::~SyncSession()
{
    // The client is a child and is deleted by the QObject base, after this class's own members are
    // gone. Its callbacks capture this object, so requests are stopped while those members still
    // exist.
    m_client->abortAll();
    m_profile.flush();
}

bool SyncSession::isEnabled() const
{
    return !m_settings.server.isEmpty();
}

// A job that waits for the retry timer counts as busy too, because jobFailed() has put it back in
// the queue.
bool SyncSession::isBusy() const
{
    // Work that waits for a password, or for one the server accepts, is not under way.
    return m_running || (!m_queue.isEmpty() && isEnabled() && m_passwordKnown && !m_authFailed);
}

void SyncSession::setRetryDelays(int firstMilliseconds, int lastMilliseconds)
{
    // Keeps 1 <= first <= last: (0, 0) gives 1 and 1, and (5000, 1000) gives 5000 for both. A
    // timer that is already running keeps its old delay; the new one applies from the next
    // failure.
    m_firstRetryDelay = std::max(1, firstMilliseconds);
    m_lastRetryDelay = std::max(m_firstRetryDelay, lastMilliseconds);
    m_retryDelay = m_firstRetryDelay;
}

// Hands the current address, user and password to the client. It has to run after each change of
// m_settings or m_password and before the next job starts, or requests would still go out with the
// old values.
bool SyncSession::configureClient()
{
    return m_client->setServer(QUrl(m_settings.server), m_settings.user, m_password,
                               m_settings.allowUnencrypted);
}

void SyncSession::reloadSettings()
{
    const Settings before = m_settings;
    m_client->abortAll();
    // The book whose exchange was cut off goes again, to the server now set.
    if (m_running) {
        m_running = false;
        m_queue.prepend(m_current);
    }
    m_retryTimer->stop();
    m_settings = settings(m_config);
    // A password belongs to one user on one server, so it is dropped when either changes, and the
    // queue then rests until setPassword(). A change of folder or of the switches alone keeps it.
    if (before.server != m_settings.server || before.user != m_settings.user) {
        m_password.clear();
        m_passwordKnown = false;
    }
    // New settings deserve a fresh try: the stop after a refusal is lifted, the next trouble is
    // reported again and the delay starts from its first value.
    m_authFailed = false;
    m_troubleReported = false;
    m_retryDelay = m_firstRetryDelay;
    configureClient();
    runNext();
}

void SyncSession::setPassword(const QString &password)
{
    // The flag, not the text, says that a password was given, so an empty one counts as given as
    // well. Clearing m_authFailed lets runNext() go on after a refusal.
    m_password = password;
    m_passwordKnown = true;
    m_askingPassword = false;
    m_authFailed = false;
    configureClient();
    runNext();
}

void SyncSession::start()
{
    if (!isEnabled())
        return;
    m_machineId = m_profile.machineId();
    // Jobs are queued before the password is known. runNext() leaves them waiting, and
    // setPassword() sets them off.
    enqueueSettings();
    const QHash<QString, QString> pending = m_profile.pendingBooks();
    // The open book does not take a position from elsewhere, so the page is not changed under the
    // reader. Books that are not open may take it.
    for (auto book = pending.cbegin(); book != pending.cend(); ++book)
        enqueue(Job{book.value(), SyncProfile::Moment::Later, false, book.value() != m_openBook});
    if (m_passwordKnown || m_askingPassword)
        return;
    // Stays set until setPassword(), so a second start() in the meantime neither reads the store
    // again nor asks the user twice.
    m_askingPassword = true;
    if (!m_secrets) {
        emit passwordNeeded(tr("Enter the password for the sync server."));
        return;
    }
    m_secrets->readPassword(
        SecretStore::account(m_settings.user, m_settings.server),
        [this](const SecretStore::Answer &answer) {
            // The store answers later. A password set while it was being read wins over the stored
            // one.
            if (m_passwordKnown)
                return;
            if (answer.status == SecretStore::Status::Ok) {
                setPassword(answer.password);
                return;
            }
            if (answer.status == SecretStore::Status::NotFound) {
                emit passwordNeeded(tr("Enter the password for the sync server."));
                return;
            }
            qDebug() << "sync: no secret store:" << answer.detail;
            emit passwordNeeded(tr("No secret store is available on this desktop, so the "
                                   "sync password is asked for each session and kept in "
                                   "memory only."));
        });
}

void SyncSession::bookOpened(const QString &name)
{
    // Noted even while sync is off: if it is switched on with the book still open, later jobs must
    // know not to move that book's page.
    m_openBook = name;
    if (!isEnabled() || name.isEmpty())
        return;
    if (m_machineId.isEmpty())
        m_machineId = m_profile.machineId();
    const QString fingerprint = m_profile.fingerprint(name);
    if (fingerprint.isEmpty())
        return;
    // The returned record is not used here: mergeAndApply() makes its own when the answers are in.
    // The call only gives the profile the moment of opening.
    m_profile.localRecord(name, fingerprint, QDateTime::currentMSecsSinceEpoch(),
                          SyncProfile::Moment::Opening);
    enqueue(Job{name, SyncProfile::Moment::Opening, true, false});
}

void SyncSession::bookClosed(const QString &name)
{
    // Compared first, because another book may have been opened already; its name must then stay.
    if (name == m_openBook)
        m_openBook.clear();
    // An offer only makes sense while its book is open. After this, acceptOffer() returns false
    // for it.
    m_offers.remove(name);
    if (!isEnabled() || name.isEmpty())
        return;
    if (m_machineId.isEmpty())
        m_machineId = m_profile.machineId();
    const QString fingerprint = m_profile.fingerprint(name);
    if (fingerprint.isEmpty())
        return;
    // Made now, so that the reading just done keeps this time however late it is sent.
    const SyncRecord record = m_profile.localRecord(
        name, fingerprint, QDateTime::currentMSecsSinceEpoch(), SyncProfile::Moment::Leaving);
    // Marked before anything is sent and cleared only once the server holds the same content. If
    // the program ends or the server fails in between, start() or retry() finds the book here.
    if (!hasNothing(record))
        m_profile.setPending(fingerprint, name, true);
    // Written out before the job is queued, since at quitting there may be no time for the request
    // to finish.
    m_profile.flush();
    enqueue(Job{name, SyncProfile::Moment::Leaving, false, false});
    enqueueSettings();
}

void SyncSession::syncAll()
{
    if (!isEnabled())
        return;
    if (m_machineId.isEmpty())
        m_machineId = m_profile.machineId();
    // "Sync now" is also the user's way to try again at once.
    m_retryTimer->stop();
    m_retryDelay = m_firstRetryDelay;
    if (m_authFailed && m_passwordKnown)
        m_authFailed = false;
    enqueueSettings();
    for (const SyncProfile::Book &book : m_profile.libraryBooks()) {
        // The open book gets an offer and keeps its page; each other book takes the newer position
        // directly.
        const bool open = book.name == m_openBook;
        enqueue(Job{book.name, SyncProfile::Moment::Later, open, !open});
    }
    // With nothing to do, runNext() has no round to end, so the caller is told here that sync is
    // idle.
    if (m_queue.isEmpty() && !m_running)
        emit idle(true);
}

QString SyncSession::offerQuestion(int page, const QString &machineName, const QDateTime &time)
{
    // Pages count from 0 inside, so page 0 reads "page 1". Name and time go in through one call
    // with two arguments: both are replaced in a single pass, and a machine name that contains
    // "%3" is not mistaken for a placeholder.
    return tr("Continue from page %1, read on %2 at %3?")
        .arg(page + 1)
        .arg(machineName, QLocale().toString(time, QLocale::ShortFormat));
}

bool SyncSession::acceptOffer(const QString &name)
{
    const auto offer = m_offers.constFind(name);
    if (offer == m_offers.cend())
        return false;
    // Copied because the removal on the next line invalidates the iterator. The offer is gone
    // before bookUpdated() goes out, so it cannot be accepted twice.
    const Offer taken = *offer;
    m_offers.remove(name);
    m_profile.applyPosition(name, taken.fingerprint, taken.page, taken.offset, taken.time);
    emit bookUpdated(name);
    return true;
}

void SyncSession::declineOffer(const QString &name)
{
    const auto offer = m_offers.constFind(name);
    if (offer == m_offers.cend())
        return;
    // The machine and the time of the reading are the same two values mergeAndApply() passes to
    // offerDismissed(). This has to come before the removal, which ends the iterator's life.
    m_profile.dismissOffer(offer->fingerprint, offer->machineId, offer->time);
    m_offers.remove(name);
}

void SyncSession::enqueue(const Job &job)
{
    // One job per book in the queue: the later asks are folded into the one waiting.
    for (Job &queued : m_queue) {
        // The settings job has an empty name, so settings jobs fold into one as well. The running
        // job has left the queue: an ask that arrives meanwhile is queued anew and sees the later
        // state.
        if (queued.name == job.name) {
            queued.offer = queued.offer || job.offer;
            // An offer wanted by either ask is made, but the position is taken only if both allow
            // it. A waiting "Later" job (no offer, takes the position) joined by an opening
            // becomes one that offers and leaves the page alone.
            queued.withPosition = queued.withPosition && job.withPosition;
            // Return right after this call: runNext() may take a job out of m_queue, and the loop
            // must not go on over the changed list.
            runNext();
            return;
        }
    }
    m_queue.append(job);
    runNext();
}

// The one gate through which jobs start, called after each event that could free the way. It keeps
// at most one job running, and calling it too often does no harm.
void SyncSession::runNext()
{
    if (m_running || m_retryTimer->isActive())
        return;
    if (m_queue.isEmpty()) {
        // m_worked marks a round in which something ran, so idle() goes out once at its end and
        // not on each call with an empty queue. It is cleared before the signal because a slot may
        // queue new work.
        if (m_worked) {
            m_worked = false;
            m_profile.flush();
            emit idle(m_lastOk);
        }
        return;
    }
    if (!isEnabled() || !m_passwordKnown || m_authFailed)
        return;
    // Set before the job starts, because runBook() can finish at once through jobDone(). m_current
    // keeps a copy so that reloadSettings() can put an interrupted job back.
    m_running = true;
    m_worked = true;
    m_current = m_queue.takeFirst();
    if (m_current.settings)
        runSettings(m_current);
    else
        runBook(m_current);
}

QString SyncSession::bookFolder(const QString &fingerprint) const
{
    // Folder "/Books/" and fingerprint "abc" give "Books/abc/"; with no folder set the result is
    // "abc/". The closing slash is part of the contract, as file names are appended directly.
    const QString folder = trimmedFolder(m_settings.folder);
    return (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + fingerprint +
           QLatin1Char('/');
}

// Lists the book's folder, fetches the records, merges, then uploads. Every way through these
// steps must end in exactly one jobDone() or jobFailed(): m_running stays set until then, and a
// path that ends in neither would stall the queue.
void SyncSession::runBook(const Job &job)
{
    const QString fingerprint = m_profile.fingerprint(job.name);
    if (fingerprint.isEmpty()) {
        // Not in the library any more, or its file is gone: nothing to sync.
        jobDone();
        return;
    }
    m_client->list(bookFolder(fingerprint),
                   [this, job, fingerprint](const WebDavClient::Listing &listing) {
                       // No folder means that no machine has sent this book yet. That is a normal
                       // start, so the merge runs with the local record alone and the upload makes
                       // the folder.
                       if (listing.failure == WebDavClient::Failure::NotFound) {
                           mergeAndApply(job, fingerprint, listing, {}, {});
                           return;
                       }
                       if (!listing.ok()) {
                           jobFailed(job, listing);
                           return;
                       }
                       fetchRecords(job, fingerprint, listing);
                   });
}

void SyncSession::fetchFiles(const Job &job, const QString &folder,
                             const WebDavClient::Listing &listing,
                             std::function<void(const QVector<Fetched> &)> done)
{
    QStringList names;
    for (const WebDavClient::Entry &entry : listing.entries) {
        if (!entry.folder && recordName().match(entry.name).hasMatch())
            names.append(entry.name);
    }
    if (names.size() > MostMachines)
        names = names.mid(0, MostMachines);
    // Without files no download callback would ever run, so the job is carried on from here.
    if (names.isEmpty()) {
        done({});
        return;
    }

    // Shared by the callbacks of all downloads and freed with the last of them.
    struct Gathered {
        int waiting = 0;
        QVector<Fetched> files;
        std::optional<WebDavClient::Result> failure;
    };
    auto gathered = std::make_shared<Gathered>();
    // The full number is set before the first request, so that an early answer cannot bring the
    // count to zero while others are still to be asked for.
    gathered->waiting = names.size();
    for (const QString &name : names) {
        qint64 modified = 0;
        for (const WebDavClient::Entry &entry : listing.entries) {
            if (entry.name == name)
                modified = entry.modified;
        }
        const QString machine = recordName().match(name).captured(1);
        m_client->get(folder + name, [this, job, gathered, machine, modified,
                                      done](const WebDavClient::Download &file) {
            if (file.ok()) {
                // The time from the listing is preferred; the one that came with the download
                // serves only when the listing gave none.
                gathered->files.append(
                    Fetched{machine, file.body, modified > 0 ? modified : file.modified});
            } else if (file.failure != WebDavClient::Failure::NotFound &&
                       file.failure != WebDavClient::Failure::NotWebDav && !gathered->failure) {
                gathered->failure = file;
            }
            // Failed downloads are counted down too. Only the last answer decides, so the job ends
            // once even when several files fail, with the first failure as the reason.
            if (--gathered->waiting > 0)
                return;
            if (gathered->failure)
                jobFailed(job, *gathered->failure);
            else
                done(gathered->files);
        });
    }
}

void SyncSession::fetchRecords(const Job &job, const QString &fingerprint,
                               const WebDavClient::Listing &listing)
{
    fetchFiles(job, bookFolder(fingerprint), listing,
               [this, job, fingerprint, listing](const QVector<Fetched> &files) {
                   QVector<SyncRecord> records;
                   QVector<qint64> serverTimes;
                   for (const Fetched &file : files) {
                       const std::optional<SyncRecord> record = SyncRecord::fromJson(file.body);
                       // A file that does not parse whole, or that is not what its name says,
                       // is left out: it may be cut short, or a proxy's page.
                       if (record && record->fingerprint == fingerprint &&
                           record->machineId == file.machine) {
                           // The two lists grow together: mergeAndApply() pairs them by index, so
                           // a record left out must leave out its time as well.
                           records.append(*record);
                           serverTimes.append(file.modified);
                       } else {
                           qDebug() << "sync: ignoring the record of" << file.machine << "for"
                                    << fingerprint << "which is not whole";
                       }
                   }
                   mergeAndApply(job, fingerprint, listing, records, serverTimes);
               });
}

QStringList SyncSession::sharedParts() const
{
    QStringList parts;
    if (m_settings.syncAppearance)
        parts.append(SyncProfile::AppearancePart);
    if (m_settings.syncRules)
        parts.append(SyncProfile::RulesPart);
    return parts;
}

QString SyncSession::settingsFolder() const
{
    // The shared settings lie beside the books' folders, as "Books/settings/" for the folder
    // "Books", and follow the same one-file-per-machine scheme.
    const QString folder = trimmedFolder(m_settings.folder);
    return (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("settings/");
}

void SyncSession::enqueueSettings()
{
    // With both switches off there is nothing to share, and no request is made for settings at
    // all.
    if (isEnabled() && !sharedParts().isEmpty())
        enqueue(Job{QString(), SyncProfile::Moment::Later, false, false, true});
}

void SyncSession::runSettings(const Job &job)
{
    const QString folder = settingsFolder();
    m_client->list(folder, [this, job, folder](const WebDavClient::Listing &listing) {
        if (listing.failure == WebDavClient::Failure::NotFound) {
            mergeSettingsAndApply(job, listing, {});
            return;
        }
        if (!listing.ok()) {
            jobFailed(job, listing);
            return;
        }
        fetchFiles(job, folder, listing, [this, job, listing](const QVector<Fetched> &files) {
            mergeSettingsAndApply(job, listing, files);
        });
    });
}

void SyncSession::mergeSettingsAndApply(const Job &job, const WebDavClient::Listing &listing,
                                        const QVector<Fetched> &files)
{
    const QStringList parts = sharedParts();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    SyncSettingsRecord local = m_profile.localSettings(parts, now);
    local.written = now;
    // The local record goes in with the server's time of this listing: `now` and that time are
    // taken as one moment on two clocks.
    QVector<SettingsMergeInput> inputs{{local, listing.serverTime}};
    std::optional<SyncSettingsRecord> onServer;
    for (const Fetched &file : files) {
        const std::optional<SyncSettingsRecord> record = SyncSettingsRecord::fromJson(file.body);
        if (!record || record->machineId != file.machine) {
            qDebug() << "sync: ignoring the settings of" << file.machine << "which are not whole";
            continue;
        }
        inputs.append({*record, file.modified});
        if (record->machineId == m_machineId)
            onServer = record;
    }
    // Times on the server's clock, then on this machine's.
    QMap<QString, SyncSettingsPart> merged = mergeSettings(inputs);
    const qint64 localSkew = clockSkew(now, listing.serverTime);
    for (SyncSettingsPart &part : merged)
        part.time = std::max<qint64>(1, part.time + localSkew);
    const QStringList changed = m_profile.applySettings(merged, parts);
    if (!changed.isEmpty())
        emit settingsUpdated(changed);

    // Read again after applying, so it holds what was merged in. If this machine's file on the
    // server already says the same, nothing is uploaded.
    const SyncSettingsRecord mine = m_profile.localSettings(parts, now);
    if (onServer && onServer->sameContent(mine)) {
        sweepTemporaries(settingsFolder(), listing);
        jobDone();
        return;
    }
    const QString folder = settingsFolder();
    upload(
        job, folder,
        [record = SyncSettingsRecord(mine)]() mutable {
            record.written = QDateTime::currentMSecsSinceEpoch();
            return record.toJson();
        },
        listing.failure != WebDavClient::Failure::NotFound, 0,
        [this, folder, listing] {
            sweepTemporaries(folder, listing);
            jobDone();
        });
}

void SyncSession::mergeAndApply(const Job &job, const QString &fingerprint,
                                const WebDavClient::Listing &listing,
                                const QVector<SyncRecord> &records,
                                const QVector<qint64> &serverTimes)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Taken before anything is applied. The test for an offer further down needs the position as
    // it was on this machine.
    SyncRecord local =
        m_profile.localRecord(job.name, fingerprint, now, SyncProfile::Moment::Later);
    local.written = now;

    QVector<MergeInput> inputs{MergeInput{local, listing.serverTime}};
    std::optional<SyncRecord> onServer;
    for (int i = 0; i < records.size(); ++i) {
        // This machine's own earlier file takes part in the merge like the others and is also
        // remembered, to tell later whether an upload is needed.
        inputs.append(MergeInput{records[i], serverTimes.value(i)});
        if (records[i].machineId == m_machineId)
            onServer = records[i];
    }
    const MergeResult result = mergeRecords(fingerprint, inputs);
    // The merge's times are on the server's clock; this machine's entries keep times on its own.
    const qint64 localSkew = clockSkew(now, listing.serverTime);
    const SyncRecord merged = withClockShifted(result.merged, localSkew);

    const SyncProfile::Applied applied = m_profile.apply(job.name, merged, job.withPosition);
    if (applied.any())
        emit bookUpdated(job.name);

    const bool elsewhere =
        !result.positionMachineId.isEmpty() && result.positionMachineId != m_machineId;
    // Offsets count only when both are known (not negative). Page 12 without an offset against
    // page 12 at offset 340 is no difference, so the user is not asked to move within the page
    // already shown.
    const bool differs = !local.hasPosition() || merged.page != local.page ||
                         (merged.offset >= 0 && local.offset >= 0 && merged.offset != local.offset);
    // The open book is checked again because it may have been closed while the requests were under
    // way.
    if (job.offer && job.name == m_openBook && merged.hasPosition() && elsewhere && differs &&
        !m_profile.offerDismissed(fingerprint, result.positionMachineId, merged.positionTime)) {
        // Stored before the signal, because a slot may call acceptOffer() straight away. A newer
        // offer for the same book replaces the older one.
        m_offers.insert(job.name, Offer{fingerprint, result.positionMachineId, merged.page,
                                        merged.offset, merged.positionTime});
        emit positionOffered(job.name, merged.page, result.positionMachineName,
                             QDateTime::fromMSecsSinceEpoch(merged.positionTime));
    }

    // Made anew so that it includes what apply() just took in. It is this merged state that is
    // compared with the server's copy and sent.
    const SyncRecord mine =
        m_profile.localRecord(job.name, fingerprint, now, SyncProfile::Moment::Later);
    if ((onServer && onServer->sameContent(mine)) || (!onServer && hasNothing(mine))) {
        m_profile.setPending(fingerprint, job.name, false);
        sweepTemporaries(bookFolder(fingerprint), listing);
        jobDone();
        return;
    }
    // Stays pending until the upload has been moved into place. Any failure on the way leaves the
    // mark, also when the queue is cleared.
    m_profile.setPending(fingerprint, job.name, true);
    const bool folderExists = listing.failure != WebDavClient::Failure::NotFound;
    const QString folder = bookFolder(fingerprint);
    upload(
        job, folder,
        [record = SyncRecord(mine)]() mutable {
            record.written = QDateTime::currentMSecsSinceEpoch();
            return record.toJson();
        },
        folderExists, 0,
        [this, job, fingerprint, folder, listing] {
            m_profile.setPending(fingerprint, job.name, false);
            sweepTemporaries(folder, listing);
            jobDone();
        });
}

// Makes the folders strictly in order, each request sent from the answer to the one before, since
// a parent must exist first. The first failure stops the chain and is passed to `done`.
void SyncSession::makeFolders(QStringList folders,
                              std::function<void(const WebDavClient::Result &)> done)
{
    if (folders.isEmpty()) {
        done(WebDavClient::Result());
        return;
    }
    const QString folder = folders.takeFirst();
    m_client->makeFolder(folder, [this, folders, done](const WebDavClient::Result &result) {
        if (!result.ok())
            done(result);
        else
            makeFolders(folders, done);
    });
}

void SyncSession::upload(const Job &job, const QString &folder, std::function<QByteArray()> bytes,
                         bool folderExists, int attempt, std::function<void()> sent)
{
    if (!folderExists) {
        // Every level of the sync folder, then the record's: a server makes one level at a time.
        QStringList folders;
        QString path;
        const QStringList levels =
            trimmedFolder(m_settings.folder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (const QString &level : levels) {
            path += level + QLatin1Char('/');
            folders.append(path);
        }
        // For the sync folder "Books/sync" and a book "abc" the list is "Books/", "Books/sync/",
        // "Books/sync/abc/".
        folders.append(folder);
        makeFolders(
            folders, [this, job, folder, bytes, attempt, sent](const WebDavClient::Result &made) {
                if (made.failure == WebDavClient::Failure::Conflict ||
                    made.failure == WebDavClient::Failure::NotFound) {
                    // The server address names no folder there: asking again will not help.
                    WebDavClient::Result wrongAddress = made;
                    // Turned into Refused so that jobFailed() drops the queue and shows this text,
                    // rather than starting the retry timer.
                    wrongAddress.failure = WebDavClient::Failure::Refused;
                    wrongAddress.detail =
                        tr("Sync: the sync folder cannot be made on the server. Check the server "
                           "address.");
                    jobFailed(job, wrongAddress);
                } else if (!made.ok()) {
                    jobFailed(job, made);
                } else {
                    upload(job, folder, bytes, true, attempt, sent);
                }
            });
        return;
    }

    // Another machine never writes this name, and the temporary name is new each time: an
    // upload cut short leaves only a temporary file, and the record in place stays whole.
    const QString temporary = folder + m_machineId + QStringLiteral(".upload-") +
                              QString::number(QRandomGenerator::global()->generate64(), 16) +
                              QStringLiteral(".tmp");
    // bytes() is called only here, after any folders are made, and again on a second attempt, so
    // each try carries its own time.
    m_client->put(
        temporary, bytes(),
        [this, job, folder, bytes, attempt, sent, temporary](const WebDavClient::Result &put) {
            if (!put.ok()) {
                const bool folderMissing = put.failure == WebDavClient::Failure::Conflict ||
                                           put.failure == WebDavClient::Failure::NotFound;
                // The folder may have vanished since the listing. It is made once more with
                // attempt 1; a second miss then fails the job, so the two steps cannot call each
                // other forever.
                if (folderMissing && attempt == 0)
                    upload(job, folder, bytes, false, 1, sent);
                else
                    jobFailed(job, put);
                return;
            }
            m_client->move(temporary, folder + m_machineId + QStringLiteral(".json"),
                           [this, job, temporary, sent](const WebDavClient::Result &moved) {
                               if (!moved.ok()) {
                                   // The outcome is ignored: a temporary file that survives is
                                   // swept after a later successful exchange.
                                   m_client->remove(temporary, [](const WebDavClient::Result &) {});
                                   jobFailed(job, moved);
                                   return;
                               }
                               sent();
                           });
        });
}

// Temporary files of this machine's uploads that were cut short.
void SyncSession::sweepTemporaries(const QString &folder, const WebDavClient::Listing &listing)
{
    // Only names that start with this machine's id are touched, as another machine's upload may
    // still be going on. The listing dates from before this job's upload, so that upload's own
    // temporary name is not in it.
    const QString lead = m_machineId + QStringLiteral(".upload-");
    for (const WebDavClient::Entry &entry : listing.entries) {
        if (!entry.folder && entry.name.startsWith(lead) &&
            entry.name.endsWith(QLatin1String(".tmp")))
            m_client->remove(folder + entry.name, [](const WebDavClient::Result &) {});
    }
}

void SyncSession::jobDone()
{
    m_running = false;
    m_lastOk = true;
    // One success ends the trouble: the next failure starts again from the shortest delay and is
    // reported anew.
    m_retryDelay = m_firstRetryDelay;
    if (m_troubleReported) {
        m_troubleReported = false;
        emit recovered();
    }
    runNext();
}

void SyncSession::reportProblem(const QString &message)
{
    if (m_troubleReported)
        return;
    m_troubleReported = true;
    emit problem(message);
}

void SyncSession::jobFailed(const Job &job, const WebDavClient::Result &result)
{
    qDebug() << "sync:" << job.name << "failed:" << result.detail;
    m_running = false;
    m_lastOk = false;
    switch (result.failure) {
    case WebDavClient::Failure::Authentication:
    case WebDavClient::Failure::Forbidden:
        // Trying again cannot help: the records stay pending until the password or the
        // settings change.
        m_queue.clear();
        if (!m_authFailed) {
            m_authFailed = true;
            emit authenticationFailed(
                result.failure == WebDavClient::Failure::Authentication
                    ? tr("Sync: authentication failed. Check the user name and password.")
                    : tr("Sync: the server refused access to the sync folder."));
        }
        break;
    case WebDavClient::Failure::Refused:
        m_queue.clear();
        reportProblem(result.detail);
        break;
    default:
        // Put first, so the job that failed is also the one that tests the server next.
        m_queue.prepend(job);
        reportProblem(result.failure == WebDavClient::Failure::NotWebDav
                          ? tr("Sync: the server's answer was not understood; trying again "
                               "later.")
                          : tr("Sync: the server cannot be reached; trying again later."));
        // Started with the present delay, which is then doubled for the next failure. With the
        // default values the waits are 30, 60, 120, 240, 480 and 960 seconds, then 1800 each time,
        // as 1920 is over the limit.
        m_retryTimer->start(m_retryDelay);
        m_retryDelay = std::min(m_retryDelay * 2, m_lastRetryDelay);
        break;
    }
    // The round ends here with idle(false), so runNext() must not announce the same round a second
    // time.
    m_worked = false;
    m_profile.flush();
    emit idle(false);
}

void SyncSession::retry()
{
    // The failed job is still in the queue; pending books are added or folded into it. The
    // single-shot timer is no longer active at this point, so runNext() may start work, and the
    // last call covers the case where no book is pending.
    const QHash<QString, QString> pending = m_profile.pendingBooks();
    for (auto book = pending.cbegin(); book != pending.cend(); ++book)
        enqueue(Job{book.value(), SyncProfile::Moment::Later, false, book.value() != m_openBook});
    runNext();
}
