// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include "core/chapters/chapterpages.h"

class QFile;
class QTextCodec;

// Cuts chapters that are too long to read as one page into parts at line ends, so that a book
// whose headings were not found (or that has none) is not one endless page. The parts keep
// byte positions: a stored page or bookmark of the cut book keeps its place.
class ChapterCutter
{
public:
    static constexpr int DefaultLimit = 50000;

    // `pages`: a page table, "First Page" at byte 0 first. Each page of more than `limit`
    // characters becomes parts of whole lines, each as long as fits in the limit (a single line
    // longer than the limit is a part of its own). The first part keeps the page's title, the
    // others are titled "title (2)", "title (3)"...; the parts of the first page are titled by the
    // book's name instead. A limit of 0 or below cuts nothing. Pages the file cannot be read
    // for are left as they are.
    static ChapterPages cut(const ChapterPages &pages, QFile &file, QTextCodec *codec,
                            const QString &bookName, int limit);

    // The characters (UTF-16 code units) the bytes [from, to) of the file decode to; -1 when
    // they cannot be read.
    static qint64 countCharacters(QFile &file, QTextCodec *codec, qint64 from, qint64 to);
};
