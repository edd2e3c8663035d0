// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

#include "core/book/booksource.h"

class BookBrowser;

// The book engine's link to the settings file: it tells a book what the library and the
// reading records hold for it, and stores what the book reports (the page reached, the heading
// rule settled on). The window opens books through it; the book tool does without it.
class ReadingSession : public BookRecorder
{
public:
    static ReadingSession &instance();

    // What the settings hold for the book `name`; for an empty name, the current book.
    static BookSource source(const QString &name);
    // The book `name` (empty: the current book), reporting its moves to the settings.
    static std::unique_ptr<BookBrowser> open(const QString &name);
    // Pages the current book ahead, on a thread of its own (BookBrowser::preparePaging).
    static void preparePaging();
    // Whether `book` is still what opening the current book would give (BookBrowser::reopen).
    static bool reopen(BookBrowser &book);

    void recordPosition(const QString &book, int page) override;
    void recordHeadings(const QString &book, const QString &rule) override;
};
