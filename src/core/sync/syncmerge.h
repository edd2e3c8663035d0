// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVector>

#include "core/sync/syncrecord.h"

// Putting together what every machine knows of one book, losing nothing.
//
// Clocks. Each machine stamps its changes with its own clock, and machines' clocks differ, by
// minutes on a badly kept one, by hours on one set to the wrong time zone. The server is the one
// clock all machines share: when a record arrives, the server notes the time (the file's
// Last-Modified), and the record says what the writer's clock read as it was sent ("written").
// The difference is how far the writer's clock is off; every time in that record is moved back
// by it before times from different machines are compared. Within a small tolerance the
// difference is taken to be the upload's delay and the server's rounding to the second, and
// nothing is moved. So a machine whose clock runs an hour ahead cannot win every comparison for
// an hour, and the order of one machine's own changes is kept. The record made here and now is
// measured the same way against the server's Date of its last answer.
//
// What is decided:
// - the position: the newest, by corrected time (equal times: the larger machine id, so that
//   every machine decides alike whatever order it read the files in);
// - the encoding and the heading rule: each the newest, the same way;
// - bookmarks: one entry per page and title, the newest of its adds and removals (a removal and
//   an add at the same moment: the removal);
// - history: every opening on every machine, as each recorded it (openings are not compared,
//   only listed, so they keep the times their machines wrote).
// Records of another book, and parts never set (time 0), take no part.

// How far a clock may be from the server's before its times are corrected (milliseconds).
constexpr qint64 DefaultClockTolerance = 2 * 60 * 1000;

struct MergeInput {
    SyncRecord record;
    // The server's clock when the record was written: the Last-Modified of its file, or for the
    // record made here just now, the Date of the server's latest answer. 0: not known, and the
    // record's times are taken as they stand.
    qint64 serverTime = 0;
};

struct MergeResult {
    // The decision. Its position, encoding, heading and bookmark times are on the server's
    // clock (withClockShifted() puts them on a machine's); its history is as the machines wrote
    // it. Machine fields are left empty.
    SyncRecord merged;
    // Whose position won, empty when no record had one.
    QString positionMachineId;
    QString positionMachineName;
    // How many inputs took part (those of the book asked for).
    int used = 0;
};

// How far the clock of a machine that wrote at `written` (its clock) is ahead of the server's
// `serverTime` (negative: behind); 0 within the tolerance or when either is unknown.
qint64 clockSkew(qint64 written, qint64 serverTime, qint64 tolerance = DefaultClockTolerance);

MergeResult mergeRecords(const QString &fingerprint, const QVector<MergeInput> &inputs,
                         qint64 tolerance = DefaultClockTolerance);

// The record with `delta` added to its position, choice and bookmark times (never below 1, so a
// time that was set stays set); history and `written` untouched.
SyncRecord withClockShifted(SyncRecord record, qint64 delta);
