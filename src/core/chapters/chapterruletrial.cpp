// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chapters/chapterruletrial.h"

#include <QCoreApplication>
#include <QFile>

#include "core/chapters/chaptercutter.h"
#include "core/chapters/chapterrule.h"
#include "core/chapters/chapterrulematcher.h"
#include "core/chapters/rulepager.h"

// Pages a book once with one rule and boils the pages down to what shows whether the rule suits
// it: the number of headings, the first and last titles and the longest page. A rule of the user's
// own is validated before the book is opened, so a bad pattern costs no reading. Each early return
// leaves the later fields at their defaults, so the flags must be looked at before the figures.
TrialOutcome ChapterRuleTrial::run(const ChapterRule &rule, const QString &path, QTextCodec *codec,
                                   const QString &bookName, const std::atomic<bool> *cancel)
{
    TrialOutcome outcome;
    if (!rule.isBuiltIn()) {
        const QString error = ChapterRuleMatcher::validate(rule.pattern);
        if (!error.isEmpty()) {
            outcome.usable = false;
            outcome.reason = error;
            return outcome;
        }
    }
    QFile file(path);
    if (!codec || !file.open(QIODevice::ReadOnly)) {
        outcome.usable = false;
        outcome.reason = QCoreApplication::translate("RulePager", "The book could not be read.");
        return outcome;
    }
    RulePager::Options options = RulePager::defaultOptions();
    options.cancel = cancel;
    QString reason;
    const ChapterPages pages = RulePager::pageBook(file, codec, bookName, rule, options, &reason);
    // Asked before the pages are looked at, so a cancelled run is reported as cancelled and not as
    // stopped, whatever the paging returned.
    if (cancel && cancel->load()) {
        outcome.cancelled = true;
        return outcome;
    }
    if (pages.positions.isEmpty()) {
        outcome.stopped = true;
        outcome.reason = reason;
        return outcome;
    }
    // Entry 0 is the text before the first heading: three entries mean two chapters, and the first
    // heading's title is at 1.
    outcome.chapters = pages.size() - 1;
    if (outcome.chapters > 0) {
        outcome.firstTitle = pages.titles.at(1);
        outcome.lastTitle = pages.titles.last();
    }
    // The longest page by its bytes, then counted in characters.
    const qint64 size = file.size();
    int longest = 0;
    qint64 longestBytes = -1;
    for (int i = 0; i < pages.size(); ++i) {
        const qint64 end = i + 1 < pages.size() ? pages.positions.at(i + 1) : size;
        // With pages at 0, 100 and 700 in a file of 900 bytes the lengths are 100, 600 and 200, so
        // page 1 is kept. Of equal pages the earlier one stays.
        if (end - pages.positions.at(i) > longestBytes) {
            longestBytes = end - pages.positions.at(i);
            longest = i;
        }
    }
    outcome.longestTitle = pages.titles.at(longest);
    const qint64 end = longest + 1 < pages.size() ? pages.positions.at(longest + 1) : size;
    outcome.longestCharacters = qMax<qint64>(
        0, ChapterCutter::countCharacters(file, codec, pages.positions.at(longest), end));
    return outcome;
}
