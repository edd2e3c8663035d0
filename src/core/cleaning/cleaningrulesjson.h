// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include "core/cleaning/cleaningrule.h"

// Cleaning rules as a JSON file, to share them or bring them from another reader: an array of
// objects with "name", "pattern", "replacement", "isRegex", "scope" ("text", "titles" or
// "both"), "isEnabled" and "order", and "books" (an array of book names) for a rule that is
// only for some books; a rule without "books" is for every book.
class CleaningRulesJson
{
public:
    static QByteArray write(const QVector<CleaningRule> &rules);
    // All the rules of `json`, in the order they apply, or none: a file that is not such an
    // array, or holds a rule that cannot be used (no pattern, an expression that does not
    // compile, a field of the wrong kind), is refused whole and `error` says why, translated.
    static bool read(const QByteArray &json, QVector<CleaningRule> *rules, QString *error);
};
