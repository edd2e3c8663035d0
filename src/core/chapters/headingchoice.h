// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "core/chapters/headingrules.h"

// Which heading rule pages a book, decided in one place. The names are the values stored per
// book ("standard", "labels").
QString headingRuleName(HeadingRule rule);
// Whether `name` is a stored choice that holds for good: the book is paged by it and by nothing
// else.
bool isStoredHeadingRule(const QString &name);

// The rule of a book's first scan: the stored one, else the standard one for a book with a
// reading position (its stored page and bookmarks were counted by it), else the wider one.
HeadingRule firstHeadingRule(const QString &stored, bool hasPosition);
