// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "core/chapters/headingrules.h"

class QTextCodec;

// The page table of a book: page titles and the byte position where each page starts.
struct PageTable {
    QList<QString> titles;
    QList<qint64> positions;
};

// The reference paging: the file read line by line through QFile in text mode, every line
// decoded, trimmed, cut of a leading book name and given to the chapter test. Slow and
// holding one line at a time; the book engine's own paging must give the same table.
// titles[0] is "First Page" (untranslated) at byte 0; an unopenable file gives no pages. With the
// wider rule, a line that begins with the book name in other letters is tested by the standard
// rule alone.
PageTable literalPaging(const QString &fileName, QTextCodec *codec, const QString &bookName,
                        HeadingRule rule = HeadingRule::Standard);
