// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QStringView>
#include <QtGlobal>

// The number a chapter heading reads, for telling a run of headings from lines that only look
// like them: chapters mostly count up by one.
namespace HeadingNumber
{

// Whether `c` can be part of a numeral: ASCII, full-width and other decimal digits, and the
// Chinese numerals, simple (with 两, 〇 and 零), financial and traditional.
bool isNumeral(QChar c);

// The value of a whole numeral: digits (12, １２), Chinese numerals read by place (一百零八,
// 两百, 十二, 一万二千, 壹佰零捌) or digit by digit (一〇五, 二零二三). -1 when `text` is not
// one or its value is out of reach (above a trillion).
qint64 parseNumeral(QStringView text);

// An English number from one to ninety-nine, in words of any case: "one", "Twelve",
// "twenty-one", "Ninety Nine". -1 otherwise.
qint64 parseEnglish(QStringView words);

// The number of a heading: the numeral after 第 near the start (after a label or a bracket
// too), after "Chapter", the numeral the line starts with, or else digits near its start;
// -1 when it reads none.
qint64 read(QStringView title);

} // namespace HeadingNumber
