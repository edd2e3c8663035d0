// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cleaning/textcleaner.h"

#include <QStringMatcher>

namespace
{

// A rule may make a page at most this much longer: twice its length and a little.
int outputCap(int inputLength)
{
    return 2 * inputLength + 4096;
}

// The deadline is looked at once in this many matches (each match's search looks at it too).
constexpr int MatchesPerClockLook = 64;

bool hasWords(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return true;
    }
    return false;
}

bool hasWords(const QString &text, int begin, int end)
{
    for (int i = qMax(0, begin); i < qMin(end, text.size()); ++i) {
        if (!text.at(i).isSpace())
            return true;
    }
    return false;
}

// The next place to look after an empty match at `at`: one character on, never between the
// halves of a character or of a CRLF line end.
int stepPast(const QString &text, int at)
{
    if (at + 1 < text.size()) {
        const QChar c = text.at(at);
        const QChar d = text.at(at + 1);
        if ((c == QLatin1Char('\r') && d == QLatin1Char('\n')) ||
            (c.isHighSurrogate() && d.isLowSurrogate()))
            return at + 2;
    }
    return at + 1;
}

using Reason = CleanedText::StoppedRule::Reason;

} // namespace

TextCleaner::TextCleaner(const QVector<CleaningRule> &rules, const QString &book)
    : TextCleaner(rules, book, Limits())
{
}

TextCleaner::TextCleaner(const QVector<CleaningRule> &rules, const QString &book,
                         const Limits &limits)
    : m_limits(limits)
{
    for (const CleaningRule &rule : CleaningRule::sorted(rules)) {
        if (!rule.isEnabled || rule.pattern.isEmpty() || !rule.appliesToBook(book))
            continue;
        m_rules.append(compile(rule));
        if (rule.appliesToText())
            ++m_textRules;
        if (rule.appliesToTitles())
            ++m_titleRules;
    }
}

TextCleaner::Compiled TextCleaner::compile(const CleaningRule &rule)
{
    Compiled compiled;
    compiled.rule = rule;
    if (!rule.isRegex) {
        compiled.replacement.append({rule.replacement, -1});
        return compiled;
    }
    compiled.regex = BoundedRegex(rule.pattern, BoundedRegex::Multiline);
    const int groups = compiled.regex.captureCount();
    const QString &r = rule.replacement;
    QString text;
    auto flush = [&]() {
        if (!text.isEmpty())
            compiled.replacement.append({text, -1});
        text.clear();
    };
    for (int i = 0; i < r.size(); ++i) {
        const QChar c = r.at(i);
        if (c == QLatin1Char('\\') && i + 1 < r.size()) {
            text += r.at(++i);
        } else if (c == QLatin1Char('$') && i + 1 < r.size() && r.at(i + 1).isDigit() &&
                   r.at(i + 1).unicode() < 128) {
            // As many digits as still name a group: "$12" is group 12 when there is one, else
            // group 1 followed by "2".
            int group = r.at(++i).unicode() - '0';
            while (i + 1 < r.size() && r.at(i + 1).unicode() >= '0' &&
                   r.at(i + 1).unicode() <= '9' &&
                   group * 10 + (r.at(i + 1).unicode() - '0') <= groups) {
                group = group * 10 + (r.at(++i).unicode() - '0');
            }
            flush();
            compiled.replacement.append({QString(), group});
        } else {
            text += c;
        }
    }
    flush();
    return compiled;
}

CleanedText TextCleaner::cleanPage(const QString &text) const
{
    return clean(text, false);
}

CleanedText TextCleaner::cleanTitle(const QString &title) const
{
    return clean(title, true);
}

CleanedText TextCleaner::tryRule(const CleaningRule &rule, const QString &text)
{
    return tryRule(rule, text, Limits());
}

CleanedText TextCleaner::tryRule(const CleaningRule &rule, const QString &text,
                                 const Limits &limits)
{
    CleanedText result(text);
    if (rule.pattern.isEmpty())
        return result;
    const CpuDeadline pageDeadline(limits.pageMs);
    applyRule(compile(rule), &result, limits.ruleMs, limits.matchLimit, pageDeadline);
    return result;
}

