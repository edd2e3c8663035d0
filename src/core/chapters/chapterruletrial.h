// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>

class ChapterRule;
class QTextCodec;

// What a rule makes of a book, for the user to judge it before it is saved.
struct TrialOutcome {
    // The rule cannot be used (does not compile, matches an empty line), or it was stopped on
    // this book, or the book could not be read: `reason` says why.
    bool usable = true;
    bool stopped = false;
    bool cancelled = false;
    QString reason;
    int chapters = 0; // headings found
    QString firstTitle;
    QString lastTitle;
    // The longest page, "First Page" and its text before the first heading included.
    QString longestTitle;
    qint64 longestCharacters = 0;
};

// Tries a rule on a book, as the rules dialog does while the user types: one paging of the
// book (the chapters are not cut), which another thread may cancel.
class ChapterRuleTrial
{
public:
    static TrialOutcome run(const ChapterRule &rule, const QString &path, QTextCodec *codec,
                            const QString &bookName, const std::atomic<bool> *cancel = nullptr);
};
