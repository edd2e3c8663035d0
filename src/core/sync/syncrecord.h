// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVector>

#include <optional>

// One bookmark as the machines exchange it: a book's page and that page's title, and when it was
// added; a removal travels as a tombstone (removed, with the time of the removal) so that the
// other machines drop it too instead of bringing it back.
struct SyncBookmark {
    int page = 0;
    QString title;
    qint64 time = 0; // milliseconds since the epoch, on the clock of the machine that wrote it
    bool removed = false;

    bool sameMark(const SyncBookmark &other) const
    {
        return page == other.page && title == other.title;
    }
    bool operator==(const SyncBookmark &other) const
    {
        return sameMark(other) && time == other.time && removed == other.removed;
    }
};

// What one machine knows of one book, the content of "<fingerprint>/<machine id>.json" on the
// server. Times are milliseconds since the epoch on the writing machine's clock; a time of 0
// means "never set", and such a part takes no part in a merge.
struct SyncRecord {
    QString fingerprint;
    QString machineId;
    QString machineName;
    // The book's name on the writing machine: for people who look into the folder, never used to
    // find the book (names differ between machines; the fingerprint does not).
    QString bookName;
    // The writing machine's clock when the record was sent: compared with the server's time of
    // the file, it shows how far that machine's clock is off.
    qint64 written = 0;

    // The page index, and the character offset in that page of the first line shown (-1: not
    // known, the page's start).
    int page = 0;
    int offset = -1;
    qint64 positionTime = 0;
    // The encoding and the heading rule chosen for the book; empty: decided automatically.
    QString encoding;
    qint64 encodingTime = 0;
    QString headings;
    qint64 headingsTime = 0;

    QVector<SyncBookmark> bookmarks;
    // When the book was opened, on the clock of the machine where it was (second precision:
    // the local history is kept to the second), ascending, no repeats.
    QVector<qint64> history;

    bool hasPosition() const { return positionTime > 0; }
    // Same content, whatever `written` says.
    bool sameContent(const SyncRecord &other) const;

    QByteArray toJson() const;
    QJsonObject toJsonObject() const;
    // Null for anything that is not a whole record of this format: bytes cut short, an HTML page,
    // a field of the wrong type, a negative page. Such a file is never applied.
    static std::optional<SyncRecord> fromJson(const QByteArray &bytes);
    static std::optional<SyncRecord> fromJsonObject(const QJsonObject &object);
};
