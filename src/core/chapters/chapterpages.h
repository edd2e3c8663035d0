// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// A book's page table as the book engine keeps it: the title of each page and the byte where it
// starts, in page order, page 0 "First Page" at byte 0.
struct ChapterPages {
    QList<QString> titles;
    QList<qint64> positions;

    int size() const { return int(titles.size()); }
    void append(const QString &title, qint64 position)
    {
        titles.append(title);
        positions.append(position);
    }
};
