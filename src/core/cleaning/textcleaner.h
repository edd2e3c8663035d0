// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVector>

#include "core/cleaning/cleanedtext.h"
#include "core/cleaning/cleaningrule.h"
#include "core/text/boundedregex.h"

// Applies the enabled cleaning rules of one book, in their order, to a page's text or a
// chapter title. Each rule runs within a budget: a rule that runs past it, or would empty the
// page or make it far longer, is stopped and named in the result, and the page is shown as if
// that rule were off. Nothing here touches the book or the settings.
//
// Built once per book and set of rules (patterns are compiled here); const members may be called
// from several threads at once, so a page can be cleaned ahead on another thread.
class TextCleaner
{
public:
    struct Limits {
        // What one rule may spend on one page, and all rules together on one page, in
        // processor time of the thread that cleans.
        int ruleMs = 200;
        int pageMs = 1000;
        // Backtracking steps of one match (see BoundedRegex::Budget).
        quint32 matchLimit = 2000000;
    };

    TextCleaner() = default;
    // The rules of `rules` that are enabled and apply to the book named `book`.
    TextCleaner(const QVector<CleaningRule> &rules, const QString &book);
    TextCleaner(const QVector<CleaningRule> &rules, const QString &book, const Limits &limits);

    // Whether any rule applies to page text, or to titles: when none does, there is nothing to
    // do (and cleanPage() gives the text back unchanged).
    bool cleansText() const { return m_textRules > 0; }
    bool cleansTitles() const { return m_titleRules > 0; }

    // A page's text cleaned. A line that had words and that the rules left blank is dropped,
    // line end and all, rather than shown as an empty line.
    CleanedText cleanPage(const QString &text) const;
    // A title cleaned; a title the rules would leave blank stays as written.
    CleanedText cleanTitle(const QString &title) const;

    // What one rule does to `text` on its own (the dialog's test on the open page); every
    // change is in the result's edits.
    static CleanedText tryRule(const CleaningRule &rule, const QString &text);
    static CleanedText tryRule(const CleaningRule &rule, const QString &text, const Limits &limits);

private:
    struct Compiled {
        CleaningRule rule;
        BoundedRegex regex; // for a regular expression
        // The replacement in pieces: text as it stands, or a group of the match (-1: none).
        struct Piece {
            QString text;
            int group = -1;
        };
        QVector<Piece> replacement;
    };
    static Compiled compile(const CleaningRule &rule);
    CleanedText clean(const QString &text, bool titles) const;
    static bool applyRule(const Compiled &rule, CleanedText *text, int ruleMs, quint32 matchLimit,
                          const CpuDeadline &pageDeadline);

    QVector<Compiled> m_rules;
    int m_textRules = 0;
    int m_titleRules = 0;
    Limits m_limits;
};
