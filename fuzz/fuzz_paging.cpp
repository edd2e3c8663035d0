// SPDX-License-Identifier: GPL-3.0-or-later
// A book file of any bytes, opened as the reader opens it: the encoding decision, the page
// table against the line-by-line reference, and every page's text and previews.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>

#include "core/book/bookbrowser.h"
#include "storedbook.h"
#include "fuzzcheck.h"
#include "literalpaging.h"
#include "core/settings/readerconfig.h"
#include "core/encoding/bookencoding.h"
#include "core/chapters/headingrules.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// The engine's scan knobs, so that small inputs reach the edges of its read blocks.
struct BookBrowserTestAccess {
    static qint64 defaultBlockSize() { return BookBrowser::_pagingBlockSize; }
    // `parts`: the book cut into up to sixteen parts on two threads, wherever its bytes fall.
    static void setScan(qint64 blockSize, bool wideScan, bool parts)
    {
        BookBrowser::_pagingBlockSize = blockSize;
        BookBrowser::_pagingWideScan = wideScan;
        BookBrowser::_pagingThreads = parts ? 2 : 1;
        BookBrowser::_pagingMinPartBytes = 1;
    }
};

namespace
{

// The book names an input picks from: a plain one, names that are or begin like a heading
// (lines starting with the name lose it before the heading test), and names the settings
// file has to escape. The last choice takes the name from the input itself.
const char16_t *const BookNames[] = {u"book", u"第", u"第一", u"书名 ", u"A_1", u"x\\y", u"%1;"};
constexpr int NameFromInput = 7;
constexpr int MaxNameBytes = 24;
constexpr int MaxCheckedPages = 64;

std::unique_ptr<QTemporaryDir> scratch;
QString bookPath;
qint64 defaultBlockSize = 0;

// The text of page i as the reader promises it: the page's own bytes decoded, or, for a page
// of white space only, the next page that has text.
QString expectedContent(const QByteArray &bytes, const QList<qint64> &positions, int index,
                        QTextCodec *codec)
{
    for (int i = index; i < positions.size(); ++i) {
        const qint64 end = i + 1 < positions.size() ? positions.at(i + 1) : bytes.size();
        const QString text =
            codec->toUnicode(bytes.mid(int(positions.at(i)), int(end - positions.at(i))));
        if (!text.trimmed().isEmpty())
            return text;
    }
    return QString();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    scratch = std::make_unique<QTemporaryDir>(scratchTemplate());
    if (!scratch->isValid())
        std::abort();
    // Never the user's own settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch->filePath(QStringLiteral("config"))));
    // The engine's debug lines (a book without a file) are expected here, run after run.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QCoreApplication::setOrganizationName(QStringLiteral("quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-bramoli"));
    bookPath = scratch->filePath(QStringLiteral("book.txt"));
    ReaderConfig *config = ReaderConfig::Instance();
    for (const char16_t *name : BookNames)
        config->setValue(ConfigKeys::LibraryGroup, QString::fromUtf16(name), bookPath);
    defaultBlockSize = BookBrowserTestAccess::defaultBlockSize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // Byte 0: read block size, widest byte search or not, parts or not, book name; byte 1: a
    // preview size.
    static const qint64 blockSizes[] = {16, 17, 64, 4096, 65536, 0};
    const qint64 blockSize = blockSizes[(data[0] & 7) % 6];
    BookBrowserTestAccess::setScan(blockSize ? blockSize : defaultBlockSize, (data[0] & 8) != 0,
                                   (data[0] & 16) != 0);
    const int previewSize = data[1];
    QByteArray bytes(reinterpret_cast<const char *>(data + 2), int(size - 2));
    QString name;
    if ((data[0] >> 5) == NameFromInput) {
        // The name, then a line end, then the book.
        const int end = bytes.left(MaxNameBytes).indexOf('\n');
        name = QString::fromUtf8(bytes.left(qMax(end, 0)));
        bytes.remove(0, end + 1);
        if (name.isEmpty())
            name = QString::fromUtf16(BookNames[0]);
        static QString registered;
        ReaderConfig *config = ReaderConfig::Instance();
        if (name != registered) {
            config->setValue(ConfigKeys::LibraryGroup, name, bookPath);
            registered = name;
        }
        // A name the settings layer cannot keep as a key (one made only of '/') has no book.
        if (config->value(ConfigKeys::LibraryGroup, name).toString() != bookPath)
            name = QString::fromUtf16(BookNames[0]);
    } else {
        name = QString::fromUtf16(BookNames[data[0] >> 5]);
    }
    {
        QFile file(bookPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            std::abort();
    }

    StoredBook book(name);
    QTextCodec *codec = book.textCodec;
    FUZZ_CHECK(codec);
    FUZZ_CHECK(codec == GetCorrectTextCodec(bookPath, 100));
    FUZZ_CHECK(book.currentPage == 0);

    const QList<qint64> &positions = book.pagePositions;
    const int pages = book.pageTitles.size();
    FUZZ_CHECK(pages >= 1 && positions.size() == pages);
    FUZZ_CHECK(positions.at(0) == 0);

    // Every page after the first starts a line, later than the one before it (the first
    // heading may share byte 0 with the first page).
    QTextCodec::ConverterState noHeader(QTextCodec::IgnoreHeader);
    const QByteArray lineEnd = codec->fromUnicode(QStringLiteral("\n").constData(), 1, &noHeader);
    FUZZ_CHECK(!lineEnd.isEmpty());
    // UTF-16 lines end at an aligned U+000A, where the byte-wise line reading below would cut
    // at any 0x0A byte: for UTF-16 only the engine's own rules are checked.
    const bool utf16 = codec->name().startsWith("UTF-16");
    for (int i = 1; i < pages; ++i) {
        const qint64 at = positions.at(i);
        FUZZ_CHECK(!utf16 || at % 2 == 0);
        FUZZ_CHECK(at >= 0 && at < bytes.size());
        FUZZ_CHECK(i == 1 ? at >= positions.at(0) : at > positions.at(i - 1));
        FUZZ_CHECK(at == 0 || (at >= lineEnd.size() &&
                               bytes.mid(int(at - lineEnd.size()), lineEnd.size()) == lineEnd));
        FUZZ_CHECK(book.headingRule == HeadingRule::Labels || is_toc_item(book.pageTitles.at(i)));
    }

    // The same table as reading the file line by line in text mode.
    if (!utf16) {
        const PageTable reference = literalPaging(bookPath, codec, name, book.headingRule);
        FUZZ_CHECK(reference.positions == positions);
        FUZZ_CHECK(reference.titles.mid(1) == book.pageTitles.mid(1));
    }

    for (int i = 0; i < pages && i < MaxCheckedPages; ++i) {
        FUZZ_CHECK(book.pageTitle(i) == book.pageTitles.at(i));
        FUZZ_CHECK(book.pageContent(i) == expectedContent(bytes, positions, i, codec));
        const int at = int(positions.at(i));
        FUZZ_CHECK(book.pagePreview(i, previewSize) ==
                   codec->toUnicode(bytes.mid(at, previewSize)));
        FUZZ_CHECK(book.pagePreview(i, 800) == codec->toUnicode(bytes.mid(at, 800)));
    }
    FUZZ_CHECK(book.pageTitle(-1).isEmpty() && book.pageTitle(pages).isEmpty());
    FUZZ_CHECK(book.pageContent(-1).isEmpty() && book.pageContent(pages).isEmpty());
    FUZZ_CHECK(book.pagePreview(-1, 800).isEmpty() && book.pagePreview(pages, 800).isEmpty());
    FUZZ_CHECK(book.currentPage == 0);
    return 0;
}
