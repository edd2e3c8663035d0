// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "core/chapters/chapterpages.h"

#include <atomic>

class ChapterRule;
class ChapterRuleMatcher;
class QFile;
class QTextCodec;

// What paging by a rule found.
struct RulePaging {
    // The heading lines: titles (trimmed, a leading book name cut) and first bytes.
    QList<QString> titles;
    QList<qint64> positions;
    // The rule was stopped, or the paging cancelled: what was found is not to be used, and
    // the reason (in the user's language, naming the rule) says why.
    bool stopped = false;
    bool cancelled = false;
    QString stopReason;
    // Lines read and lines decoded and tried, for the benchmarks.
    qint64 lines = 0;
    qint64 tried = 0;
};

// Pages a book by any rule other than the two of the heading scan. The file is read once in
// large blocks; the bytes of what every heading must hold (the characters a built-in's line
// starts with, or the strings a regular expression cannot match without) are found in the
// book's encoding first, and only the lines that hold them are decoded and tried. A large
// book is cut into parts at line starts, each read on a thread of its own.
//
// Lines are the bytes up to each '\n' (a '\r' before it is dropped); a line of more than
// MaxLineBytes is never a heading. A rule is stopped when one line costs it too much (see
// ChapterRuleMatcher), or when it takes nearly every line: more than a third of all lines,
// once it has taken CrowdedHeadings of them (and in a book of any size at the end, once it has
// taken at least MinCrowdedHeadings).
class RulePager
{
public:
    struct Options {
        qint64 blockSize = 256 * 1024;
        int threads = 1;
        qint64 minPartBytes = 4 * 1024 * 1024;
        // Only the lines that start before this byte; all when negative.
        qint64 byteLimit = -1;
        // Set from another thread to end the paging early (cancelled).
        const std::atomic<bool> *cancel = nullptr;
        // Whether the byte search may use the processor's widest variant.
        bool wideScan = true;
    };

    static constexpr qint64 MaxLineBytes = 64 * 1024;
    static constexpr int CrowdedHeadings = 20000;
    static constexpr int MinCrowdedHeadings = 200;

    RulePager(const ChapterRuleMatcher &matcher, QTextCodec *codec, const QString &bookName);

    // Pages the open file from its start. The file's own position is left alone when it has a
    // descriptor (reads go by position), else it is moved.
    RulePaging run(QFile &file, const Options &options) const;

    // The whole page table by any rule: "First Page" at byte 0, then a page per heading. The
    // standard and the labelled rule go through the heading scan as the book engine pages them.
    // Empty (no pages) when the file cannot be read or the rule was stopped; then `reason`
    // says why.
    static ChapterPages pageBook(QFile &file, QTextCodec *codec, const QString &bookName,
                                 const ChapterRule &rule, const Options &options,
                                 QString *reason = nullptr);

    // The default knobs the book engine uses: one thread per processor core, at most four.
    static Options defaultOptions();

private:
    const ChapterRuleMatcher &m_matcher;
    QTextCodec *m_codec;
    QString m_bookName;
};
