// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chapters/headingchoice.h"

#include "core/settings/readerconfig.h"

QString headingRuleName(HeadingRule rule)
{
    return rule == HeadingRule::Labels ? ConfigKeys::LabelledHeadings
                                       : ConfigKeys::StandardHeadings;
}

bool isStoredHeadingRule(const QString &name)
{
    return name == ConfigKeys::LabelledHeadings || name == ConfigKeys::StandardHeadings;
}

HeadingRule firstHeadingRule(const QString &stored, bool hasPosition)
{
    if (stored == ConfigKeys::LabelledHeadings)
        return HeadingRule::Labels;
    if (stored == ConfigKeys::StandardHeadings || hasPosition)
        return HeadingRule::Standard;
    return HeadingRule::Labels;
}
