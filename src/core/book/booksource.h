// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include "core/chapters/chapterrule.h"
#include "core/chapters/headingcorrections.h"

// Everything the book engine is told about a book before it opens it: which file, read how, and
// where the reader stood. The reading session fills it from the settings; the book tool from its
// command line, with no settings at all.
struct BookSource {
    QString name;
    QString path;
    // The encoding chosen for the book ("UTF-8", "GBK", "Big5", "UTF-16"); empty: decided from
    // the file.
    QString encoding;
    // The heading rule stored for the book (HeadingChoice: "standard", "labels", "numerals;50000");
    // empty: decided when it opens.
    QString headings;
    // The rules a stored choice is looked up in (switched off or not) and a new book's rule is
    // picked from (those switched on); empty: the built-ins.
    QList<ChapterRule> rules;
    // The length in characters past which a new book's chapters are cut; 0 cuts nothing.
    int chapterLimit = 0;
    // The user's own corrections of the book's headings.
    HeadingCorrections corrections;
    // Whether a page reached is stored: a book with one keeps the pages it was read by.
    bool hasPosition = false;
    // The page to open at.
    int page = 0;
};

// Where the engine reports what must outlive it: the page reached at every accepted move, and the
// heading rule it settled on for a new book. Without one, nothing is kept.
class BookRecorder
{
public:
    virtual ~BookRecorder() = default;
    virtual void recordPosition(const QString &book, int page) = 0;
    virtual void recordHeadings(const QString &book, const QString &rule) = 0;
};
