// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVector>

// Text after cleaning, and the way back to the text as written: a place in the page (the
// reading place, a search hit, a bookmark) is a character offset in the text as written, and
// must still lead to the same words when the page is shown cleaned.
//
// The text is plain text: a rule whose replacement holds "<b>" gives the four characters
// "<b>", which the page view escapes like any other text of the book.
class CleanedText
{
public:
    // Where the two texts differ: `sourceLength` characters at `source` in the text as written
    // became `cleanedLength` characters at `cleaned`. Between edits the texts are the same.
    struct Edit {
        int source = 0;
        int sourceLength = 0;
        int cleaned = 0;
        int cleanedLength = 0;
        bool operator==(const Edit &o) const
        {
            return source == o.source && sourceLength == o.sourceLength && cleaned == o.cleaned &&
                   cleanedLength == o.cleanedLength;
        }
    };

    // A rule that was stopped on this text, and why; the text is as if that rule were off.
    struct StoppedRule {
        enum class Reason {
            // It ran past its time on this page (or ran into too much backtracking).
            OverBudget,
            // It would have removed every word of the page (or title).
            EmptiesText,
            // Its replacements would have made the page far longer than it is.
            TooMuchOutput,
            // The page's time for cleaning was spent before its turn.
            PageOverBudget,
            // Its pattern does not compile.
            Invalid,
        };
        QString name;
        Reason reason = Reason::OverBudget;
        // What a user is told, translated: the rule's name and the reason.
        QString message() const;
    };

    CleanedText() = default;
    // `source` unchanged.
    explicit CleanedText(const QString &source);

    QString text() const { return m_text; }
    bool isChanged() const { return !m_edits.isEmpty(); }
    QVector<Edit> edits() const { return m_edits; }
    QVector<StoppedRule> stoppedRules() const { return m_stopped; }

    // The offset in the text as written of the character at `cleanedOffset` (a character that a
    // rule put there: the start of what it replaced). 0 to the cleaned length.
    int sourceOffset(int cleanedOffset) const;
    // Where the character at `sourceOffset` of the text as written is shown (a character a rule
    // removed or replaced: where its replacement starts).
    int cleanedOffset(int sourceOffset) const;

    // This text changed further by `edits` (given in the coordinates of this text's cleaned
    // side) into `text`.
    void apply(const QString &text, const QVector<Edit> &edits);
    void addStopped(const StoppedRule &stopped) { m_stopped.append(stopped); }

private:
    QString m_text;
    int m_sourceLength = 0;
    QVector<Edit> m_edits;
    QVector<StoppedRule> m_stopped;
};
