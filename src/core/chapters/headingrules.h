// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QString>

// Chapter heading test: 第, up to eleven numerals or blanks, then a unit word. The Chinese
// numerals and the unit words, as the sets of the test hold them:
extern const char16_t *const TocNumerals;
extern const char16_t *const TocFilters;
bool is_digit(QChar c);
// Whether `c` is a unit word that closes a heading number (章, 卷, 回 ...).
bool is_toc_filter(QChar c);
bool is_toc_item(const QString &line);
// A heading behind a label on the same line, such as 正文 第一回 or 上卷 第一章: after leading
// white space a label of at most eight characters without 第, white space, then a line that
// is_toc_item accepts. is_toc_item's own headings are not included.
bool is_labelled_toc_item(const QString &line);

// Which lines start a page: headings alone, or headings with or without a label.
enum class HeadingRule { Standard, Labels };
bool is_heading(const QString &line, HeadingRule rule);
