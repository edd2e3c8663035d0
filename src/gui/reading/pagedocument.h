// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVector>

#include "core/cleaning/typesetting.h"
#include "gui/reading/pagetext.h"

// The paragraphs of the page view's document: the page's text as shown, set as the typesetting
// options say, one block of the document per paragraph (a paragraph too long for the text
// layout in several). Knows where each character of the text as written is in the document.
class PageDocument
{
public:
    PageDocument() = default;
    PageDocument(const PageText &text, const Typesetting::Options &options);

    // The paragraphs as the body of an HTML document: one element each, every character of the
    // book escaped, so that the text is always shown as text.
    void appendHtml(QString &html) const;
    // The number of characters appendHtml() adds, about.
    int htmlSize() const { return m_htmlSize; }

    // The document position showing the character at `shownOffset` of the shown text; one not
    // shown (a blank line removed) leads to the next paragraph.
    int positionOfShown(int shownOffset) const;
    // The offset in the shown text of the character at document position `position`.
    int shownOffsetAt(int position) const;

    const Typesetting::Page &page() const { return m_page; }

private:
    struct Block {
        int paragraph = 0;
        int column = 0; // in its paragraph
        int length = 0;
        int position = 0; // in the document
    };

    Typesetting::Page m_page;
    QVector<Block> m_blocks;
    QVector<int> m_firstBlock; // of each paragraph
    int m_htmlSize = 0;
};
