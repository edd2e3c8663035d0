// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/stats/readingstatistics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "core/settings/readerconfig.h"

#include <algorithm>
#include <limits>

namespace
{
// The highest version read here, for lines of the file and exported documents alike. A line
// without "v" is read as the current format, and linesFor writes none; a document must carry its
// version.
constexpr int Version = 1;
const QString MonthFormat = QStringLiteral("yyyy-MM");
const QString DayFormat = QStringLiteral("yyyy-MM-dd");
const QString ExportFormat = QStringLiteral("quorvel-reading-statistics");
// A day has at most 25 hours (the day the clocks go back); more is not a figure we wrote.
constexpr qint64 MostSecondsADay = 25 * 3600;
// 2^50 lies below 2^53, so a count up to this limit passes through a JSON double without rounding.
// Larger counts are refused on reading, and countPage stops adding here.
constexpr qint64 MostCharacters = qint64(1) << 50;
constexpr int LongestName = 1024;

// JSON has only doubles, so a count is accepted when it lies in the range and survives the trip
// through qint64: 12 passes, 12.5 does not. The range is tested first because converting a double
// that qint64 cannot hold is undefined.
bool isWhole(const QJsonValue &value, qint64 lowest, qint64 highest)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    return number >= double(lowest) && number <= double(highest) &&
           number == double(qint64(number));
}

bool validName(const QJsonValue &value)
{
    return value.isString() && !value.toString().isEmpty() &&
           value.toString().size() <= LongestName;
}

// One record of a line: [day, book, seconds, characters, finished, [pages]]; false for anything
// else, which is then skipped.
bool readRecord(const QJsonValue &value, const QDate &month, const QJsonArray &books, QDate *day,
                ReadingStatistics::Figures *figures, QString *book)
{
    // Reading past the end of a QJsonArray gives an undefined value, which isWhole and validName
    // refuse, so short records need no check before these reads.
    const QJsonArray record = value.toArray();
    // The book is either a place in the line's "b" list or the name itself. With books ["A", "B"],
    // 1 gives "B". With an empty list the range is 0 to -1, so a number stays a number and fails
    // validName.
    const QJsonValue name =
        isWhole(record.at(1), 0, books.size() - 1) ? books.at(record.at(1).toInt()) : record.at(1);
    if (!value.isArray() || record.size() < 4 || record.size() > 6 ||
        !isWhole(record.at(0), 1, month.daysInMonth()) || !validName(name) ||
        !isWhole(record.at(2), 0, MostSecondsADay) || !isWhole(record.at(3), 0, MostCharacters))
        return false;
    if (record.size() >= 5 && !isWhole(record.at(4), 0, 1))
        return false;
    *day = QDate(month.year(), month.month(), record.at(0).toInt());
    *book = name.toString();
    figures->seconds = qint64(record.at(2).toDouble());
    figures->characters = qint64(record.at(3).toDouble());
    figures->finished = record.size() >= 5 && record.at(4).toInt() == 1;
    // The outputs are already partly filled when a bad page list returns false, so a caller must
    // drop them.
    if (record.size() == 6) {
        if (!record.at(5).isArray())
            return false;
        const QJsonArray pages = record.at(5).toArray();
        for (const QJsonValue &page : pages) {
            if (!isWhole(page, 0, std::numeric_limits<int>::max()))
                return false;
            figures->pages.insert(page.toInt());
        }
    }
    return true;
}

// Merges two states of the same key by maximum, not by sum, because each flushed line holds the
// day's running total. Lines with 60 and then 90 seconds give 90, not 150. Reading or merging the
// same data twice therefore changes nothing.
void takeLarger(ReadingStatistics::Figures &into, const ReadingStatistics::Figures &from)
{
    into.seconds = std::max(into.seconds, from.seconds);
    into.characters = std::max(into.characters, from.characters);
    into.finished = into.finished || from.finished;
    into.pages.unite(from.pages);
}

// The first day stands for the month, so that all days of a month share one group in linesFor.
QDate monthOf(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}
} // namespace

