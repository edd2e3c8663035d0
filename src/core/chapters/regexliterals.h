// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// What text a regular expression cannot match without: a set of strings of which every match
// holds at least one, so that the byte search can pass over the lines that hold none of them.
namespace RegexLiterals
{

// The strings, none empty, or an empty list when the expression guarantees none (or uses a
// feature this reading does not follow, such as an option that ignores case): then every line
// has to be tried. Read soundly, never hopefully: a line without any of the strings cannot
// match the expression.
QStringList required(const QString &pattern);

} // namespace RegexLiterals
