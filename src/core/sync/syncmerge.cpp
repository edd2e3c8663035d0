// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sync/syncmerge.h"

#include <QHash>
#include <QPair>

#include <algorithm>
#include <cstdlib>

namespace
{
// A time set on one clock, moved by `delta`, kept set.
qint64 shifted(qint64 when, qint64 delta)
{
    // Zero means never set and has to stay zero: moved by a delta it would look like a real time
    // and take part in the merge.
    if (when <= 0)
        return when;
    // A time of 1000 moved by -5000 becomes 1, not -4000, so it still counts as set.
    return std::max<qint64>(1, when + delta);
}

// One candidate for a part decided by time: its corrected time and its machine.
struct Candidate {
    qint64 time = 0;
    QString machine;

    // Compares by time first and machine id second. Two candidates equal in both do not beat each
    // other, so the one already chosen stays.
    bool beats(const Candidate &other) const
    {
        if (time != other.time)
            return time > other.time;
        return machine > other.machine;
    }
};
} // namespace

qint64 clockSkew(qint64 written, qint64 serverTime, qint64 tolerance)
{
    if (written <= 0 || serverTime <= 0)
        return 0;
    const qint64 skew = written - serverTime;
    // With the default tolerance, a record written at 12:05:00 by its own clock and at 12:00:00 by
    // the server's gives 300000; one written at 12:01:30 gives 0, and so does a difference of
    // exactly two minutes.
    return std::llabs(skew) <= tolerance ? 0 : skew;
}

SyncRecord withClockShifted(SyncRecord record, qint64 delta)
{
    record.positionTime = shifted(record.positionTime, delta);
    record.encodingTime = shifted(record.encodingTime, delta);
    record.headingsTime = shifted(record.headingsTime, delta);
    for (SyncBookmark &mark : record.bookmarks)
        mark.time = shifted(mark.time, delta);
    return record;
}

// Goes through the inputs once, keeping the best candidate so far for position, encoding and
// headings, and the winning bookmark for each page and title. The three choices are independent,
// so the merged record may take its page from one machine and its encoding from another.
MergeResult mergeRecords(const QString &fingerprint, const QVector<MergeInput> &inputs,
                         qint64 tolerance)
{
    MergeResult result;
    SyncRecord &merged = result.merged;
    merged.fingerprint = fingerprint;

    Candidate position;
    Candidate encoding;
    Candidate headings;
    QHash<QPair<int, QString>, SyncBookmark> marks;
    QVector<qint64> history;

    for (const MergeInput &input : inputs) {
        if (input.record.fingerprint != fingerprint)
            continue;
        ++result.used;
        const qint64 skew = clockSkew(input.record.written, input.serverTime, tolerance);
        // The skew is how far the writer is ahead, so it is subtracted: a clock one hour fast has
        // its times moved back by 3600000 before anything is compared.
        const SyncRecord record = withClockShifted(input.record, -skew);

        if (record.hasPosition()) {
            const Candidate candidate{record.positionTime, record.machineId};
            // The first record with a position is taken without a comparison, as `position` holds
            // no real candidate until then.
            if (!merged.hasPosition() || candidate.beats(position)) {
                position = candidate;
                merged.page = record.page;
                merged.offset = record.offset;
                merged.positionTime = record.positionTime;
                result.positionMachineId = record.machineId;
                result.positionMachineName = record.machineName;
            }
        }
        if (record.encodingTime > 0) {
            const Candidate candidate{record.encodingTime, record.machineId};
            if (merged.encodingTime <= 0 || candidate.beats(encoding)) {
                encoding = candidate;
                merged.encoding = record.encoding;
                merged.encodingTime = record.encodingTime;
            }
        }
        if (record.headingsTime > 0) {
            const Candidate candidate{record.headingsTime, record.machineId};
            if (merged.headingsTime <= 0 || candidate.beats(headings)) {
                headings = candidate;
                merged.headings = record.headings;
                merged.headingsTime = record.headingsTime;
            }
        }
        for (const SyncBookmark &mark : record.bookmarks) {
            // A bookmark removed at 5000 on one machine and added at 4000 on another ends as
            // removed; added again at 6000 it is back. At equal times the removal replaces the add
            // and is not replaced by it, whichever is read first.
            const QPair<int, QString> key(mark.page, mark.title);
            auto known = marks.find(key);
            if (known == marks.end())
                marks.insert(key, mark);
            else if (mark.time > known->time || (mark.time == known->time && mark.removed))
                *known = mark;
        }
        history += input.record.history;
    }

    // The hash gives its values in no fixed order, so they are sorted to make the result the same
    // for the same marks.
    merged.bookmarks = marks.values().toVector();
    std::sort(merged.bookmarks.begin(), merged.bookmarks.end(),
              [](const SyncBookmark &a, const SyncBookmark &b) {
                  return a.page != b.page ? a.page < b.page : a.title < b.title;
              });
    std::sort(history.begin(), history.end());
    // Opening times are not corrected, so copies of one opening held by several machines are still
    // equal and fold into one here. unique() drops neighbours only, hence the sort before it.
    history.erase(std::unique(history.begin(), history.end()), history.end());
    merged.history = history;
    return result;
}