const QString ReadingStatistics::FileName = QStringLiteral("reading-statistics.jsonl");

// Orders by machine, then day, then book. flush sorts with it, which puts the records of a line in
// day and book order.
bool ReadingStatistics::Key::operator<(const Key &other) const
{
    if (machine != other.machine)
        return machine < other.machine;
    if (day != other.day)
        return day < other.day;
    return book < other.book;
}

bool ReadingStatistics::Key::operator==(const Key &other) const
{
    return machine == other.machine && day == other.day && book == other.book;
}

bool ReadingStatistics::Figures::operator==(const Figures &other) const
{
    return seconds == other.seconds && characters == other.characters &&
           finished == other.finished && pages == other.pages;
}

// Built from the same three fields as operator==, as a hash must be: equal keys have to give equal
// hashes.
uint qHash(const ReadingStatistics::Key &key, uint seed)
{
    return qHash(key.machine, seed) ^ qHash(key.day, seed) ^ qHash(key.book, seed);
}

QString ReadingStatistics::defaultFilePath(const ReaderConfig &config)
{
    return QFileInfo(config.fileName()).absolutePath() + QLatin1Char('/') + FileName;
}

ReadingStatistics::ReadingStatistics(const QString &filePath, const QString &machine)
    : m_filePath(filePath), m_machine(machine)
{
    // Rewrites at start only if load found something to tidy. A file that is missing or cannot be
    // opened gives false, so nothing is written in its place here.
    if (load())
        compact();
}

// True when the file holds anything a rewrite would change: lines to merge, bad lines, or
// page lists no longer needed.
bool ReadingStatistics::load()
{
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // The starting point for the growth check in flush; a rewrite replaces it with the size it
    // wrote.
    m_compactedSize = bytes.size();
    const QList<QByteArray> lines = bytes.split('\n');
    QSet<QPair<QString, QDate>> groups;
    bool untidy = false;
    for (const QByteArray &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        const QJsonObject object = document.object();
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            untidy = true;
            continue;
        }
        const QJsonValue version = object.value(QLatin1String("v"));
        // Lines of a higher version are kept byte for byte and written back by rewrite, so a
        // compaction here does not lose them. A "v" that is no whole number from 1 up marks the
        // line as bad, and the next rewrite leaves it out.
        if (!version.isUndefined() && !(isWhole(version, 1, Version))) {
            if (isWhole(version, Version + 1, std::numeric_limits<int>::max()))
                m_laterLines.append(line);
            else
                untidy = true;
            continue;
        }
        const QDate month =
            QDate::fromString(object.value(QLatin1String("month")).toString(), MonthFormat);
        const QJsonValue machine = object.value(QLatin1String("m"));
        const QJsonValue records = object.value(QLatin1String("r"));
        if (!month.isValid() || !validName(machine) || !records.isArray()) {
            untidy = true;
            continue;
        }
        // A second line for the same machine and month comes from a later flush. Its figures are
        // merged below, and a rewrite can put both into one line.
        const QPair<QString, QDate> group(machine.toString(), month);
        if (groups.contains(group))
            untidy = true;
        groups.insert(group);
        const QJsonArray list = records.toArray();
        const QJsonArray books = object.value(QLatin1String("b")).toArray();
        for (const QJsonValue &value : list) {
            QDate day;
            QString book;
            Figures figures;
            if (!readRecord(value, month, books, &day, &figures, &book)) {
                untidy = true;
                continue;
            }
            if (!figures.pages.isEmpty())
                untidy = true;
            // The first record of a key starts from a default entry; further ones raise it.
            // Nothing is marked dirty, as these figures came from the file.
            takeLarger(m_table[Key{machine.toString(), day, book}], figures);
        }
    }
    return untidy;
}

// Creates the row if needed and marks it for the next flush, so callers check their arguments
// first: a refused call must leave neither an empty row nor a dirty key.
ReadingStatistics::Figures &ReadingStatistics::entry(const QString &book, const QDate &day)
{
    const Key key{m_machine, day, book};
    m_dirty.insert(key);
    return m_table[key];
}

