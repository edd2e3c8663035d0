// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/book/bookbrowser.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTextCodec>

#include "core/chapters/chaptercutter.h"
#include "core/chapters/chapterrulepicker.h"
#include "core/chapters/headingchoice.h"
#include "core/chapters/headingrules.h"
#include "core/chapters/headingscanner.h"
#include "core/chapters/rulepager.h"
#include "core/encoding/bookencoding.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <sched.h>
#include <system_error>
#include <thread>

namespace
{

// The cores this process may run on: fewer than the machine has when a CPU set or an affinity
// mask (taskset, a container) limits it, and threads beyond them would only take turns.
int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return int(std::thread::hardware_concurrency());
}

} // namespace

qint64 BookBrowser::_pagingBlockSize = 256 * 1024;
bool BookBrowser::_pagingWideScan = true;
int BookBrowser::_pagingThreads = qBound(1, usableCores(), 4);
qint64 BookBrowser::_pagingMinPartBytes = 4 * 1024 * 1024;
int BookBrowser::_pagingCount = 0;

namespace
{

// The largest page index the program keeps: pages are shown numbered from 1, and the number
// of this one is the largest int. No book has that many pages; a stored position above it
// comes from a damaged or edited settings file.
constexpr int LastShowablePage = std::numeric_limits<int>::max() - 1;

// Whether trimming would leave nothing, without copying a page that may be megabytes long:
// a page with text stops the scan at its first visible character.
bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

// A paging of the current book run ahead on a thread of its own (BookBrowser::preparePaging).
// The thread works only on the members below, which nothing else touches until it is joined.
struct PreparedPaging {
    QString bookName;
    QString fileName;
    QTextCodec *codec = nullptr;
    // The file as it was before the scan began.
    qint64 size = -1;
    QDateTime modified;
    bool opened = false;
    // The headings found; the book adds its first page itself.
    QList<QString> titles;
    QList<qint64> positions;
    HeadingRule rule = HeadingRule::Standard;
    bool labelled = false; // some heading was found only behind a label
    std::thread thread;

    ~PreparedPaging()
    {
        if (thread.joinable())
            thread.join();
    }
};

std::unique_ptr<PreparedPaging> &preparedPaging()
{
    static std::unique_ptr<PreparedPaging> prepared;
    return prepared;
}

QList<ChapterRule> knownRules(const BookSource &source)
{
    return source.rules.isEmpty() ? ChapterRule::builtIns() : source.rules;
}

bool findRule(const QList<ChapterRule> &rules, const QString &key, ChapterRule *rule)
{
    for (const ChapterRule &r : rules) {
        if (r.key == key) {
            *rule = r;
            return true;
        }
    }
    bool found = false;
    *rule = ChapterRule::builtIn(key, &found);
    return found;
}

} // namespace

BookBrowser::BookBrowser(const BookSource &source, BookRecorder *recorder)
    : bookName(source.name), m_recorder(recorder)
{
    if (!bookName.isEmpty()) { // else no book at all
        _loadPosition(source);
        _bookPaging(source.path, source.encoding);
        if (textCodec && bookFile && bookFile->isOpen()) {
            _pageByHeadingRule(source);
            bookFile->seek(0);
        }
    }
    // A paging prepared for a book that did not take it (another one, or this one when it
    // stopped before its scan) ends now, while the program runs, not at its exit.
    preparedPaging().reset();
}

// Taken as stored, also past the last page (the file may have shrunk), but never above
// LastShowablePage; only the value in memory is limited, the stored one stays until a move is
// accepted.
void BookBrowser::_loadPosition(const BookSource &source)
{
    currentPage = qMin(source.page, LastShowablePage);
}

