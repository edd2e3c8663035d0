// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/reading/pagedocument.h"

#include <algorithm>

namespace
{

// The longest run of a paragraph that becomes one block: a line of many megabytes (a book
// without line ends) as one block takes the text layout minutes; in pieces of a bounded length
// it flows the same and is laid out several times faster.
constexpr int MaxBlockLength = 64 * 1024;

// A blank paragraph is shown as one space, so that it keeps the height of a line.
const QChar BlankParagraph(QLatin1Char(' '));

// Appends text[begin, end) with the four characters that mean something in markup replaced
// by their entities (the same set QString::toHtmlEscaped() handles), so a book's text, and
// whatever a cleaning rule put in it, is always shown as text. Unescaped runs are appended in
// one piece.
void appendEscaped(QString &out, const QChar *begin, const QChar *end)
{
    const QChar *run = begin;
    for (const QChar *p = begin; p != end; ++p) {
        QLatin1String entity;
        switch (p->unicode()) {
        case u'<':
            entity = QLatin1String("&lt;");
            break;
        case u'>':
            entity = QLatin1String("&gt;");
            break;
        case u'&':
            entity = QLatin1String("&amp;");
            break;
        case u'"':
            entity = QLatin1String("&quot;");
            break;
        default:
            continue;
        }
        out.append(run, int(p - run));
        out.append(entity);
        run = p + 1;
    }
    out.append(run, int(end - run));
}

} // namespace

PageDocument::PageDocument(const PageText &text, const Typesetting::Options &options)
    : m_page(Typesetting::lay(text.shown(), options))
{
    const QVector<Typesetting::Paragraph> &paragraphs = m_page.paragraphs;
    m_blocks.reserve(paragraphs.size());
    m_firstBlock.reserve(paragraphs.size());
    int position = 0;
    for (int p = 0; p < paragraphs.size(); ++p) {
        const Typesetting::Paragraph &paragraph = paragraphs.at(p);
        m_firstBlock.append(m_blocks.size());
        const QString shown = paragraph.blank ? QString(BlankParagraph) : paragraph.text;
        const int length = shown.size();
        int column = 0;
        do {
            int blockEnd = length;
            if (length - column > MaxBlockLength) {
                blockEnd = column + MaxBlockLength;
                if (shown.at(blockEnd - 1).isHighSurrogate())
                    --blockEnd; // never between the halves of a character
            }
            Block block;
            block.paragraph = p;
            block.column = column;
            block.length = blockEnd - column;
            block.position = position;
            m_blocks.append(block);
            // Blocks are one position apart: the separator between them.
            position += block.length + 1;
            column = blockEnd;
        } while (column < length);
        m_htmlSize += length + length / 8 + 7;
    }
}

void PageDocument::appendHtml(QString &html) const
{
    for (const Block &block : m_blocks) {
        const Typesetting::Paragraph &paragraph = m_page.paragraphs.at(block.paragraph);
        html += QLatin1String("<p>");
        if (paragraph.blank) {
            html += BlankParagraph;
        } else {
            const QChar *begin = paragraph.text.constData() + block.column;
            appendEscaped(html, begin, begin + block.length);
        }
        html += QLatin1String("</p>");
    }
}

int PageDocument::positionOfShown(int shownOffset) const
{
    int paragraph = 0;
    int column = 0;
    if (!m_page.locate(shownOffset, &paragraph, &column))
        return 0;
    if (m_page.paragraphs.at(paragraph).blank)
        column = 0;
    // The last block of the paragraph that starts at or before the column.
    const int first = m_firstBlock.at(paragraph);
    const int end =
        paragraph + 1 < m_firstBlock.size() ? m_firstBlock.at(paragraph + 1) : m_blocks.size();
    int found = first;
    while (found + 1 < end && m_blocks.at(found + 1).column <= column)
        ++found;
    const Block &block = m_blocks.at(found);
    return block.position + qBound(0, column - block.column, block.length);
}

int PageDocument::shownOffsetAt(int position) const
{
    if (m_blocks.isEmpty())
        return 0;
    auto after = std::upper_bound(m_blocks.cbegin(), m_blocks.cend(), position,
                                  [](int p, const Block &b) { return p < b.position; });
    if (after == m_blocks.cbegin())
        return m_page.textOffset(0, 0);
    const Block &block = *(after - 1);
    const int column = block.column + qBound(0, position - block.position, block.length);
    return m_page.textOffset(block.paragraph, column);
}