void ReadingStatistics::addSeconds(const QString &book, const QDate &day, qint64 seconds)
{
    if (book.isEmpty() || !day.isValid() || seconds <= 0)
        return;
    Figures &figures = entry(book, day);
    // Capped at 90000 seconds, as readRecord would refuse the whole record above that: 89990 plus
    // 60 is stored as 90000.
    figures.seconds = std::min(figures.seconds + seconds, MostSecondsADay);
}

// True only if the page was not yet counted for this book and day. The page set belongs to the
// day's row, so the same page counts again on another day.
bool ReadingStatistics::countPage(const QString &book, const QDate &day, int page,
                                  qint64 characters)
{
    if (book.isEmpty() || !day.isValid() || page < 0 || characters < 0)
        return false;
    // Looked up without entry(), so that a page already counted does not make the row dirty.
    const auto found = m_table.constFind(Key{m_machine, day, book});
    if (found != m_table.constEnd() && found->pages.contains(page))
        return false;
    Figures &figures = entry(book, day);
    figures.pages.insert(page);
    figures.characters = std::min(figures.characters + characters, MostCharacters);
    return true;
}

void ReadingStatistics::markFinished(const QString &book, const QDate &day)
{
    if (book.isEmpty() || !day.isValid())
        return;
    entry(book, day).finished = true;
}

QByteArray ReadingStatistics::linesFor(const QVector<Key> &keys, bool withOldPages) const
{
    // The newest day of this machine. In a rewrite only its rows keep their page lists, which
    // countPage needs to recognise pages after a restart. An invalid QDate sorts before the valid
    // ones, so the first row found replaces it.
    QDate newest;
    if (!withOldPages) {
        for (auto it = m_table.constBegin(); it != m_table.constEnd(); ++it) {
            if (it.key().machine == m_machine && it.key().day > newest)
                newest = it.key().day;
        }
    }
    // One line per machine and month, records in day and book order; the books named once
    // a line, the records giving their place in that list.
    struct Group {
        QJsonArray records;
        QStringList books;
    };
    QMap<QPair<QString, QDate>, Group> groups;
    for (const Key &key : keys) {
        const Figures &figures = m_table.value(key);
        Group &group = groups[qMakePair(key.machine, monthOf(key.day))];
        // The place of the name in this line's own list: records for A, B, A get 0, 1, 0. It means
        // nothing in another line.
        int book = group.books.indexOf(key.book);
        if (book < 0) {
            book = group.books.size();
            group.books.append(key.book);
        }
        QJsonArray record{key.day.day(), book, double(figures.seconds), double(figures.characters)};
        const bool pages = !figures.pages.isEmpty() && key.machine == m_machine &&
                           (withOldPages || key.day == newest);
        // The finished flag is the fifth element and the pages the sixth, so pages force the flag
        // out even when it is 0: [14,0,600,4200,0,[3,4]]. With neither, the record ends after four
        // elements.
        if (figures.finished || pages)
            record.append(figures.finished ? 1 : 0);
        if (pages) {
            // A QSet has no fixed order; sorting makes equal sets give equal text.
            QVector<int> sorted(figures.pages.cbegin(), figures.pages.cend());
            std::sort(sorted.begin(), sorted.end());
            QJsonArray list;
            for (int page : sorted)
                list.append(page);
            record.append(list);
        }
        group.records.append(record);
    }
    QByteArray out;
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        QJsonObject line{{QStringLiteral("m"), it.key().first},
                         {QStringLiteral("month"), it.key().second.toString(MonthFormat)},
                         {QStringLiteral("b"), QJsonArray::fromStringList(it->books)},
                         {QStringLiteral("r"), it->records}};
        out += QJsonDocument(line).toJson(QJsonDocument::Compact);
        out += '\n';
    }
    return out;
}