bool BookBrowser::reopen(const BookSource &source)
{
    // Only a book that was paged: the others cost nothing to make again, and a missing file
    // is reported each time.
    if (!textCodec || !bookFile || !bookFile->isOpen() || pageTitles.isEmpty())
        return false;
    if (source.name != bookName || source.path != bookFile->fileName())
        return false;
    const QFileInfo file(bookFile->fileName());
    if (!file.exists() || file.size() != m_pagedSize || file.lastModified() != m_pagedModified)
        return false;
    // An encoding or a heading rule chosen since would give other pages.
    if (GetChosenTextCodec(bookFile->fileName(), source.encoding, 100) != textCodec)
        return false;
    if (source.headings != m_choiceValue || source.corrections.toValue() != m_correctionsValue)
        return false;
    // A rule of the user's edited since.
    ChapterRule rule;
    if (!m_rulePattern.isNull() &&
        (!findRule(knownRules(source), headingKey, &rule) || rule.pattern != m_rulePattern))
        return false;
    _loadPosition(source);
    return true;
}

BookBrowser::~BookBrowser()
{
    if (bookFile) {
        bookFile->close();
        delete bookFile;
    }
}

void BookBrowser::_logMissingFile() const
{
    qDebug() << QObject::tr("Can not find book ") << bookName
             << QObject::tr("'s corresponding file:") << bookFile->fileName();
}

void BookBrowser::_bookPaging(const QString &fileName, const QString &encoding)
{
    if (fileName.isEmpty())
        return;
    bookFile = new QFile(fileName);
    if (!bookFile->exists()) {
        _logMissingFile();
        return;
    }
    // Only a regular file holds a book: opening a named pipe waits for a writer for ever, and
    // a device such as /dev/zero never ends.
    if (!QFileInfo(fileName).isFile())
        return;
    // An encoding chosen for the book, or else the automatic decision on its first 100 bytes.
    textCodec = GetChosenTextCodec(bookFile->fileName(), encoding, 100);
    if (!textCodec)
        return;
    // The file stays open for the page reads; the scan reads it in large blocks and finds
    // the same lines a text-mode line-by-line reading would.
    if (!bookFile->open(QIODevice::ReadOnly))
        return;
    pageTitles.append(QObject::tr("First Page"));
    pagePositions.append(0);
    // Taken before the scan, so that a change while it runs makes reopen() page again.
    const QFileInfo paged(fileName);
    m_pagedSize = paged.size();
    m_pagedModified = paged.lastModified();
}

// The rule stored for the book, or else the standard one, unless the wider one (headings behind
// a label too) finds headings where the standard one finds none, or finds more in a book that
// has no reading position yet: neither way can a stored page or bookmark change its meaning.
// Returns whether the wider one was taken that way (it is to be recorded for the book).
bool BookBrowser::_pageByScan(const BookSource &source)
{
    const int first = pageTitles.size();
    const HeadingRule rule = firstHeadingRule(source.headings, source.hasPosition);
    bool labelled = _scanBook(rule);
    if (isStoredHeadingRule(source.headings)) {
        headingRule = rule;
        return false;
    }
    if (rule == HeadingRule::Standard) { // a book with a reading position
        if (pageTitles.size() > first)
            return false;
        labelled = _scanBook(HeadingRule::Labels);
    }
    // The wider rule finds every heading the standard one finds, and a title is the line the
    // standard test is given: when every title passed that test, they are the standard pages.
    if (!labelled)
        return false;
    headingRule = HeadingRule::Labels;
    return true;
}

// The pages by a rule other than the heading scan's; false (the pages untouched) when it finds
// nothing or is stopped, which pagingProblem then tells.
bool BookBrowser::_pageByRule(const ChapterRule &rule)
{
    QString reason;
    const ChapterPages pages = RulePager::pageBook(*bookFile, textCodec, bookName, rule,
                                                   RulePager::defaultOptions(), &reason);
    bookFile->seek(0);
    if (pages.titles.isEmpty()) {
        if (!reason.isEmpty())
            pagingProblem = reason;
        return false;
    }
    pageTitles = pages.titles;
    pagePositions = pages.positions;
    headingKey = rule.key;
    m_rulePattern = rule.pattern;
    return true;
}

