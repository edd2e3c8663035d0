// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "core/chapters/headingrules.h"

// Which heading rule pages a book, decided in one place. The names are the values stored per
// book ("standard", "labels").
QString headingRuleName(HeadingRule rule);

// The rule a book is paged by, as its key in the settings group "Headings" holds it: the rule's
// key, and for books whose long chapters were cut the limit they were cut at after a ';'
// ("numerals;50000"). "standard" and "labels" alone are the values books paged before the
// cutting have: their pages are never cut.
struct HeadingChoice {
    QString ruleKey;
    int chapterLimit = 0;

    static HeadingChoice parse(const QString &value);
    QString value() const;
};

// Whether `name` is a stored choice that holds for good: the book is paged by it and by nothing
// else.
bool isStoredHeadingRule(const QString &name);

// The rule of a book's first scan: the stored one, else the standard one for a book with a
// reading position (its stored page and bookmarks were counted by it), else the wider one.
HeadingRule firstHeadingRule(const QString &stored, bool hasPosition);