// Appends the full current figures of the changed rows, not the differences, and load takes the
// larger ones. The keys stay dirty until the write succeeds, so a failed flush is repeated by the
// next one.
bool ReadingStatistics::flush()
{
    if (m_dirty.isEmpty())
        return true;
    QVector<Key> keys(m_dirty.cbegin(), m_dirty.cend());
    std::sort(keys.begin(), keys.end());
    const QByteArray lines = linesFor(keys, true);

    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QFile file(m_filePath);
    // ReadWrite creates a missing file and does not truncate an existing one, and it allows the
    // last byte to be read below.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // A line cut short by a power failure must not swallow the first of ours.
    QByteArray out;
    if (file.size() > 0 && file.seek(file.size() - 1) && file.read(1) != "\n")
        out += '\n';
    out += lines;
    // Reading the last byte moved the position, so it is set to the end again before writing.
    if (!file.seek(file.size()) || file.write(out) != out.size() || !file.flush())
        return false;
    m_dirty.clear();
    const qint64 size = file.size();
    // Closed before compact, which replaces the file of this name.
    file.close();
    if (size > m_compactedSize + CompactionSlack)
        return compact();
    return true;
}

bool ReadingStatistics::compact()
{
    return rewrite();
}

// Replaces the file with the whole table. QSaveFile writes to a temporary file and swaps it in on
// commit, so a failure leaves the old file and the dirty keys as they were.
bool ReadingStatistics::rewrite()
{
    QVector<Key> keys;
    keys.reserve(m_table.size());
    for (auto it = m_table.constBegin(); it != m_table.constEnd(); ++it)
        keys.append(it.key());
    QByteArray bytes = linesFor(keys, false);
    for (const QByteArray &line : qAsConst(m_laterLines))
        bytes += line + '\n';

    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return false;
    // Everything is in the file now, the changes not yet flushed too.
    m_dirty.clear();
    m_compactedSize = bytes.size();
    return true;
}

// One value per day, oldest first, summed over machines and books. For 7 days ending on 10 March
// the first is 4 March, and index 6 is 10 March. An invalid last day gives zeros.
QVector<double> ReadingStatistics::minutesPerDay(const QDate &lastDay, int days) const
{
    QVector<double> minutes(std::max(days, 0), 0.0);
    if (days <= 0 || !lastDay.isValid())
        return minutes;
    const QDate first = lastDay.addDays(1 - days);
    for (auto it = m_table.constBegin(); it != m_table.constEnd(); ++it) {
        const qint64 index = first.daysTo(it.key().day);
        if (index >= 0 && index < days)
            minutes[int(index)] += it->seconds / 60.0;
    }
    return minutes;
}

QVector<double> ReadingStatistics::minutesPerMonth(int year) const
{
    QVector<double> minutes(12, 0.0);
    for (auto it = m_table.constBegin(); it != m_table.constEnd(); ++it) {
        if (it.key().day.year() == year)
            minutes[it.key().day.month() - 1] += it->seconds / 60.0;
    }
    return minutes;
}

// Sums each book over all days and machines, longest time first. Equal times are ordered by name,
// so the result does not depend on hash order. A negative count returns every book.
QVector<ReadingStatistics::BookTotal> ReadingStatistics::topBooks(int count) const
{
    QHash<QString, BookTotal> books;
    for (auto it = m_table.constBegin(); it != m_table.constEnd(); ++it) {
        BookTotal &total = books[it.key().book];
        total.book = it.key().book;
        total.seconds += it->seconds;
        total.characters += it->characters;
        total.finished = total.finished || it->finished;
    }
    QVector<BookTotal> list(books.cbegin(), books.cend());
    std::sort(list.begin(), list.end(), [](const BookTotal &a, const BookTotal &b) {
        return a.seconds != b.seconds ? a.seconds > b.seconds : a.book < b.book;
    });
    if (count >= 0 && list.size() > count)
        list.resize(count);
    return list;
}

