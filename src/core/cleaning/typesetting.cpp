// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cleaning/typesetting.h"

#include "core/settings/typesettingkeys.h"

#include <algorithm>

namespace
{

// Cuts a page's text into lines, turns those into paragraphs, and maps positions between the two.
// lay() walks the lines front to back and gives each paragraph pieces that tie a column of the
// shown text to an offset in the source. Page::textOffset() and Page::locate() read those pieces
// back in opposite directions, so both depend on what lay() guarantees: paragraphs and pieces in
// ascending order, and a first piece at column 0 in every paragraph. The settings functions only
// translate options to and from their stored names.
const QChar IdeographicSpace(0x3000);

struct Line {
    int begin = 0;
    int contentEnd = 0; // before its closing line feed and carriage returns
    int end = 0;        // after its line feed
    int textBegin = 0;  // its first character that is not white space
    bool blank = true;
};

// The lines as the page view has always split them: a line ends after its line feed; a text
// that ends in a line feed has no empty line after it.
QVector<Line> splitLines(const QString &text)
{
    QVector<Line> lines;
    const int size = text.size();
    for (int begin = 0; begin < size;) {
        Line line;
        line.begin = begin;
        int end = text.indexOf(QLatin1Char('\n'), begin);
        end = end < 0 ? size : end + 1;
        line.end = end;
        int contentEnd = end;
        // Takes off every trailing carriage return, not just one, so a line ending in "\r\r\n"
        // leaves none in the shown text.
        while (contentEnd > begin && (text.at(contentEnd - 1) == QLatin1Char('\n') ||
                                      text.at(contentEnd - 1) == QLatin1Char('\r')))
            --contentEnd;
        line.contentEnd = contentEnd;
        int first = begin;
        while (first < end && text.at(first).isSpace())
            ++first;
        line.blank = first >= end;
        // On a blank line the search has run over the line end as well; the clamp keeps begin <=
        // textBegin <= contentEnd <= end.
        line.textBegin = qMin(first, contentEnd);
        lines.append(line);
        begin = end;
    }
    return lines;
}

bool isWordCharacter(QChar c)
{
    // The ASCII limit matters because isLetterOrNumber() accepts ideographs too.
    return c.unicode() < 128 && c.isLetterOrNumber();
}

} // namespace

