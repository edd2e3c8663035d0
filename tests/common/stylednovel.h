// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Small novels whose chapters are headed in one of the styles books come in, for the chapter
// rules' tests: deterministic from the seed, the text returned as text (the test encodes it).
enum class HeadingStyle {
    Standard,        // 第十二章 风起
    Wide,            // 第一〇五回 风起 (digit by digit, with 〇)
    Brackets,        // 【第十二回】风起
    English,         // Chapter 12 风起, Chapter Twelve
    Numbered,        // 012 风起
    ChineseNumbered, // 十二、风起
    None,            // no headings at all
};

struct StyledNovelSpec {
    HeadingStyle style = HeadingStyle::Standard;
    int chapters = 40;
    int firstNumber = 1;
    quint32 seed = 1;
    // Characters of body text per chapter, about.
    int minChapterChars = 1500;
    int maxChapterChars = 4000;
    // A 序章 before the first chapter and a 尾声 after the last.
    bool loneHeadings = true;
    // Body lines that mention ordinals (他第一次来) and lines of other styles' look inside text.
    bool decoys = true;
    QString bookName;
};

// The novel's text, lines ended by '\n'. `headings`: the heading lines trimmed, in order, the
// lone ones included.
QString styledNovel(const StyledNovelSpec &spec, QList<QString> *headings = nullptr);

// Numbers as the styles write them.
QString chineseNumber(int n);
QString chineseDigits(int n); // digit by digit: 105 is 一〇五
QString englishNumber(int n); // 1 to 99: "Twenty-One"
