// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVector>

#include "core/cleaning/cleanedtext.h"
#include "core/script/chineseconverter.h"

#include <atomic>
#include <memory>

class TextCleaner;

// A page's text on its way to the screen: as written in the book, cleaned by the book's rules,
// then converted to the script shown. Places in the page are offsets in the text as written;
// this is where they are found in the text shown, and back.
class PageText
{
public:
    PageText() = default;

    // `written` cleaned by `cleaner` (none, or one without rules for the page: as written), then
    // converted to `script`.
    static PageText make(const QString &written, std::shared_ptr<const TextCleaner> cleaner,
                         TextScript::Script script);
    // The same, for work done ahead on another thread: false, and `*result` left alone, when
    // `cancelled` is set before the conversion is through.
    static bool makeAhead(const QString &written, std::shared_ptr<const TextCleaner> cleaner,
                          TextScript::Script script, const std::atomic_bool &cancelled,
                          PageText *result);

    // This page in another script; the cleaning is kept, not done again.
    PageText inScript(TextScript::Script script) const;

    // Whether this is `written` as `cleaner` and `script` show it.
    bool isFor(const QString &written, const TextCleaner *cleaner, TextScript::Script script) const;

    const QString &written() const { return m_written; }
    // Cleaned and converted: what the page shows, line for line.
    const QString &shown() const { return m_shown; }
    TextScript::Script script() const { return m_script; }
    const std::shared_ptr<const TextCleaner> &cleaner() const { return m_cleaner; }
    // The rules stopped on this page; the page is shown as if they were off.
    QVector<CleanedText::StoppedRule> stoppedRules() const { return m_cleaned.stoppedRules(); }

    // Where the character at `offset` of the text as written is shown (one a rule removed: where
    // the text after it is shown).
    int shownOffset(int writtenOffset) const;
    // The offset in the text as written of the character shown at `shownOffset` (one a rule put
    // there: the start of what it replaced).
    int writtenOffset(int shownOffset) const;

private:
    static CleanedText clean(const QString &written, const TextCleaner *cleaner);

    QString m_written;
    std::shared_ptr<const TextCleaner> m_cleaner;
    TextScript::Script m_script = TextScript::AsWritten;
    CleanedText m_cleaned;
    QString m_shown;
};