ReadingStatistics::Totals ReadingStatistics::totals() const
{
    Totals totals;
    // A book has a row per machine and day, so sets are used to count it once. A row that holds
    // only the finished flag does not make its day a reading day.
    QSet<QString> books;
    QSet<QString> finished;
    QSet<QDate> days;
    for (auto it = m_table.constBegin(); it != m_table.constEnd(); ++it) {
        totals.seconds += it->seconds;
        totals.characters += it->characters;
        books.insert(it.key().book);
        if (it->finished)
            finished.insert(it.key().book);
        if (it->seconds > 0 || it->characters > 0)
            days.insert(it.key().day);
    }
    totals.books = books.size();
    totals.booksFinished = finished.size();
    totals.days = days.size();
    return totals;
}

// Page lists are left out, and "f" is written only for finished rows; fromJson reads a missing "f"
// as not finished.
QByteArray ReadingStatistics::toJson(const Table &table)
{
    QJsonArray entries;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        QJsonObject entry{{QStringLiteral("m"), it.key().machine},
                          {QStringLiteral("d"), it.key().day.toString(DayFormat)},
                          {QStringLiteral("b"), it.key().book},
                          {QStringLiteral("s"), double(it->seconds)},
                          {QStringLiteral("c"), double(it->characters)}};
        if (it->finished)
            entry.insert(QStringLiteral("f"), 1);
        entries.append(entry);
    }
    const QJsonObject document{{QStringLiteral("format"), ExportFormat},
                               {QStringLiteral("version"), Version},
                               {QStringLiteral("entries"), entries}};
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

// A wrong format, version or structure rejects the document as a whole, while a bad entry is
// skipped alone. Entries with the same key are merged by the larger figures.
std::optional<ReadingStatistics::Table> ReadingStatistics::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    const QJsonObject object = document.object();
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        object.value(QLatin1String("format")).toString() != ExportFormat ||
        !isWhole(object.value(QLatin1String("version")), 1, Version) ||
        !object.value(QLatin1String("entries")).isArray())
        return std::nullopt;
    Table table;
    const QJsonArray entries = object.value(QLatin1String("entries")).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QDate day = QDate::fromString(entry.value(QLatin1String("d")).toString(), DayFormat);
        const QJsonValue finished = entry.value(QLatin1String("f"));
        if (!value.isObject() || !validName(entry.value(QLatin1String("m"))) || !day.isValid() ||
            !validName(entry.value(QLatin1String("b"))) ||
            !isWhole(entry.value(QLatin1String("s")), 0, MostSecondsADay) ||
            !isWhole(entry.value(QLatin1String("c")), 0, MostCharacters) ||
            (!finished.isUndefined() && !isWhole(finished, 0, 1)))
            continue;
        Figures figures;
        figures.seconds = qint64(entry.value(QLatin1String("s")).toDouble());
        figures.characters = qint64(entry.value(QLatin1String("c")).toDouble());
        figures.finished = finished.toInt() == 1;
        takeLarger(table[Key{entry.value(QLatin1String("m")).toString(), day,
                             entry.value(QLatin1String("b")).toString()}],
                   figures);
    }
    return table;
}

// The order of the two tables does not matter for the figures, and rows found in only one of them
// are kept.
ReadingStatistics::Table ReadingStatistics::merged(const Table &a, const Table &b)
{
    Table result = a;
    for (auto it = b.constBegin(); it != b.constEnd(); ++it)
        takeLarger(result[it.key()], it.value());
    return result;
}

// Only this machine's rows go out, even after mergeJson has added those of others.
QByteArray ReadingStatistics::exportJson() const
{
    Table own;
    for (auto it = m_table.constBegin(); it != m_table.constEnd(); ++it) {
        if (it.key().machine == m_machine)
            own.insert(it.key(), it.value());
    }
    return toJson(own);
}

// An unreadable document changes nothing. Otherwise the table is merged in memory first and
// written at once, so false can also mean that only the writing failed.
bool ReadingStatistics::mergeJson(const QByteArray &json)
{
    const std::optional<Table> other = fromJson(json);
    if (!other)
        return false;
    // The page lists of this machine stay as they are: a document carries none.
    m_table = merged(m_table, *other);
    return rewrite();
}
