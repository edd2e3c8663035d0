// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "core/sync/syncrecord.h"
#include "core/sync/syncsettingsrecord.h"

class ReaderConfig;

// One machine's reading records as sync sees them: what the settings file says of a book,
// turned into a record for the other machines, and a merged record written back into the book's
// entries. Books are found by fingerprint, whatever they are called here.
//
// Beside the settings file it keeps a folder of its own ("<application>-sync"): for each book
// the record last made or applied here, so that a change is told from an old value, a removed
// bookmark becomes a tombstone and a change keeps the time it was first seen; the fingerprints of
// the library's files (by path, size and time, so a file is hashed again only when it changed);
// and the books whose record is not yet on the server. Nothing of this goes into the settings
// file, which is written at every page turn.
class SyncProfile
{
public:
    explicit SyncProfile(const ReaderConfig &config);

    const ReaderConfig &config() const { return m_config; }

    // This machine's id, made at random the first time and kept in the settings file.
    QString machineId() const;
    // The name shown to the other machines: the one set, else the host's name.
    QString machineName() const;

    struct Book {
        QString name;
        QString path;
    };
    QVector<Book> libraryBooks() const;
    QString bookPath(const QString &name) const;
    // The fingerprint of the library entry's file; empty when the book is not in the library or
    // its file cannot be read.
    QString fingerprint(const QString &name);
    // The library entries whose file has this fingerprint (usually one; two copies of a book
    // under two names are both meant).
    QStringList booksWithFingerprint(const QString &fingerprint);

    // When a record is made, for the dating of changes not seen before.
    enum class Moment {
        Leaving, // the book is being left now (closed, or the reader quits)
        Opening, // the book has just been opened
        Later,   // any other time ("Sync now", a retry)
    };
    // What this machine knows of the book, times on its clock. A change since the last record is
    // dated `now` when the book is being left; otherwise at the latest of the book's last opening
    // before this one and the time the previous record was made: the earliest it can have
    // happened, so that an old change found late does not pass for a new one. The record is
    // kept as the book's state.
    SyncRecord localRecord(const QString &name, const QString &fingerprint, qint64 now,
                           Moment moment);

    struct Applied {
        bool position = false;
        bool encoding = false;
        bool headings = false;
        int bookmarksAdded = 0;
        int bookmarksRemoved = 0;
        int historyAdded = 0;
        bool any() const
        {
            return position || encoding || headings || bookmarksAdded || bookmarksRemoved ||
                   historyAdded;
        }
    };
    // Writes into the book's entries what `merged` (times on this machine's clock) decided and
    // they do not hold yet: the position only when `withPosition`, a removed bookmark only when
    // the removal is newer than the bookmark here, an opening only where its second is free.
    // Nothing else is touched. Call it after localRecord() with that record among the merge's
    // inputs.
    Applied apply(const QString &name, const SyncRecord &merged, bool withPosition);
    // Writes one position (a position offered from another machine and accepted), with the time
    // it has on this machine's clock. True when the book's entries changed.
    bool applyPosition(const QString &name, const QString &fingerprint, int page, int offset,
                       qint64 time);
    // apply() for every library entry with the merged record's fingerprint.
    Applied applyToLibrary(const SyncRecord &merged, bool withPosition);

    // The record this machine last made or applied for the book, if any.
    std::optional<SyncRecord> storedRecord(const QString &fingerprint) const;

    // An offer of another machine's position that the user turned down is not made again.
    void dismissOffer(const QString &fingerprint, const QString &machineId, qint64 positionTime);
    bool offerDismissed(const QString &fingerprint, const QString &machineId,
                        qint64 positionTime) const;

    // Books whose record was made but has not reached the server, by fingerprint, with their
    // names here.
    QHash<QString, QString> pendingBooks() const;
    void setPending(const QString &fingerprint, const QString &name, bool pending);

    // The settings shared when the user ticks them: "appearance" (the page's look) and "rules"
    // (chapter and cleaning rules).
    static const QString AppearancePart;
    static const QString RulesPart;
    // What this machine's settings of those parts are; a part that changed since the last
    // record here is dated `now` (they are looked at whenever a book is closed). A part shared
    // for the first time counts as the oldest: a machine that starts sharing takes what the
    // others share already.
    SyncSettingsRecord localSettings(const QStringList &parts, qint64 now);
    // Writes the merged parts among `parts` that differ from what is here (times on this
    // machine's clock); a key of the part that the merged one does not hold goes back to its
    // default. Keys that belong to no part are never written. Returns the parts changed.
    QStringList applySettings(const QMap<QString, SyncSettingsPart> &merged,
                              const QStringList &parts);

    // Writes the fingerprint cache if it changed.
    void flush();

    QString stateDirectory() const;

private:
    struct State {
        std::optional<SyncRecord> record;
        qint64 observed = 0;
        // Openings up to this time were cleared from the history here: not brought back.
        qint64 historyCutoff = 0;
        QString dismissedMachine;
        qint64 dismissedTime = 0;
    };
    State loadState(const QString &fingerprint) const;
    void saveState(const QString &fingerprint, const State &state) const;
    QString statePath(const QString &fingerprint) const;
    bool writePosition(const QString &name, int page, int offset);
    QHash<QString, QVariant> groupValues(const QString &group) const;
    QMap<QString, QJsonValue> currentValues(const QString &part) const;
    std::optional<SyncSettingsRecord> loadSettingsState() const;
    void saveSettingsState(const SyncSettingsRecord &state) const;
    QStringList bookmarkTitlesKeys(const QString &name, const QStringList &keys) const;
    void loadFingerprints();

    const ReaderConfig &m_config;
    struct Fingerprint {
        qint64 size = -1;
        qint64 modified = 0;
        QString value;
    };
    QHash<QString, Fingerprint> m_fingerprints; // by path
    bool m_fingerprintsLoaded = false;
    bool m_fingerprintsChanged = false;
};
