// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

class ReaderConfig;

// What the reader has read: for each machine, day and book, the seconds spent reading, the
// characters of the pages read, and whether the book's last page was reached. Kept in a file of
// its own beside the settings file (the settings file is rewritten at every page turn; this one
// only grows by a short line when a reading session ends).
//
// The file holds one JSON object a line: {"m":machine,"month":"yyyy-MM","b":[book, ...],
// "r":[[day, book, seconds, characters, finished, [pages]], ...]}, a record's book its place in
// the line's list of books (or the name itself). Every record carries the whole figures of its
// machine, day and book so far, so reading takes the largest of each figure: a line written twice,
// or lines merged from another machine, never count twice. Lines are appended as figures change and
// the file is compacted (one line per machine and month, the page lists of past days dropped)
// when it is read and when it has grown by more than a threshold: five years of daily reading
// stay within a few hundred KiB. A torn or garbled line is skipped and left out of the next
// rewrite; a line of a later format ("v" above ours) is kept as it stands and not counted.
class ReadingStatistics
{
public:
    struct Key {
        QString machine;
        QDate day;
        QString book;
        bool operator<(const Key &other) const;
        bool operator==(const Key &other) const;
    };
    struct Figures {
        qint64 seconds = 0;
        qint64 characters = 0;
        bool finished = false;
        // The pages whose characters were counted that day, so that each counts once a day.
        QSet<int> pages;
        bool operator==(const Figures &other) const;
    };
    using Table = QMap<Key, Figures>;

    // The file's name, in the folder of the settings file.
    static const QString FileName;
    static QString defaultFilePath(const ReaderConfig &config);
    // Rewrite once the file has grown by this much since it was last compacted.
    static constexpr qint64 CompactionSlack = 64 * 1024;

    // Reads (and compacts) the file; `machine` is this machine's id, under which what is
    // recorded here is kept.
    ReadingStatistics(const QString &filePath, const QString &machine);

    QString filePath() const { return m_filePath; }
    QString machine() const { return m_machine; }
    const Table &table() const { return m_table; }

    // Recording, for this machine. Nothing is written until flush().
    void addSeconds(const QString &book, const QDate &day, qint64 seconds);
    // Counts a page's characters unless that page of the book was counted that day already;
    // false then.
    bool countPage(const QString &book, const QDate &day, int page, qint64 characters);
    void markFinished(const QString &book, const QDate &day);
    // Appends a line for each (month) group changed since the last flush; compacts the file
    // when it has grown past the threshold. False when the file could not be written (the
    // figures are kept and written with the next flush).
    bool flush();
    // Rewrites the file with one line per machine and month (atomically).
    bool compact();

    // Queries over all machines.
    // Minutes read on each of the `days` days ending with `lastDay`, oldest first.
    QVector<double> minutesPerDay(const QDate &lastDay, int days) const;
    // Minutes read in each month of the year, January first.
    QVector<double> minutesPerMonth(int year) const;
    struct BookTotal {
        QString book;
        qint64 seconds = 0;
        qint64 characters = 0;
        bool finished = false;
    };
    // The books read longest, longest first (ties by name).
    QVector<BookTotal> topBooks(int count) const;
    struct Totals {
        qint64 seconds = 0;
        qint64 characters = 0;
        int booksFinished = 0; // books whose last page was reached at least once
        int books = 0;         // books read at all
        int days = 0;          // days with any reading
    };
    Totals totals() const;

    // Sync: this machine's figures as one JSON document (its file on the server, beside the other
    // machines'), and a document from elsewhere taken in (written at once). False, changing
    // nothing, for anything but a document of this kind.
    QByteArray exportJson() const;
    bool mergeJson(const QByteArray &json);
    static QByteArray toJson(const Table &table);
    static std::optional<Table> fromJson(const QByteArray &json);
    // The union of two tables by machine, day and book, each figure the larger of the two.
    static Table merged(const Table &a, const Table &b);

private:
    bool load();
    bool rewrite();
    QByteArray linesFor(const QVector<Key> &keys, bool withOldPages) const;
    Figures &entry(const QString &book, const QDate &day);

    QString m_filePath;
    QString m_machine;
    Table m_table;
    QSet<Key> m_dirty;
    // Lines of a later format, kept as they stand.
    QVector<QByteArray> m_laterLines;
    qint64 m_compactedSize = 0;
};

uint qHash(const ReadingStatistics::Key &key, uint seed = 0);