// Pages the book by the rule stored for it; a new book (nothing stored, no reading position)
// by the rule that scores best on its start among those switched on, with its long chapters
// cut. What a new book was paged by is recorded, when it is not what the standard rule alone
// gives, so that its pages never shift afterwards; a stored page or bookmark keeps its meaning
// either way. The user's corrections of the headings come last.
void BookBrowser::_pageByHeadingRule(const BookSource &source)
{
    const HeadingChoice stored = HeadingChoice::parse(source.headings);
    const bool isNew = source.headings.isEmpty() && !source.hasPosition;
    const bool storedScan = isStoredHeadingRule(stored.ruleKey);
    m_choiceValue = source.headings;
    ChapterRule rule;
    bool record = false;
    const bool known = !stored.ruleKey.isEmpty() && !storedScan &&
                       findRule(knownRules(source), stored.ruleKey, &rule) &&
                       !rule.usesHeadingScanner();
    if (known) {
        // A rule of its own; one that finds nothing (or is stopped) leaves the book as the
        // standard scan pages a book that is being read, and the choice stays stored.
        if (!_pageByRule(rule)) {
            BookSource read = source;
            read.headings.clear();
            read.hasPosition = true;
            _pageByScan(read);
            headingKey = headingRuleName(headingRule);
        }
    } else {
        record = _pageByScan(source);
        headingKey = headingRuleName(headingRule);
        if (isNew) {
            QList<ChapterRule> enabled;
            for (const ChapterRule &r : knownRules(source)) {
                if (r.enabled)
                    enabled.append(r);
            }
            const RuleChoice choice =
                ChapterRulePicker::pick(*bookFile, textCodec, bookName, enabled);
            bookFile->seek(0);
            if (!choice.standardFamily && findRule(enabled, choice.key, &rule)) {
                const QList<QString> titles = pageTitles;
                const QList<qint64> positions = pagePositions;
                if (_pageByRule(rule)) {
                    record = true;
                } else {
                    pageTitles = titles;
                    pagePositions = positions;
                }
            }
        }
    }
    int limit = isNew ? source.chapterLimit : stored.chapterLimit;
    if (limit > 0) {
        ChapterPages pages;
        pages.titles = pageTitles;
        pages.positions = pagePositions;
        pages = ChapterCutter::cut(pages, *bookFile, textCodec, bookName, limit);
        bookFile->seek(0);
        if (pages.positions == pagePositions) {
            limit = isNew ? 0 : limit;
        } else {
            pageTitles = pages.titles;
            pagePositions = pages.positions;
            record = record || isNew;
        }
    }
    if (record) {
        m_choiceValue = HeadingChoice{headingKey, isNew ? limit : stored.chapterLimit}.value();
        if (m_recorder)
            m_recorder->recordHeadings(bookName, m_choiceValue);
    }
    m_correctionsValue = source.corrections.toValue();
    if (!source.corrections.isEmpty()) {
        ChapterPages pages;
        pages.titles = pageTitles;
        pages.positions = pagePositions;
        pages = source.corrections.apply(pages, *bookFile, textCodec, bookName);
        bookFile->seek(0);
        pageTitles = pages.titles;
        pagePositions = pages.positions;
    }
}

// The book's headings by `rule`, from the paging prepared for it when that one fits.
bool BookBrowser::_scanBook(HeadingRule rule)
{
    bool labelled = false;
    if (_takePreparedPaging(bookFile->fileName(), rule, &labelled))
        return labelled;
    ++_pagingCount;
    return _scanHeadings(*bookFile, textCodec, bookName, pageTitles, pagePositions, rule);
}

