// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// One way of telling chapter headings from the other lines of a book: a built-in test or a
// regular expression over one line, with the name the user sees, an example, whether it takes
// part in choosing a new book's rule, and its place in the list.
class ChapterRule
{
public:
    enum class Kind {
        Standard, // is_toc_item: what every book was paged by so far
        Labels,   // is_toc_item, or a heading behind a short label
        Wide,     // wider numerals: 第两百章, 第一〇五回, 第壹佰章
        Brackets, // 【第一回】, 〖第5章〗, [Chapter 3]
        English,  // Chapter 5, CHAPTER FIVE
        Numbered, // 001 title, 1. title, 一、title
        Pattern,  // the user's regular expression
    };

    // Stable names of the built-ins, also the values the per-book choice is stored as.
    static const QString StandardKey; // "standard"
    static const QString LabelsKey;   // "labels"
    static const QString WideKey;     // "numerals"
    static const QString BracketsKey; // "brackets"
    static const QString EnglishKey;  // "english"
    static const QString NumberedKey; // "numbered"

    Kind kind = Kind::Pattern;
    // Built-ins: their key. The user's rules: "user:" and a number that stays with the rule
    // whatever it is renamed to.
    QString key;
    // As the user wrote it; for a built-in the untranslated name (see displayName).
    QString name;
    QString pattern; // the regular expression of a Pattern rule
    QString example;
    bool enabled = true;
    int serialNumber = 0;

    bool isBuiltIn() const { return kind != Kind::Pattern; }
    // The standard and the labelled rule are read by the fast heading scan, and stay exactly as
    // they were; the other rules are read line by line by their test.
    bool usesHeadingScanner() const { return kind == Kind::Standard || kind == Kind::Labels; }
    // The built-ins beyond those two also take the lone headings (序章, 楔子, 尾声...).
    bool takesLoneHeadings() const;
    // The name in the user's language.
    QString displayName() const;

    // The built-in test of a line trimmed and cut of a leading book name; false for a Pattern.
    bool builtInTakes(QStringView line) const;
    // Characters every line that builtInTakes accepts begins with; empty for a Pattern and for
    // the two rules of the heading scan.
    QString builtInLeads() const;
    // The longest line, in characters after trimming, that the rule takes.
    int maxLineLength() const;

    // Every built-in, in their order: standard first.
    static QList<ChapterRule> builtIns();
    // The built-in of that key; a Pattern rule without a pattern when there is none.
    static ChapterRule builtIn(const QString &key, bool *found = nullptr);
    static QString userKey(int id);
    // The number of a user rule's key, or -1.
    static int userId(const QString &key);

    // The longest line a Pattern rule is tried on: a heading is never that long, and a bad
    // expression gets no long line to spend its time on.
    static constexpr int MaxPatternLineLength = 256;
};
