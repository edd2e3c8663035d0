// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sync/syncrecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// toJsonObject() writes this number and fromJsonObject() accepts no other, so raising it makes
// every record written under the old number unreadable.
constexpr int Format = 1;
// Times past this (the year 2200) are not a clock's reading but damage.
constexpr qint64 LatestTime = 7258118400000LL;
// Large enough for years of reading of one book, small enough that a hostile or broken file
// cannot fill the memory.
constexpr int MostBookmarks = 100000;
constexpr int MostHistory = 1000000;

// The writer and the reader share these keys. Changing one still round-trips here, but in records
// already written that field is then missing: a required one gets the record refused, an optional
// one is silently dropped.
const QString FormatKey = QStringLiteral("format");
const QString FingerprintKey = QStringLiteral("fingerprint");
const QString MachineKey = QStringLiteral("machine");
const QString MachineNameKey = QStringLiteral("machineName");
const QString BookKey = QStringLiteral("book");
const QString WrittenKey = QStringLiteral("written");
const QString PositionKey = QStringLiteral("position");
const QString PageKey = QStringLiteral("page");
const QString OffsetKey = QStringLiteral("offset");
const QString TimeKey = QStringLiteral("time");
const QString EncodingKey = QStringLiteral("encoding");
const QString HeadingsKey = QStringLiteral("headings");
const QString ValueKey = QStringLiteral("value");
const QString BookmarksKey = QStringLiteral("bookmarks");
const QString TitleKey = QStringLiteral("title");
const QString RemovedKey = QStringLiteral("removed");
const QString HistoryKey = QStringLiteral("history");

// A whole number in [low, high], else nothing: JSON numbers are doubles, and 1.5 or 1e300 is no
// page and no time.
std::optional<qint64> wholeNumber(const QJsonValue &value, qint64 low, qint64 high)
{
    // An absent key gives an undefined value, which is no double either, so callers need no
    // separate check that a required number is there.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range is tested on the double, before the cast, because converting a double that does
    // not fit into qint64 is undefined behaviour. With low 0, 12.0 passes as 12, while 12.5 and -1
    // give nothing.
    if (!std::isfinite(number) || number != std::floor(number) || number < double(low) ||
        number > double(high))
        return std::nullopt;
    return qint64(number);
}

// Zero passes, although it means "never set" in a record; negative times do not.
std::optional<qint64> time(const QJsonValue &value)
{
    return wholeNumber(value, 0, LatestTime);
}

// {"value": "...", "time": ...}; absent is fine (never chosen), anything else spoils the record.
bool readChoice(const QJsonObject &object, const QString &key, QString &value, qint64 &when)
{
    // The outputs stay untouched here, so the record keeps its defaults: an empty value and time
    // 0.
    if (!object.contains(key))
        return true;
    const QJsonValue choice = object.value(key);
    if (!choice.isObject())
        return false;
    const QJsonObject fields = choice.toObject();
    const auto t = time(fields.value(TimeKey));
    if (!fields.value(ValueKey).isString() || !t)
        return false;
    value = fields.value(ValueKey).toString();
    when = *t;
    return true;
}

// The counterpart of readChoice(). The double holds whole numbers exactly up to 2^53, far beyond
// LatestTime, so no millisecond is lost.
QJsonObject choice(const QString &value, qint64 when)
{
    return QJsonObject{{ValueKey, value}, {TimeKey, double(when)}};
}
} // namespace

// Times count as content: the same page with a newer positionTime is a difference. The lists are
// compared in order, so equal bookmarks in another order differ too.
bool SyncRecord::sameContent(const SyncRecord &other) const
{
    return fingerprint == other.fingerprint && machineId == other.machineId &&
           machineName == other.machineName && bookName == other.bookName && page == other.page &&
           offset == other.offset && positionTime == other.positionTime &&
           encoding == other.encoding && encodingTime == other.encodingTime &&
           headings == other.headings && headingsTime == other.headingsTime &&
           bookmarks == other.bookmarks && history == other.history;
}

QByteArray SyncRecord::toJson() const
{
    return QJsonDocument(toJsonObject()).toJson(QJsonDocument::Indented);
}