void BookBrowser::preparePaging(const BookSource &source)
{
    const QString &name = source.name;
    const QString &fileName = source.path;
    const QFileInfo file(fileName);
    QTextCodec *codec = nullptr;
    if (!name.isEmpty() && !fileName.isEmpty() && file.isFile())
        codec = GetChosenTextCodec(fileName, source.encoding, 100);
    const HeadingRule rule = firstHeadingRule(source.headings, source.hasPosition);
    // The same paging asked for again (the program starts it before its window, the window
    // asks for it too): the one under way goes on. The thread only reads these members.
    const std::unique_ptr<PreparedPaging> &prepared = preparedPaging();
    if (codec && prepared && prepared->bookName == name && prepared->fileName == fileName &&
        prepared->codec == codec && prepared->rule == rule && prepared->size == file.size() &&
        prepared->modified == file.lastModified())
        return;
    preparedPaging().reset(); // one prepared before and never taken ends here
    // Without a codec there is nothing to page; the book reports a missing file itself.
    if (!codec)
        return;
    auto job = std::make_unique<PreparedPaging>();
    job->bookName = name;
    job->fileName = fileName;
    job->codec = codec;
    job->rule = rule;
    job->size = file.size();
    job->modified = file.lastModified();
    PreparedPaging *paging = job.get();
    const qint64 blockSize = _pagingBlockSize;
    const bool wide = _pagingWideScan;
    const int threads = _pagingThreads;
    const qint64 minPartBytes = _pagingMinPartBytes;
    try {
        job->thread = std::thread([paging, blockSize, wide, threads, minPartBytes] {
            QFile book(paging->fileName);
            if (!book.open(QIODevice::ReadOnly))
                return;
            paging->opened = true;
            HeadingScanner scanner(book, paging->codec, paging->bookName, paging->titles,
                                   paging->positions, wide, paging->rule);
            scanner.run(blockSize, threads, minPartBytes);
            paging->labelled = scanner.foundLabelled();
        });
    } catch (const std::system_error &) {
        return; // no thread to be had: the book pages itself
    }
    ++_pagingCount;
    preparedPaging() = std::move(job);
}

bool BookBrowser::_pagingPrepared()
{
    return preparedPaging() != nullptr;
}

// Takes the prepared paging if it was made for this book, file, encoding and rule and the file
// has not changed since it began; waits for it to end in any case.
bool BookBrowser::_takePreparedPaging(const QString &fileName, HeadingRule rule, bool *labelled)
{
    const std::unique_ptr<PreparedPaging> job = std::move(preparedPaging());
    if (!job)
        return false;
    job->thread.join();
    const QFileInfo file(fileName);
    if (!job->opened || job->bookName != bookName || job->fileName != fileName ||
        job->codec != textCodec || job->rule != rule || file.size() != job->size ||
        file.lastModified() != job->modified)
        return false;
    pageTitles += job->titles;
    pagePositions += job->positions;
    *labelled = job->labelled;
    m_pagedSize = job->size;
    m_pagedModified = job->modified;
    return true;
}

BookBrowser::PagingLayout BookBrowser::pagingLayout(qint64 bytes)
{
    PagingLayout layout;
    layout.cores = usableCores();
    layout.parts = HeadingScanner::partCount(bytes, _pagingThreads, _pagingMinPartBytes);
    layout.threads = qMin(_pagingThreads, layout.parts);
    layout.blockSize = HeadingScanner::stepBytes(_pagingBlockSize);
    return layout;
}

bool BookBrowser::_scanHeadings(QFile &file, QTextCodec *codec, const QString &bookName,
                                QList<QString> &titles, QList<qint64> &positions, HeadingRule rule)
{
    if (!codec || !file.isOpen() || !file.seek(0))
        return false;
    HeadingScanner scanner(file, codec, bookName, titles, positions, _pagingWideScan, rule);
    scanner.run(_pagingBlockSize, _pagingThreads, _pagingMinPartBytes);
    return scanner.foundLabelled();
}

qint64 BookBrowser::_getPageLength(int index) const
{
    if (index >= pagePositions.size() - 1)
        return std::numeric_limits<qint64>::max() - pagePositions.at(index);
    return pagePositions.at(index + 1) - pagePositions.at(index);
}

