// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sync/syncsettingsrecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "core/sync/syncmerge.h"

#include <algorithm>
#include <cmath>

namespace
{
// Turns one machine's shared settings into JSON and back, and merges several machines' records
// into one set of parts. fromJson reads what toJson writes and refuses the whole record over a
// single bad part or value. mergeSettings works on records already read, moves their part times by
// each record's clock skew and keeps the newest copy of a part. The functions share no state.
constexpr qint64 LatestTime = 7258118400000LL;

// Accepts whole numbers from 0 to LatestTime: 1500 passes, while 1500.5, -1, a string and a
// missing field give nothing.
std::optional<qint64> time(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range is tested before the cast, because converting a double that does not fit qint64 is
    // undefined.
    if (!std::isfinite(number) || number != std::floor(number) || number < 0 ||
        number > double(LatestTime))
        return std::nullopt;
    return qint64(number);
}

// A value is a string or a list of strings; nothing else is a setting.
bool isSettingValue(const QJsonValue &value)
{
    if (value.isString())
        return true;
    if (!value.isArray())
        return false;
    const QJsonArray list = value.toArray();
    // An empty list passes, since all_of is true when there is nothing to test.
    return std::all_of(list.begin(), list.end(),
                       [](const QJsonValue &item) { return item.isString(); });
}
} // namespace

QByteArray SyncSettingsRecord::toJson() const
{
    QJsonObject shared;
    for (auto part = parts.cbegin(); part != parts.cend(); ++part) {
        QJsonObject values;
        for (auto value = part->values.cbegin(); value != part->values.cend(); ++value)
            values.insert(value.key(), value.value());
        shared.insert(part.key(), QJsonObject{{QStringLiteral("time"), double(part->time)},
                                              {QStringLiteral("values"), values}});
    }
    const QJsonObject object{{QStringLiteral("format"), 1},
                             {QStringLiteral("machine"), machineId},
                             {QStringLiteral("machineName"), machineName},
                             {QStringLiteral("written"), double(written)},
                             {QStringLiteral("parts"), shared}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<SyncSettingsRecord> SyncSettingsRecord::fromJson(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    SyncSettingsRecord record;
    const auto written = time(object.value(QStringLiteral("written")));
    // A missing field reads as undefined and fails these tests like a wrong type. The format must
    // be the number 1, not the string "1".
    if (object.value(QStringLiteral("format")) != QJsonValue(1) || !written ||
        !object.value(QStringLiteral("machine")).isString() ||
        !object.value(QStringLiteral("parts")).isObject())
        return std::nullopt;
    record.machineId = object.value(QStringLiteral("machine")).toString();
    // The name is optional: a missing or non-string value becomes an empty string.
    record.machineName = object.value(QStringLiteral("machineName")).toString();
    record.written = *written;
    if (record.machineId.isEmpty())
        return std::nullopt;
    const QJsonObject shared = object.value(QStringLiteral("parts")).toObject();
    for (auto part = shared.begin(); part != shared.end(); ++part) {
        // Another type gives an empty object here, so the lookups do no harm before the check
        // below refuses it.
        const QJsonObject fields = part.value().toObject();
        const auto when = time(fields.value(QStringLiteral("time")));
        if (!part.value().isObject() || !when || !fields.value(QStringLiteral("values")).isObject())
            return std::nullopt;
        SyncSettingsPart read;
        read.time = *when;
        const QJsonObject values = fields.value(QStringLiteral("values")).toObject();
        for (auto value = values.begin(); value != values.end(); ++value) {
            if (!isSettingValue(value.value()))
                return std::nullopt;
            read.values.insert(value.key(), value.value());
        }
        record.parts.insert(part.key(), read);
    }
    return record;
}

QMap<QString, SyncSettingsPart> mergeSettings(const QVector<SettingsMergeInput> &inputs)
{
    QMap<QString, SyncSettingsPart> merged;
    QMap<QString, QString> winners;
    for (const SettingsMergeInput &input : inputs) {
        const qint64 skew = clockSkew(input.record.written, input.serverTime);
        for (auto part = input.record.parts.cbegin(); part != input.record.parts.cend(); ++part) {
            if (part->time <= 0)
                continue;
            // For a part time of 1000, a skew of 200 gives 800; a skew of 1500 would give -500,
            // raised to 1 so that the test above would not skip the part in a later merge.
            const qint64 when = std::max<qint64>(1, part->time - skew);
            const auto known = merged.constFind(part.key());
            // On equal times the greater machine id wins, so input order does not decide between
            // two machines.
            const bool newer =
                known == merged.cend() || when > known->time ||
                (when == known->time && input.record.machineId > winners.value(part.key()));
            if (!newer)
                continue;
            merged.insert(part.key(), SyncSettingsPart{part->values, when});
            winners.insert(part.key(), input.record.machineId);
        }
    }
    return merged;
}
