// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// One replacement rule of text cleaning: what to look for in a page (or a chapter title) as
// shown and what to show instead. Rules change only what is shown, never the book's file.
struct CleaningRule {
    // Where the rule applies.
    enum class Scope { PageText, Titles, Both };

    QString name;
    // Plain text, or a regular expression (PCRE2 syntax; \uHHHH accepted) when `isRegex`.
    QString pattern;
    // What a match becomes; empty removes it. In a regular expression's replacement $0 to $99
    // stand for the match and its groups, and a backslash takes the next character as it is.
    QString replacement;
    bool isRegex = false;
    Scope scope = Scope::PageText;
    // The book names the rule is for; empty for every book.
    QStringList books;
    bool isEnabled = true;
    // Rules apply from the lowest order up; rules of one order in the order they are listed.
    int order = 0;

    bool appliesToBook(const QString &book) const;
    bool appliesToText() const { return scope != Scope::Titles; }
    bool appliesToTitles() const { return scope != Scope::PageText; }
    // The name, or the pattern for a rule without one.
    QString displayName() const;

    // Empty when the rule can be used; otherwise why not, translated (an empty pattern, a
    // regular expression that does not compile, with where and why).
    QString problem() const;

    // "text", "titles", "both": how the scope is written in the settings and in JSON.
    static QString scopeName(Scope scope);
    static bool scopeFromName(const QString &name, Scope *scope);

    // A few rules for what download sites commonly add to books (their notices, "to be
    // continued" lines, runs of blank lines), all switched off, named in the language of the
    // program.
    static QVector<CleaningRule> shippedExamples();

    // The rules in the order they apply (by order, stable).
    static QVector<CleaningRule> sorted(QVector<CleaningRule> rules);

    bool operator==(const CleaningRule &other) const;
    bool operator!=(const CleaningRule &other) const { return !(*this == other); }
};