QString BookBrowser::pageTitle(int index) const
{
    if (index < 0 || index >= pageTitles.size())
        return QString();
    return pageTitles.at(index);
}

int BookBrowser::pageAtByte(qint64 position) const
{
    // Page starts never decrease; only the first page and a heading on the first line share one.
    const auto at = std::lower_bound(pagePositions.cbegin(), pagePositions.cend(), position);
    if (at != pagePositions.cend() && *at == position)
        return int(at - pagePositions.cbegin());
    return int(at - pagePositions.cbegin()) - 1;
}

// Reads at most `length` bytes from `position`, never more than the file still holds, so
// the "rest of the file" length of the last page asks for no huge buffer.
QByteArray BookBrowser::_readPage(qint64 position, qint64 length) const
{
    const qint64 available = bookFile->size() - position;
    if (length <= 0 || available <= 0 || !bookFile->seek(position))
        return QByteArray();
    return bookFile->read(qMin(length, available));
}

QString BookBrowser::pageContent(int index)
{
    if (!bookFile)
        return QString();
    if (!bookFile->exists()) {
        _logMissingFile();
        return QString();
    }
    if (pageTitles.isEmpty() || !textCodec)
        return QString();
    // Blank pages (a heading directly followed by another) are passed over to the next
    // page with text.
    for (int i = index; i >= 0 && i < pageTitles.size(); ++i) {
        const QString text =
            textCodec->toUnicode(_readPage(pagePositions.at(i), _getPageLength(i)));
        if (!isBlank(text))
            return text;
    }
    return QString();
}

qint64 BookBrowser::pageContentStart(int index)
{
    if (!bookFile || !textCodec || !bookFile->exists())
        return -1;
    for (int i = index; i >= 0 && i < pageTitles.size(); ++i) {
        if (!isBlank(textCodec->toUnicode(_readPage(pagePositions.at(i), _getPageLength(i)))))
            return pagePositions.at(i);
    }
    return -1;
}

QString BookBrowser::pagePreview(int index, int byteCount)
{
    if (!bookFile || index < 0 || index >= pageTitles.size())
        return QString();
    if (!bookFile->exists()) {
        _logMissingFile();
        return QString();
    }
    if (!textCodec)
        return QString();
    return textCodec->toUnicode(_readPage(pagePositions.at(index), byteCount));
}

// While the file is gone (a disk unmounted, the file moved away) no page can be shown, so no
// move is made: it would store a position the reader never reached.
bool BookBrowser::_fileAvailable() const
{
    return bookFile && bookFile->exists();
}

void BookBrowser::_storePosition() const
{
    if (m_recorder)
        m_recorder->recordPosition(bookName, currentPage);
}

bool BookBrowser::moveNext()
{
    // A stored position at or past the last page (the file shrank) has nowhere to go on to.
    // Compared without forming currentPage + 1, which has no value for the largest int.
    if (!_fileAvailable() || pageTitles.isEmpty() || currentPage >= pageTitles.size() - 1)
        return false;
    ++currentPage;
    _storePosition();
    return true;
}

bool BookBrowser::movePrevious()
{
    if (!_fileAvailable() || pageTitles.isEmpty() || currentPage <= 0)
        return false;
    // From past the last page (the file shrank since the position was stored) the way back is
    // the last page, not a walk through pages that no longer exist, each one stored.
    currentPage = qMin(currentPage - 1, pageTitles.size() - 1);
    _storePosition();
    return true;
}

bool BookBrowser::moveToPage(int index)
{
    if (!_fileAvailable() || index < 0 || index >= pageTitles.size())
        return false;
    currentPage = index;
    _storePosition();
    return true;
}

bool BookBrowser::moveToRatio(float ratio)
{
    // Written so that NaN is refused too.
    if (!_fileAvailable() || !(ratio >= 0.0f && ratio <= 1.0f))
        return false;
    if (pageTitles.isEmpty())
        return false;
    currentPage = int(ratio * float(pageTitles.size() - 1));
    _storePosition();
    return true;
}
