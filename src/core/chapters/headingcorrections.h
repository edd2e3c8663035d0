// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "core/chapters/chapterpages.h"

class QFile;
class QTextCodec;

// The user's own corrections to a book's headings, by the byte where the line starts: lines
// made headings that the rule missed ("Make this line a chapter heading"), and heading lines
// that are none ("This is not a heading"). Applied on top of whatever rule pages the book.
class HeadingCorrections
{
public:
    QList<qint64> headings;    // lines made headings
    QList<qint64> notHeadings; // heading lines taken back

    bool isEmpty() const { return headings.isEmpty() && notHeadings.isEmpty(); }
    // Each keeps a position in one list only: the last word on a line counts.
    void makeHeading(qint64 lineStart);
    void makeNotHeading(qint64 lineStart);
    // Forgets whatever was said of the line.
    void clear(qint64 lineStart);

    // As stored: "+123 -456", a '+' before each line made a heading, a '-' before each taken
    // back. fromValue passes over anything it cannot read.
    QString toValue() const;
    static HeadingCorrections fromValue(const QString &value);

    // The pages with the corrections applied: a page that starts at a line taken back is gone
    // (its text joins the page before; the first page always stays), and every line made a
    // heading starts a page titled with the line (trimmed, a leading book name cut, at most
    // MaxTitleLength characters). A position inside a line counts for the line; one past the
    // end of the file, or on a blank line, is passed over.
    ChapterPages apply(const ChapterPages &pages, QFile &file, QTextCodec *codec,
                       const QString &bookName) const;

    // The first byte of the line that holds byte `position` (0 for the first line); -1 when
    // the file cannot be read there.
    static qint64 lineStartAt(QFile &file, QTextCodec *codec, qint64 position);

    static constexpr int MaxTitleLength = 60;
};
