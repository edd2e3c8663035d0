// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A tool tip that shows `text` as it stands. Qt takes a tip that might be markup for markup,
// and a chapter title can look like some ("第一章 <img src=…>" would show a picture), so the
// text goes as escaped markup; its spaces are kept, and a long one still wraps.
inline QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return QString();
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}
