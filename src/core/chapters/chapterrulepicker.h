// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "core/chapters/chapterrule.h"

class QFile;
class QTextCodec;

// How one rule did on the first part of a book.
struct RuleScore {
    QString key;
    int headings = 0;
    // Headings that read a number, and of them those next to a heading numbered one below or
    // one above (the heading before or after it, or the one beyond that).
    int numbered = 0;
    int inSequence = 0;
    // The median count of characters from one heading to the next; characters before the
    // first and after the last.
    int medianSpacing = 0;
    qint64 firstAt = -1;
    qint64 lastAt = -1;
    bool stopped = false;
    // Whether it may be chosen over the standard rule, and its score: its headings, counting
    // only those in sequence where it reads numbers.
    bool qualifies = false;
    int score = 0;
};

struct RuleChoice {
    // The rule picked. The standard and the labelled rule are one family here: when the family
    // wins, standardFamily is set and `key` is the labelled rule only if it found a heading
    // behind a label in the part read; the book engine decides between the two over the whole
    // book as it always has.
    QString key;
    bool standardFamily = true;
    QList<RuleScore> scores; // one per rule tried, in the order given
    qint64 sampleBytes = 0;
};

// Picks the rule a new book is paged by, from one reading of its first few megabytes: every
// enabled rule is tried on those lines. A rule other than the standard ones is picked only when
// it finds clearly more headings than they do (by at least MinLead, or a twentieth), and:
// at least two; numbers that mostly (half of them at least) run on by one where it reads
// numbers; a median spacing of at least MinSpacing characters; its first heading in the first
// tenth of what was read. Numbered lines must moreover recur: at least three, four in five
// in sequence, the last one past the middle of what was read. Ties go to the rule earlier in
// the list, and the standard rule is first: a book that pages well by it keeps it.
class ChapterRulePicker
{
public:
    static constexpr qint64 SampleBytes = 4 * 1024 * 1024;
    static constexpr int MinSpacing = 300;
    static constexpr int MinLead = 3;

    // Reads at most `sampleBytes` from the start of the open file (its position is left alone
    // where it has a descriptor).
    static RuleChoice pick(QFile &file, QTextCodec *codec, const QString &bookName,
                           const QList<ChapterRule> &rules, qint64 sampleBytes = SampleBytes);
    // The same on text already decoded (lines end with '\n').
    static RuleChoice pickFromText(const QString &text, const QString &bookName,
                                   const QList<ChapterRule> &rules);
};
