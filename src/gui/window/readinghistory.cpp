// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window/readinghistory.h"

QStringList recentlyReadBooks(const QStringList &keys,
                              const std::function<QString(const QString &)> &bookOf,
                              const QString &openBook, int count)
{
    QStringList books;
    bool atNewestEnd = true;
    QString previous;
    for (int i = keys.size() - 1; i >= 0 && books.size() < count; --i) {
        const QString book = bookOf(keys.at(i));
        if (atNewestEnd && book == openBook)
            continue;
        atNewestEnd = false;
        // An entry without a name (a hand-edited file) is no book to open.
        if (book.isEmpty() || book == previous)
            continue;
        books.append(book);
        previous = book;
    }
    return books;
}
