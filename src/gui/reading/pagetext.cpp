// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/reading/pagetext.h"

#include "core/cleaning/textcleaner.h"

namespace
{

// The line (its index and start) that holds `offset`.
void lineOf(const QString &text, int offset, int *index, int *start)
{
    *index = 0;
    *start = 0;
    for (int i = text.indexOf(QLatin1Char('\n')); i >= 0 && i < offset;
         i = text.indexOf(QLatin1Char('\n'), i + 1)) {
        ++*index;
        *start = i + 1;
    }
}

// The start of line `index`, and its length without its line feed; -1 past the last line.
int lineStart(const QString &text, int index, int *length)
{
    int start = 0;
    for (int i = 0; i < index; ++i) {
        const int feed = text.indexOf(QLatin1Char('\n'), start);
        // Too few lines: *length is not written, so the result must be tested before the length is
        // used.
        if (feed < 0)
            return -1;
        start = feed + 1;
    }
    const int feed = text.indexOf(QLatin1Char('\n'), start);
    *length = (feed < 0 ? text.size() : feed) - start;
    return start;
}

// Conversion keeps the lines (it never touches a line feed), so a place maps line for line;
// within a line the column is kept, as far as the line reaches.
int sameLine(const QString &from, const QString &to, int offset)
{
    int index = 0;
    int start = 0;
    lineOf(from, offset, &index, &start);
    int length = 0;
    const int toStart = lineStart(to, index, &length);
    if (toStart < 0)
        return to.size();
    // Column 5 of a line that is only 3 long in the other text lands at column 3, on its line feed
    // or at the end of the text, never in the next line.
    return toStart + qMin(offset - start, length);
}

} // namespace

CleanedText PageText::clean(const QString &written, const TextCleaner *cleaner)
{
    if (!cleaner || !cleaner->cleansText())
        return CleanedText(written);
    return cleaner->cleanPage(written);
}

PageText PageText::make(const QString &written, std::shared_ptr<const TextCleaner> cleaner,
                        TextScript::Script script)
{
    PageText page;
    page.m_written = written;
    // Cleaning comes before the move below, which leaves cleaner null; the other way round the
    // page would stay uncleaned.
    page.m_cleaned = clean(written, cleaner.get());
    page.m_cleaner = std::move(cleaner);
    return page.inScript(script);
}

bool PageText::makeAhead(const QString &written, std::shared_ptr<const TextCleaner> cleaner,
                         TextScript::Script script, const std::atomic_bool &cancelled,
                         PageText *result)
{
    PageText page;
    page.m_written = written;
    page.m_cleaned = clean(written, cleaner.get());
    page.m_cleaner = std::move(cleaner);
    page.m_script = script;
    // The flag is first looked at here, so cleaning always runs through, even when already
    // cancelled.
    if (cancelled)
        return false;
    // The conversion fills the local page, and *result is assigned only after it succeeds.
    if (script == TextScript::AsWritten)
        page.m_shown = page.m_cleaned.text();
    else if (!ChineseConverter::convertAhead(page.m_cleaned.text(), script, &page.m_shown,
                                             cancelled))
        return false;
    *result = std::move(page);
    return true;
}

PageText PageText::inScript(TextScript::Script script) const
{
    PageText page = *this;
    page.m_script = script;
    // Converts from the cleaned text, not from m_shown, so going from script to script does not
    // pile up conversions.
    page.m_shown = script == TextScript::AsWritten
                       ? m_cleaned.text()
                       : ChineseConverter::convert(m_cleaned.text(), script);
    return page;
}

bool PageText::isFor(const QString &written, const TextCleaner *cleaner,
                     TextScript::Script script) const
{
    // The cleaner is compared by address, so an equal one built anew does not match; the shared
    // pointer held here keeps that address from being reused. Null and empty strings compare equal
    // in Qt, hence the separate isNull() test.
    return m_script == script && m_cleaner.get() == cleaner &&
           m_written.isNull() == written.isNull() && m_written == written;
}

int PageText::shownOffset(int writtenOffset) const
{
    // Goes from written to cleaned to shown; writtenOffset() takes the same two steps backwards.
    const int cleaned = m_cleaned.cleanedOffset(qBound(0, writtenOffset, m_written.size()));
    if (m_script == TextScript::AsWritten)
        return qBound(0, cleaned, m_shown.size());
    return sameLine(m_cleaned.text(), m_shown, cleaned);
}

int PageText::writtenOffset(int shownOffset) const
{
    // Clamped first, so an offset out of range leads to the start or the end of the page.
    shownOffset = qBound(0, shownOffset, m_shown.size());
    const int cleaned = m_script == TextScript::AsWritten
                            ? shownOffset
                            : sameLine(m_shown, m_cleaned.text(), shownOffset);
    return qBound(0, m_cleaned.sourceOffset(cleaned), m_written.size());
}
