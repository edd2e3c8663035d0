// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// The heading forms of the built-in rules beyond the standard and the labelled one. Each test
// takes a line as the standard test does: trimmed, with a leading book name cut.
namespace HeadingForms
{

// 第, a number, then a unit word, as is_toc_item reads it (so every standard heading is one),
// with wider numerals: 两 and 〇, traditional and financial forms (兩 萬 億 貳 參 陸), and 節.
bool isWideHeading(QStringView line);

// A heading in brackets, 【第一回】 or 〖第5章 风起〗 or [Chapter 3], a title after them or
// not: a wider heading or a Chapter heading inside 【】 〖〗 [] ［］ 「」 （） () 〔〕, with no
// sentence punctuation inside.
bool isBracketedHeading(QStringView line);

// Chapter N, CHAPTER N or chapter n, the number in digits or in English words up to
// ninety-nine, then nothing, or a separator and a title.
bool isEnglishHeading(QStringView line);

// A numbered line: 001 title, 1. title, 1、title, 一、title. Short (at most 40 characters)
// and with a title that is no sentence.
bool isNumberedLine(QStringView line);

// The headings that stand alone in many books: 序章 序言 楔子 引子 前言 尾声 后记 番外 (and
// the traditional 尾聲 後記), alone or with a title after white space or a separator; 番外 may
// carry a number (番外一, 番外篇).
bool isLoneHeading(QStringView line);

// The characters each form's line can begin with, for the byte search that finds candidates.
QString wideLeads();
QString bracketLeads();
QString englishLeads();
QString numberedLeads();
QString loneLeads();

} // namespace HeadingForms
