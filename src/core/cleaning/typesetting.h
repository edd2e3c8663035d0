// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVector>

// How a page's lines become the paragraphs shown: the indent of each paragraph, the blank
// lines between them, and lines a download hard-wrapped at a fixed width joined again. Pure
// functions of the page's text; every paragraph knows which characters of that text it shows,
// so a place in the page (a character offset) can be found in the paragraphs and back.
// The defaults change nothing: each line is a paragraph, as written.
namespace Typesetting
{

enum class Indent {
    AsWritten,
    // Every paragraph but the page's first line (its title) starts with two ideographic
    // spaces, whatever it was indented with (ASCII spaces, tabs, nothing).
    TwoFullWidth,
};

enum class BlankLines {
    Keep,
    // A run of blank lines becomes one.
    Collapse,
    Remove,
};

struct Options {
    Indent indent = Indent::AsWritten;
    BlankLines blankLines = BlankLines::Keep;
    // A line that ends without closing punctuation, followed by a line that is not indented,
    // is joined with it into one paragraph (never the page's first line).
    bool joinWrappedLines = false;
    bool operator==(const Options &o) const
    {
        return indent == o.indent && blankLines == o.blankLines &&
               joinWrappedLines == o.joinWrappedLines;
    }
};

// From `column` of a paragraph on, its characters are those of the page text from `offset`
// on (until the next piece).
struct Piece {
    int column = 0;
    int offset = 0;
};

struct Paragraph {
    // Without its line ends. Empty for a blank paragraph (a blank line kept).
    QString text;
    bool blank = false;
    // The page text this paragraph comes from: from the start of its first line to the end of
    // its last, line feed included.
    int begin = 0;
    int end = 0;
    QVector<Piece> pieces;
};

struct Page {
    QVector<Paragraph> paragraphs;

    // The offset in the page text of the character at `column` of paragraph `paragraph`.
    int textOffset(int paragraph, int column) const;
    // The paragraph and column showing the page text's character at `offset`; a character of a
    // line that is not shown (a blank line removed) leads to the start of the next paragraph.
    // False when the page has no paragraphs.
    bool locate(int offset, int *paragraph, int *column) const;
    // The paragraphs as lines of text, blank ones empty.
    QString plainText() const;
};

Page lay(const QString &text, const Options &options = Options());

// The options as the settings store them (TypesettingKeys): the indent and blank-line values
// by name (an unknown or missing value reads as the default), and the older "remove empty
// lines" switch for a blank-line value that is missing.
Options optionsFromSettings(const QString &indent, const QString &blankLines, bool removeEmptyLine,
                            bool joinWrappedLines);
QString indentName(Indent indent);
QString blankLinesName(BlankLines blankLines);

// Whether a line ending in `c` ends a sentence (or a quotation, a bracket) and so is never
// joined with the next.
bool isClosingPunctuation(QChar c);

} // namespace Typesetting
