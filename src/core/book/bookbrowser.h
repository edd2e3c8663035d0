// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include "core/book/booksource.h"
#include "core/chapters/headingrules.h"

class QFile;
class QTextCodec;

// The open book: its file, encoding and page table (one page per chapter heading), and the
// reading position. It is told which file to read and how (BookSource), and reports every accepted
// move to its recorder; it reads no settings itself.
class BookBrowser
{
public:
    explicit BookBrowser(const BookSource &source, BookRecorder *recorder = nullptr);
    ~BookBrowser();
    BookBrowser(const BookBrowser &) = delete;
    BookBrowser &operator=(const BookBrowser &) = delete;

    QString pageTitle(int index) const;
    // The page that holds the byte at `position`: the page that starts there, or else the last
    // one that starts before it; -1 without pages.
    int pageAtByte(qint64 position) const;
    QString pageContent(int index);
    // The byte where the text pageContent(index) gives begins (blank pages are passed over
    // there too); -1 when it gives none.
    qint64 pageContentStart(int index);
    QString pagePreview(int index, int byteCount);

    bool moveNext();
    bool movePrevious();
    bool moveToPage(int index);
    bool moveToRatio(float ratio);

    // Starts paging the book on a thread of its own and returns at once. The next BookBrowser
    // takes the pages from there if it is made for that book while its file is unchanged,
    // instead of paging the file itself; in any case it ends the thread. The main window asks
    // for the current book first thing, so that it is paged while the window is built.
    static void preparePaging(const BookSource &source);

    // Whether a new BookBrowser(source) would give this very book now: it is this book, from the
    // file it was paged from, read the same way, and the file has the size and modification time
    // it had then. If so, the source's page is taken, as a new one would take it, and this book
    // can stand for the new one without paging the file again.
    bool reopen(const BookSource &source);

    // How a book of `bytes` bytes (not UTF-16) is paged: on how many threads, cut into how many
    // parts, read how many bytes a step. For benchmarks that read a file the way paging does.
    struct PagingLayout {
        int cores = 1; // that this process may run on, which the thread count follows
        int threads = 1;
        int parts = 1;
        qint64 blockSize = 0;
    };
    static PagingLayout pagingLayout(qint64 bytes);

    QString bookName;
    QFile *bookFile = nullptr;
    QTextCodec *textCodec = nullptr;
    QList<QString> pageTitles;
    QList<qint64> pagePositions;
    // The page being read. It may lie outside the pages (a stored position past the last page,
    // or below 0 in an edited settings file), where the page reads are empty; it is never the
    // largest int, so currentPage + 1, the number shown for it, always fits.
    int currentPage = 0;
    // The rule the pages were found by: the heading scan's, and the key of any rule (a built-in
    // or one of the user's, ChapterRule::key).
    HeadingRule headingRule = HeadingRule::Standard;
    QString headingKey;
    // Why the rule stored or picked for the book gave no pages (it was stopped on some line), in
    // the user's language; empty when it did.
    QString pagingProblem;

private:
    friend struct BookBrowserTestAccess;

    void _bookPaging(const QString &fileName, const QString &encoding);
    void _pageByHeadingRule(const BookSource &source);
    bool _pageByScan(const BookSource &source);
    bool _pageByRule(const ChapterRule &rule);
    qint64 _getPageLength(int index) const;
    bool _fileAvailable() const;
    void _logMissingFile() const;
    QByteArray _readPage(qint64 position, qint64 length) const;
    void _storePosition() const;
    void _loadPosition(const BookSource &source);
    bool _takePreparedPaging(const QString &fileName, HeadingRule rule, bool *labelled);
    bool _scanBook(HeadingRule rule);

    // Finds the heading lines of an open file from its start, appending their titles and
    // first bytes (HeadingScanner, with the knobs below). Returns whether some heading was found
    // only behind a label (the wider rule); _scanBook too.
    static bool _scanHeadings(QFile &file, QTextCodec *codec, const QString &bookName,
                              QList<QString> &titles, QList<qint64> &positions,
                              HeadingRule rule = HeadingRule::Standard);
    // Bytes read from the book per step while paging; tests shrink it to reach block edges.
    static qint64 _pagingBlockSize;
    // Whether the scan may use the processor's widest byte search; tests turn it off to
    // check the narrower ones on the same machine.
    static bool _pagingWideScan;
    // Paging scans a large book on this many threads (one per processor core this process may
    // run on, at most four), in parts of at least _pagingMinPartBytes; tests cut small files.
    static int _pagingThreads;
    static qint64 _pagingMinPartBytes;
    // Books paged in this process so far, for tests.
    static int _pagingCount;
    // Whether a paging prepared ahead is still held (its thread not yet ended), for tests.
    static bool _pagingPrepared();

    // The file as it was when paged: reopen() pages it again when it has changed since.
    qint64 m_pagedSize = -1;
    QDateTime m_pagedModified;
    BookRecorder *m_recorder = nullptr;
    // What the pages were made by, for reopen(): the choice as stored (or recorded), the
    // corrections (HeadingCorrections::toValue) and the expression of a rule of its own.
    QString m_choiceValue;
    QString m_correctionsValue;
    QString m_rulePattern;
};
