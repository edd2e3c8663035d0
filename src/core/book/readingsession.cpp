// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/book/readingsession.h"

#include "core/book/bookbrowser.h"
#include "core/settings/chapterrulestore.h"
#include "core/settings/readerconfig.h"

// Gathers what the settings hold for a book into a BookSource for BookBrowser, and writes the page
// and heading rule the book reports back to them. The session object has no data of its own: it
// exists to be the recorder, and as a local static it stays valid after open() returns.
ReadingSession &ReadingSession::instance()
{
    static ReadingSession session;
    return session;
}

BookSource ReadingSession::source(const QString &name)
{
    ReaderConfig *config = ReaderConfig::Instance();
    BookSource source;
    source.name = name.isEmpty() ? config->currentBook() : name;
    if (source.name.isEmpty())
        return source; // no book at all: nothing to look up under an empty key
    source.path = config->value(ConfigKeys::LibraryGroup, source.name).toString();
    source.encoding = config->bookEncoding(source.name);
    source.headings = config->bookHeadings(source.name);
    source.hasPosition = config->hasBookPosition(source.name);
    source.page = config->bookPosition(source.name);
    const ChapterRuleStore rules(config);
    source.rules = rules.rules();
    source.chapterLimit = rules.chapterLimit();
    source.corrections = rules.corrections(source.name);
    return source;
}

std::unique_ptr<BookBrowser> ReadingSession::open(const QString &name)
{
    return std::make_unique<BookBrowser>(source(name), &instance());
}

void ReadingSession::preparePaging()
{
    // The empty name makes this the same source open() builds for the current book, so the
    // prepared pages can match it.
    BookBrowser::preparePaging(source(QString()));
}

bool ReadingSession::reopen(BookBrowser &book)
{
    // Built afresh, so a changed current book or setting is compared with what the open book was
    // paged by.
    return book.reopen(source(QString()));
}

void ReadingSession::recordPosition(const QString &book, int page)
{
    // Not stored for a book whose name is also a reading setting (see ReaderConfig).
    ReaderConfig::Instance()->setBookPosition(book, page);
}

void ReadingSession::recordHeadings(const QString &book, const QString &rule)
{
    ReaderConfig::Instance()->setBookHeadings(book, rule);
}