namespace Typesetting
{

bool isClosingPunctuation(QChar c)
{
    static const QString closing = QStringLiteral("。！？!?…；;：:」』”’\"')）】》〉.~～");
    return closing.contains(c);
}

Page lay(const QString &text, const Options &options)
{
    Page page;
    const QVector<Line> lines = splitLines(text);
    // The title is the first line with words: blank lines above it do not use it up.
    bool titleSeen = false;
    bool lastWasBlank = false;
    for (int i = 0; i < lines.size(); ++i) {
        const Line &line = lines.at(i);
        if (line.blank) {
            if (options.blankLines == BlankLines::Remove ||
                (options.blankLines == BlankLines::Collapse && lastWasBlank))
                continue;
            Paragraph blank;
            blank.blank = true;
            blank.begin = line.begin;
            blank.end = line.end;
            // Even an empty paragraph keeps its source range, so an offset inside the blank line
            // can still be found.
            blank.pieces.append({0, line.begin});
            page.paragraphs.append(blank);
            lastWasBlank = true;
            continue;
        }
        lastWasBlank = false;
        const bool title = !titleSeen;
        titleSeen = true;

        Paragraph paragraph;
        paragraph.begin = line.begin;
        if (options.indent == Indent::TwoFullWidth && !title) {
            paragraph.text = QString(2, IdeographicSpace);
            paragraph.pieces.append({0, line.begin});
            // Two pieces keep the made-up indent apart from the text. For " abc" at offset 10 they
            // are {0, 10} and {2, 11}, so column 2 is the "a" at 11.
            paragraph.pieces.append({2, line.textBegin});
            paragraph.text.append(text.constData() + line.textBegin,
                                  line.contentEnd - line.textBegin);
        } else {
            paragraph.pieces.append({0, line.begin});
            paragraph.text.append(text.constData() + line.begin, line.contentEnd - line.begin);
        }
        int last = i;
        if (options.joinWrappedLines && !title) {
            while (last + 1 < lines.size()) {
                const Line &next = lines.at(last + 1);
                // A following line that has its own indent starts a new paragraph.
                if (next.blank || next.textBegin != next.begin)
                    break;
                // The paragraph so far without the white space it ends with.
                int keep = paragraph.text.size();
                while (keep > 0 && paragraph.text.at(keep - 1).isSpace())
                    --keep;
                if (keep == 0 || isClosingPunctuation(paragraph.text.at(keep - 1)))
                    break;
                // Cut only once the join is certain, so a paragraph that stays unjoined keeps its
                // trailing white space. The cut cannot reach the last piece's column, since each
                // line added has a character that is not white space.
                paragraph.text.truncate(keep);
                // Words of a Latin script are kept apart; Chinese needs no space.
                if (isWordCharacter(paragraph.text.at(keep - 1)) &&
                    isWordCharacter(text.at(next.begin)))
                    paragraph.text.append(QLatin1Char(' '));
                // Recorded after the space is added, so the space belongs to the earlier piece:
                // "foo" and "bar" give "foo bar" with the second piece at column 4.
                paragraph.pieces.append({paragraph.text.size(), next.begin});
                paragraph.text.append(text.constData() + next.begin, next.contentEnd - next.begin);
                ++last;
            }
        }
        paragraph.end = lines.at(last).end;
        page.paragraphs.append(paragraph);
        // Skips the lines joined above; the loop's own increment then moves to the next one.
        i = last;
    }
    return page;
}

int Page::textOffset(int paragraph, int column) const
{
    // A paragraph number out of range, negative ones included, gives the end of the last
    // paragraph.
    if (paragraph < 0 || paragraph >= paragraphs.size())
        return paragraphs.isEmpty() ? 0 : paragraphs.last().end;
    const Paragraph &p = paragraphs.at(paragraph);
    if (p.blank)
        return p.begin;
    column = qBound(0, column, p.text.size());
    auto after = std::upper_bound(p.pieces.cbegin(), p.pieces.cend(), column,
                                  [](int c, const Piece &piece) { return c < piece.column; });
    // There is always a piece before the one found, because the first starts at column 0 and the
    // column was clamped to at least 0.
    const Piece &piece = *(after - 1);
    // The end of the piece: where the next piece starts, or the paragraph's end.
    const int limit = after == p.pieces.cend() ? p.end : after->offset;
    // A normalised indent longer than the one written, or a space put between joined lines,
    // stays at the end of what its piece was given.
    return qMin(piece.offset + (column - piece.column), qMax(piece.offset, limit));
}

bool Page::locate(int offset, int *paragraph, int *column) const
{
    if (paragraphs.isEmpty())
        return false;
    // The first paragraph that ends after the offset.
    auto found = std::upper_bound(paragraphs.cbegin(), paragraphs.cend(), offset,
                                  [](int o, const Paragraph &p) { return o < p.end; });
    // Offsets at or past the last paragraph's end, such as those of removed blank lines closing
    // the page, land after its last character.
    if (found == paragraphs.cend()) {
        *paragraph = paragraphs.size() - 1;
        *column = paragraphs.last().text.size();
        return true;
    }
    *paragraph = int(found - paragraphs.cbegin());
    const Paragraph &p = *found;
    if (offset < p.begin || p.blank) {
        *column = 0;
        return true;
    }
    // The last piece that starts at or before the offset.
    int best = 0;
    // When two pieces share an offset the later wins: on a line written without an indent, its
    // first character is found at column 2, not in the added indent.
    for (int k = 0; k < p.pieces.size(); ++k) {
        if (p.pieces.at(k).offset <= offset)
            best = k;
    }
    const Piece &piece = p.pieces.at(best);
    // White space and line ends that are not shown lead to the next piece. With "foo  \nbar"
    // joined, the line feed at offset 5 would be column 5 and is held to 4, the "b".
    const int next = best + 1 < p.pieces.size() ? p.pieces.at(best + 1).column : p.text.size();
    *column = qMin(piece.column + (offset - piece.offset), next);
    return true;
}

Options optionsFromSettings(const QString &indent, const QString &blankLines, bool removeEmptyLine,
                            bool joinWrappedLines)
{
    Options options;
    if (indent == TypesettingKeys::IndentTwoFullWidth)
        options.indent = Indent::TwoFullWidth;
    // A recognised name wins over the older switch, so an explicit keep holds even when
    // removeEmptyLine is set.
    if (blankLines == TypesettingKeys::BlankLinesCollapse)
        options.blankLines = BlankLines::Collapse;
    else if (blankLines == TypesettingKeys::BlankLinesRemove)
        options.blankLines = BlankLines::Remove;
    else if (blankLines != TypesettingKeys::BlankLinesKeep && removeEmptyLine)
        options.blankLines = BlankLines::Remove;
    options.joinWrappedLines = joinWrappedLines;
    return options;
}

QString indentName(Indent indent)
{
    return indent == Indent::TwoFullWidth ? TypesettingKeys::IndentTwoFullWidth
                                          : TypesettingKeys::IndentAsWritten;
}

QString blankLinesName(BlankLines blankLines)
{
    switch (blankLines) {
    case BlankLines::Collapse:
        return TypesettingKeys::BlankLinesCollapse;
    case BlankLines::Remove:
        return TypesettingKeys::BlankLinesRemove;
    case BlankLines::Keep:
        break;
    }
    return TypesettingKeys::BlankLinesKeep;
}

// Ends every paragraph with a line feed, the last too, even if the page had none there; offsets in
// this string are therefore not offsets in the page text.
QString Page::plainText() const
{
    QString out;
    for (const Paragraph &p : paragraphs) {
        out += p.text;
        out += QLatin1Char('\n');
    }
    return out;
}

} // namespace Typesetting
