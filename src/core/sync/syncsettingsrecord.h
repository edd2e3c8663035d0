// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QVector>

#include <optional>

// The settings one machine shares besides its books' records, when the user ticked them:
// "<folder>/settings/<machine id>.json". Each part ("appearance", "rules") is a set of settings
// keys ("Group/Key") with their values (a string, or a list of strings) and the time the part
// last changed on that machine; a part goes as a whole, the newest wins.
struct SyncSettingsPart {
    QMap<QString, QJsonValue> values;
    qint64 time = 0;
    bool operator==(const SyncSettingsPart &other) const
    {
        return values == other.values && time == other.time;
    }
};

struct SyncSettingsRecord {
    QString machineId;
    QString machineName;
    qint64 written = 0;
    QMap<QString, SyncSettingsPart> parts;

    bool sameContent(const SyncSettingsRecord &other) const
    {
        return machineId == other.machineId && machineName == other.machineName &&
               parts == other.parts;
    }
    QByteArray toJson() const;
    // Null for anything but a whole record of this format (see SyncRecord::fromJson).
    static std::optional<SyncSettingsRecord> fromJson(const QByteArray &bytes);
};

struct SettingsMergeInput {
    SyncSettingsRecord record;
    qint64 serverTime = 0; // as for MergeInput
};

// Each part from the record that changed it last, by the server's clock (see syncmerge.h); the
// part's time stays on the server's clock.
QMap<QString, SyncSettingsPart> mergeSettings(const QVector<SettingsMergeInput> &inputs);