QJsonObject SyncRecord::toJsonObject() const
{
    QJsonObject object{
        {FormatKey, Format},           {FingerprintKey, fingerprint}, {MachineKey, machineId},
        {MachineNameKey, machineName}, {BookKey, bookName},           {WrittenKey, double(written)},
    };
    // Without a time the page and offset are not written: a record with page 5 and positionTime 0
    // reads back as page 0, offset -1.
    if (hasPosition())
        object.insert(
            PositionKey,
            QJsonObject{{PageKey, page}, {OffsetKey, offset}, {TimeKey, double(positionTime)}});
    // The time decides, not the text: an empty encoding with a time is a choice of "automatic" and
    // has to reach the other machines.
    if (encodingTime > 0)
        object.insert(EncodingKey, choice(encoding, encodingTime));
    if (headingsTime > 0)
        object.insert(HeadingsKey, choice(headings, headingsTime));
    QJsonArray marks;
    for (const SyncBookmark &mark : bookmarks) {
        QJsonObject entry{
            {PageKey, mark.page}, {TitleKey, mark.title}, {TimeKey, double(mark.time)}};
        if (mark.removed)
            entry.insert(RemovedKey, true);
        marks.append(entry);
    }
    // Inserted even when empty, as fromJsonObject() refuses a record that lacks either list.
    object.insert(BookmarksKey, marks);
    QJsonArray openings;
    for (qint64 when : history)
        openings.append(double(when));
    object.insert(HistoryKey, openings);
    return object;
}

std::optional<SyncRecord> SyncRecord::fromJson(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJsonObject(document.object());
}

std::optional<SyncRecord> SyncRecord::fromJsonObject(const QJsonObject &object)
{
    // An empty optional compares unequal to any number, so this one test covers a missing,
    // fractional or different format.
    if (wholeNumber(object.value(FormatKey), Format, Format) != Format)
        return std::nullopt;

    SyncRecord record;
    const QJsonValue fingerprint = object.value(FingerprintKey);
    const QJsonValue machine = object.value(MachineKey);
    if (!fingerprint.isString() || fingerprint.toString().isEmpty() || !machine.isString() ||
        machine.toString().isEmpty())
        return std::nullopt;
    record.fingerprint = fingerprint.toString();
    record.machineId = machine.toString();
    // The names are only for display, so a missing or mistyped one becomes an empty string instead
    // of spoiling the record.
    record.machineName = object.value(MachineNameKey).toString();
    record.bookName = object.value(BookKey).toString();
    const auto written = time(object.value(WrittenKey));
    if (!written)
        return std::nullopt;
    record.written = *written;

    if (object.contains(PositionKey)) {
        // A position that is not an object turns into an empty one here, and its missing page then
        // refuses the record.
        const QJsonObject position = object.value(PositionKey).toObject();
        const auto page = wholeNumber(position.value(PageKey), 0, INT_MAX);
        const auto offset = wholeNumber(position.value(OffsetKey), -1, INT_MAX);
        const auto when = time(position.value(TimeKey));
        if (!page || !offset || !when)
            return std::nullopt;
        // The INT_MAX bound above makes this narrowing lossless.
        record.page = int(*page);
        record.offset = int(*offset);
        record.positionTime = *when;
    }
    if (!readChoice(object, EncodingKey, record.encoding, record.encodingTime) ||
        !readChoice(object, HeadingsKey, record.headings, record.headingsTime))
        return std::nullopt;

    // Both lists must be there: a record cut short inside one still parses nowhere, but a writer
    // that left one out is not one of ours.
    if (!object.value(BookmarksKey).isArray() || !object.value(HistoryKey).isArray())
        return std::nullopt;
    const QJsonArray marks = object.value(BookmarksKey).toArray();
    const QJsonArray openings = object.value(HistoryKey).toArray();
    if (marks.size() > MostBookmarks || openings.size() > MostHistory)
        return std::nullopt;
    for (const QJsonValue &value : marks) {
        const QJsonObject entry = value.toObject();
        const auto page = wholeNumber(entry.value(PageKey), 0, INT_MAX);
        const auto when = time(entry.value(TimeKey));
        const QJsonValue title = entry.value(TitleKey);
        const QJsonValue removed = entry.value(RemovedKey);
        // One bad entry refuses the whole record, not just itself. "removed" may be absent, which
        // toBool() below reads as false, but null or a string is refused.
        if (!value.isObject() || !page || !when || !title.isString() ||
            title.toString().isEmpty() || !(removed.isUndefined() || removed.isBool()))
            return std::nullopt;
        // Bookmarks keep the order and any repeats of the input, unlike the history below.
        record.bookmarks.append(
            SyncBookmark{int(*page), title.toString(), *when, removed.toBool()});
    }
    for (const QJsonValue &value : openings) {
        const auto when = time(value);
        if (!when)
            return std::nullopt;
        record.history.append(*when);
    }
    // std::unique drops only neighbouring repeats, so the sort must come first: 3000, 1000, 3000
    // becomes 1000, 3000, 3000 and then 1000, 3000. This gives the ascending list without repeats
    // whatever order the input had.
    std::sort(record.history.begin(), record.history.end());
    record.history.erase(std::unique(record.history.begin(), record.history.end()),
                         record.history.end());
    return record;
}
