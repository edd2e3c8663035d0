// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chapters/headingchoice.h"

#include "core/settings/readerconfig.h"

// Turns heading rules into their stored names and back, and settles which rule scans a book first.
// A stored value is split at its last ';' by parse and joined again by value; the functions that
// judge a stored value go through parse, so a chapter limit never hides the key.
QString headingRuleName(HeadingRule rule)
{
    return rule == HeadingRule::Labels ? ConfigKeys::LabelledHeadings
                                       : ConfigKeys::StandardHeadings;
}

HeadingChoice HeadingChoice::parse(const QString &value)
{
    HeadingChoice choice;
    const int separator = value.lastIndexOf(QLatin1Char(';'));
    if (separator < 0) {
        choice.ruleKey = value;
        return choice;
    }
    choice.ruleKey = value.left(separator);
    bool ok = false;
    const int limit = value.midRef(separator + 1).toInt(&ok);
    // A limit that is no number, or not above zero, becomes 0, and value() then writes the key
    // alone.
    choice.chapterLimit = ok && limit > 0 ? limit : 0;
    return choice;
}

QString HeadingChoice::value() const
{
    if (chapterLimit <= 0)
        return ruleKey;
    return ruleKey + QLatin1Char(';') + QString::number(chapterLimit);
}

bool isStoredHeadingRule(const QString &name)
{
    const QString key = HeadingChoice::parse(name).ruleKey;
    return key == ConfigKeys::LabelledHeadings || key == ConfigKeys::StandardHeadings;
}

HeadingRule firstHeadingRule(const QString &stored, bool hasPosition)
{
    const QString key = HeadingChoice::parse(stored).ruleKey;
    if (key == ConfigKeys::LabelledHeadings)
        return HeadingRule::Labels;
    // Any other stored key, such as "numerals", counts here as nothing stored: the reading
    // position alone decides.
    if (key == ConfigKeys::StandardHeadings || hasPosition)
        return HeadingRule::Standard;
    return HeadingRule::Labels;
}