CleanedText TextCleaner::clean(const QString &text, bool titles) const
{
    CleanedText result(text);
    if ((titles ? m_titleRules : m_textRules) == 0 || text.isEmpty())
        return result;
    const CpuDeadline pageDeadline(m_limits.pageMs);
    for (const Compiled &rule : m_rules) {
        if (titles ? !rule.rule.appliesToTitles() : !rule.rule.appliesToText())
            continue;
        if (pageDeadline.hasExpired()) {
            result.addStopped({rule.rule.displayName(), Reason::PageOverBudget});
            break;
        }
        applyRule(rule, &result, m_limits.ruleMs, m_limits.matchLimit, pageDeadline);
    }
    if (titles || !result.isChanged())
        return result;

    // Lines that had words and were left blank go, with their line end.
    const QString cleaned = result.text();
    const QVector<CleanedText::Edit> edits = result.edits();
    QVector<CleanedText::Edit> drops;
    QString kept;
    int copied = 0;
    int e = 0; // the first edit that may touch the line
    // Up to the empty line after a last line feed too: a rule may have emptied the last line.
    for (int begin = 0; begin < cleaned.size() || (begin == cleaned.size() && begin > 0);) {
        const int feed = cleaned.indexOf(QLatin1Char('\n'), begin);
        const int end = feed < 0 ? cleaned.size() : feed; // the line without its line feed
        const int next = feed < 0 ? cleaned.size() : feed + 1;
        while (e < edits.size() && edits.at(e).cleaned + edits.at(e).cleanedLength < begin)
            ++e;
        bool touched = false;
        int sourceBegin = result.sourceOffset(begin);
        int sourceEnd = result.sourceOffset(end);
        for (int k = e; k < edits.size() && edits.at(k).cleaned <= end; ++k) {
            touched = true;
            sourceBegin = qMin(sourceBegin, edits.at(k).source);
            sourceEnd = qMax(sourceEnd, edits.at(k).source + edits.at(k).sourceLength);
        }
        // Only what was written on the line itself counts: a rule may have taken the line
        // before it away, line end and all, which leaves this line as it was.
        if (touched && sourceEnd > 0)
            sourceBegin = qMax(sourceBegin, text.lastIndexOf(QLatin1Char('\n'), sourceEnd - 1) + 1);
        if (touched && !hasWords(cleaned, begin, end) && hasWords(text, sourceBegin, sourceEnd)) {
            // The last line has no line feed of its own: the one before it goes.
            const int from = feed < 0 && begin > 0 ? begin - 1 : begin;
            kept.append(cleaned.constData() + copied, from - copied);
            drops.append({from, next - from, kept.size(), 0});
            copied = next;
        }
        if (next == cleaned.size() && (next == begin || cleaned.at(next - 1) != QLatin1Char('\n')))
            break;
        begin = next;
    }
    if (!drops.isEmpty()) {
        if (kept.isEmpty() && copied >= cleaned.size() && hasWords(text)) {
            // Nothing left at all: keep the page as the rules left it rather than show nothing.
            return result;
        }
        kept.append(cleaned.constData() + copied, cleaned.size() - copied);
        result.apply(kept, drops);
    }
    return result;
}

bool TextCleaner::applyRule(const Compiled &rule, CleanedText *result, int ruleMs,
                            quint32 matchLimit, const CpuDeadline &pageDeadline)
{
    const QString input = result->text();
    const QString name = rule.rule.displayName();
    if (rule.rule.isRegex && !rule.regex.isValid()) {
        result->addStopped({name, Reason::Invalid});
        return false;
    }
    const CpuDeadline deadline = CpuDeadline::sooner(CpuDeadline(ruleMs), pageDeadline);
    const int cap = outputCap(input.size());

    QString output;
    QVector<CleanedText::Edit> edits;
    int copied = 0;
    auto stop = [&](Reason reason) {
        if (reason == Reason::OverBudget && pageDeadline.hasExpired())
            reason = Reason::PageOverBudget;
        result->addStopped({name, reason});
        return false;
    };
    // The text between the last match and the next.
    auto copyUpTo = [&](int start) {
        if (output.isNull())
            output.reserve(input.size() + 64);
        output.append(input.constData() + copied, start - copied);
    };

    if (!rule.rule.isRegex) {
        const QStringMatcher matcher(rule.rule.pattern);
        const QString &replacement = rule.rule.replacement;
        const int length = rule.rule.pattern.size();
        int count = 0;
        for (int at = matcher.indexIn(input, 0); at >= 0;
             at = matcher.indexIn(input, at + length)) {
            copyUpTo(at);
            edits.append({at, length, output.size(), replacement.size()});
            output.append(replacement);
            copied = at + length;
            if (output.size() > cap)
                return stop(Reason::TooMuchOutput);
            if (++count % MatchesPerClockLook == 0 && deadline.hasExpired())
                return stop(Reason::OverBudget);
        }
    } else {
        BoundedRegex::Budget budget;
        budget.matchLimit = matchLimit;
        budget.deadline = deadline;
        BoundedRegex::Matcher matcher(rule.regex, budget);
        BoundedRegex::Match match;
        BoundedRegex::MatchFlags flags = BoundedRegex::NoMatchFlags;
        int count = 0;
        for (int at = 0; at <= input.size();) {
            const BoundedRegex::Outcome outcome = matcher.match(input, at, &match, flags);
            if (outcome == BoundedRegex::Outcome::Stopped)
                return stop(Reason::OverBudget);
            if (outcome == BoundedRegex::Outcome::NoMatch) {
                if (flags == BoundedRegex::NoMatchFlags)
                    break;
                // Nothing but the empty match here: look again one character on.
                flags = BoundedRegex::NoMatchFlags;
                at = stepPast(input, at);
                continue;
            }
            const int start = match.start();
            const int end = match.end();
            copyUpTo(start);
            const int before = output.size();
            for (const Compiled::Piece &piece : rule.replacement) {
                if (piece.group < 0) {
                    output.append(piece.text);
                } else {
                    const int from = match.captureStart(piece.group);
                    const int to = match.captureEnd(piece.group);
                    if (from >= 0 && to >= from)
                        output.append(input.constData() + from, to - from);
                }
            }
            edits.append({start, end - start, before, output.size() - before});
            copied = end;
            if (output.size() > cap)
                return stop(Reason::TooMuchOutput);
            if (++count % MatchesPerClockLook == 0 && deadline.hasExpired())
                return stop(Reason::OverBudget);
            // After an empty match, the next may not be empty at the same place.
            flags = end == start ? BoundedRegex::Anchored | BoundedRegex::NotEmptyAtStart
                                 : BoundedRegex::NoMatchFlags;
            at = end;
        }
    }
    if (edits.isEmpty())
        return true;
    output.append(input.constData() + copied, input.size() - copied);
    if (!hasWords(output) && hasWords(input))
        return stop(Reason::EmptiesText);
    result->apply(output, edits);
    return true;
}
