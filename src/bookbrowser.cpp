// SPDX-License-Identifier: GPL-3.0-or-later
#include "bookbrowser.h"

#include <QDebug>
#include <QFile>
#include <QObject>
#include <QTextCodec>

#include "readerconfig.h"
#include "utils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QB_AVX2_SCAN 1
#endif

qint64 BookBrowser::_pagingBlockSize = 256 * 1024;
bool BookBrowser::_pagingWideScan = true;

namespace
{

// QIODevice reads a file in chunks of this size. In text mode, QFile::readLine hands the
// bytes left in its chunk over with every '\r' kept, and drops every '\r' it reads past the
// chunk's end; it also returns at most this many bytes per inner call. Paging reproduces
// both so that a title holding a '\r' comes out as the line-by-line reading gives it.
constexpr qint64 TextModeChunk = 16384;

// The chapter test turns down anything longer than this, counted after trimming and after
// the book name is cut.
constexpr int MaxHeadingLength = 50;

// The largest page index the program keeps: pages are shown numbered from 1, and the number
// of this one is the largest int. No book has that many pages; a stored position above it
// comes from a damaged or edited settings file.
constexpr int LastShowablePage = std::numeric_limits<int>::max() - 1;

// A decoded character takes at most four bytes, and the decoders drop at most a few bytes
// (a byte-order mark in front, a cut character at the end) without giving a character.
constexpr int MaxBytesPerCharacter = 4;
constexpr int DroppedBytesSlack = 8;

// A line is decoded as a whole only below this size (a line of that size that could still
// be a heading would be white space almost throughout).
constexpr qint64 MaxWholeLine = 256 * 1024 * 1024;

using ByteSet = std::array<bool, 256>;

// Every byte that can be part of a white-space character in the encoding. Any other byte
// belongs to a character that survives trimming, so a line with many of them is too long
// to be a heading, whatever its white space.
ByteSet spaceBytes(const QByteArray &codecName)
{
    ByteSet set{};
    for (const uchar b : {0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x20})
        set[b] = true;
    if (codecName == "UTF-8") {
        // U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000
        for (const uchar b : {0xc2, 0x85, 0xa0, 0xe1, 0x9a, 0xe2, 0xa8, 0xa9, 0xaf, 0x9f, 0xe3})
            set[b] = true;
        for (int b = 0x80; b <= 0x8a; ++b)
            set[b] = true;
    } else if (codecName == "GBK") {
        set[0xa1] = true; // A1 A1 is U+3000
    } else {
        set.fill(true); // unknown encoding: no byte is known to be printable
    }
    return set;
}

#ifdef QB_AVX2_SCAN
// The same search as findCandidate below, 32 bytes a step, on processors that have AVX2.
// Returns the candidate, or null with `p` moved to where fewer than 34 bytes are left.
__attribute__((target("avx2"))) const char *findCandidateAvx2(const char *&p, const char *end,
                                                              const QByteArray &mark)
{
    const bool threeBytes = mark.size() > 2;
    const __m256i m0 = _mm256_set1_epi8(mark.at(0));
    const __m256i m1 = _mm256_set1_epi8(mark.at(1));
    const __m256i m2 = _mm256_set1_epi8(threeBytes ? mark.at(2) : '\0');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const char *q = p;
    while (end - q >= 34) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(q));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(q + 1));
        __m256i hits = _mm256_and_si256(_mm256_cmpeq_epi8(a, m0), _mm256_cmpeq_epi8(b, m1));
        if (threeBytes) {
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(q + 2));
            hits = _mm256_and_si256(hits, _mm256_cmpeq_epi8(c, m2));
        }
        const __m256i loneCr =
            _mm256_andnot_si256(_mm256_cmpeq_epi8(b, lf), _mm256_cmpeq_epi8(a, cr));
        const unsigned mask = unsigned(_mm256_movemask_epi8(_mm256_or_si256(hits, loneCr)));
        if (mask) {
            p = q;
            return q + __builtin_ctz(mask);
        }
        q += 32;
    }
    p = q;
    return nullptr;
}

bool haveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

// The first place in [p, end) where the heading mark starts, or where a '\r' is followed by
// anything but '\n' (text mode may drop that '\r' and so join the bytes around it). Only
// marks lying wholly inside the range are found.
const char *findCandidate(const char *p, const char *end, const QByteArray &mark, bool wide)
{
    const int markLength = mark.size();
#ifdef QB_AVX2_SCAN
    if (wide && haveAvx2()) {
        if (const char *hit = findCandidateAvx2(p, end, mark))
            return hit;
    }
#else
    Q_UNUSED(wide);
#endif
#ifdef __SSE2__
    const __m128i m0 = _mm_set1_epi8(mark.at(0));
    const __m128i m1 = _mm_set1_epi8(mark.at(1));
    const __m128i m2 = _mm_set1_epi8(markLength > 2 ? mark.at(2) : '\0');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 18) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
        __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(a, m0), _mm_cmpeq_epi8(b, m1));
        if (markLength > 2) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 2));
            hits = _mm_and_si128(hits, _mm_cmpeq_epi8(c, m2));
        }
        const __m128i loneCr = _mm_andnot_si128(_mm_cmpeq_epi8(b, lf), _mm_cmpeq_epi8(a, cr));
        const int mask = _mm_movemask_epi8(_mm_or_si128(hits, loneCr));
        if (mask)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        if (*p == '\r' && end - p > 1 && p[1] != '\n')
            return p;
        if (end - p >= markLength && std::memcmp(p, mark.constData(), size_t(markLength)) == 0)
            return p;
    }
    return end;
}

// The white-space characters that QString::trimmed removes, as UTF-8 bytes: tab to carriage
// return, space, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and
// U+3000. Returns the length of the one starting at p, or 0.
int utf8SpaceLength(const uchar *p, const uchar *end)
{
    const qint64 left = end - p;
    const uchar b = p[0];
    if (b == 0x20 || (b >= 0x09 && b <= 0x0d))
        return 1;
    if (b == 0xc2)
        return left >= 2 && (p[1] == 0x85 || p[1] == 0xa0) ? 2 : 0;
    if (left < 3)
        return 0;
    if (b == 0xe3)
        return p[1] == 0x80 && p[2] == 0x80 ? 3 : 0;
    if (b == 0xe1)
        return p[1] == 0x9a && p[2] == 0x80 ? 3 : 0;
    if (b != 0xe2)
        return 0;
    if (p[1] == 0x80) {
        const uchar c = p[2];
        return (c >= 0x80 && c <= 0x8a) || c == 0xa8 || c == 0xa9 || c == 0xaf ? 3 : 0;
    }
    return p[1] == 0x81 && p[2] == 0x9f ? 3 : 0;
}

// The same for GBK: the ASCII ones and A1 A1 (U+3000). Every other character the GBK decoder
// gives from a byte sequence that starts on a character's first byte is not white space.
int gbkSpaceLength(const uchar *p, const uchar *end)
{
    const uchar b = p[0];
    if (b == 0x20 || (b >= 0x09 && b <= 0x0d))
        return 1;
    return b == 0xa1 && end - p >= 2 && p[1] == 0xa1 ? 2 : 0;
}

// Whether trimming would leave nothing, without copying a page that may be megabytes long:
// a page with text stops the scan at its first visible character.
bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

class HeadingScanner
{
public:
    HeadingScanner(QFile &file, QTextCodec *codec, const QString &bookName, QList<QString> &titles,
                   QList<qint64> &positions, bool wideScan)
        : m_file(file), m_codec(codec), m_bookName(bookName), m_titles(titles),
          m_positions(positions), m_spaceBytes(spaceBytes(codec->name())),
          m_nonSpaceLimit(MaxBytesPerCharacter * (qint64(bookName.size()) + MaxHeadingLength) +
                          DroppedBytesSlack),
          m_wideScan(wideScan)
    {
        const QByteArray name = codec->name();
        m_utf8 = name == "UTF-8";
        m_gbk = name == "GBK";
        if (m_utf8 || m_gbk)
            m_mark = codec->fromUnicode(QStringLiteral("第"));
        // Any other encoding: every line is a candidate.
        m_everyLine = m_mark.size() < 2 || m_mark.size() > 3;
        if (!m_everyLine)
            m_nameLeadKnown = findNameLead();
    }

    void run(qint64 blockSize);

private:
    const char *nextCandidate(const char *p, const char *end) const
    {
        if (m_everyLine)
            return p < end ? p : end;
        return findCandidate(p, end, m_mark, m_wideScan);
    }
    bool findNameLead();
    bool mayBeHeading(const char *raw, qint64 length) const;
    QString decode(const char *bytes, int size);
    bool readMore(char *to, qint64 count, qint64 *got);
    void considerLine(qint64 start, const char *raw, qint64 length);
    qint64 skipLongLine(QByteArray &buffer, qint64 &have, qint64 bufferStart, bool &eof);

    QFile &m_file;
    QTextCodec *m_codec;
    const QString &m_bookName;
    QList<QString> &m_titles;
    QList<qint64> &m_positions;
    const ByteSet m_spaceBytes;
    const qint64 m_nonSpaceLimit;
    QByteArray m_mark;
    bool m_everyLine = false;
    const bool m_wideScan;
    bool m_utf8 = false;
    bool m_gbk = false;
    // The encoded first character of the book name, when only those bytes decode to it.
    QByteArray m_nameLead;
    bool m_nameLeadKnown = false;
    // GBK goes through ICU, which opens a converter for every call without a state.
    QTextCodec::ConverterState m_gbkState;
    qint64 m_readPosition = 0;
};

bool HeadingScanner::findNameLead()
{
    if (m_bookName.isEmpty())
        return true; // every line "begins with" it, and cutting it changes nothing
    const int leadLength = m_bookName.size() >= 2 && m_bookName.at(0).isHighSurrogate() ? 2 : 1;
    const QString lead = m_bookName.left(leadLength);
    if (lead == QString(QChar::ReplacementCharacter))
        return false; // any invalid sequence decodes to it
    m_nameLead = m_codec->fromUnicode(lead);
    // A character the encoding lacks comes out as a substitute, and a byte-order mark is
    // dropped: either way its bytes would not stand for it.
    return !m_nameLead.isEmpty() && m_codec->toUnicode(m_nameLead) == lead;
}

// Whether the line, decoded and trimmed, can begin with 第 or with the book name, judged from
// its bytes: its first character after a byte-order mark (UTF-8 drops one at the start of a
// decoding) and white space must be 第 or the name's first character. In both encodings a
// character that starts where the line does or after a whole character decodes from those
// bytes alone, and only these bytes decode to 第, to white space and to the name's first
// character. 第 in running text so never reaches a decoder. Not for lines holding a '\r'
// anywhere but just before their line end.
bool HeadingScanner::mayBeHeading(const char *raw, qint64 length) const
{
    if (m_everyLine)
        return true;
    const uchar *p = reinterpret_cast<const uchar *>(raw);
    const uchar *const end = p + length;
    if (m_utf8) {
        if (length >= 3 && p[0] == 0xef && p[1] == 0xbb && p[2] == 0xbf)
            p += 3;
        while (p < end) {
            const int n = utf8SpaceLength(p, end);
            if (n == 0)
                break;
            p += n;
        }
    } else {
        while (p < end) {
            const int n = gbkSpaceLength(p, end);
            if (n == 0)
                break;
            p += n;
        }
    }
    const auto startsWith = [p, end](const QByteArray &bytes) {
        return end - p >= bytes.size() &&
               std::memcmp(p, bytes.constData(), size_t(bytes.size())) == 0;
    };
    if (startsWith(m_mark))
        return true;
    if (!m_nameLeadKnown)
        return true;
    return !m_nameLead.isEmpty() && startsWith(m_nameLead);
}

QString HeadingScanner::decode(const char *bytes, int size)
{
    // After a '\n' nothing of a cut character is left pending in the converter, so it can
    // serve the next line as a fresh one would. A last line without one gets its own.
    if (m_gbk && size > 0 && bytes[size - 1] == '\n')
        return m_codec->toUnicode(bytes, size, &m_gbkState);
    return m_codec->toUnicode(bytes, size);
}

bool HeadingScanner::readMore(char *to, qint64 count, qint64 *got)
{
    if (m_file.pos() != m_readPosition && !m_file.seek(m_readPosition))
        return false;
    const qint64 n = m_file.read(to, count);
    if (n <= 0)
        return false;
    m_readPosition += n;
    *got = n;
    return true;
}

// The bytes QFile::readLine gives in text mode for the line at `start`, from its raw bytes.
QByteArray textModeLine(qint64 start, const char *raw, qint64 length)
{
    QByteArray out;
    out.reserve(int(length));
    qint64 p = 0;
    while (p < length) {
        qint64 taken = 0;
        if ((start + p) % TextModeChunk != 0) {
            // Still inside the chunk read last: handed over as it is.
            const qint64 chunkEnd =
                qMin(length, (start + p) / TextModeChunk * TextModeChunk + TextModeChunk - start);
            out.append(raw + p, int(chunkEnd - p));
            taken = chunkEnd - p;
            p = chunkEnd;
            if (p == length)
                break;
        }
        while (p < length && taken < TextModeChunk) {
            const char c = raw[p++];
            if (c == '\r')
                continue;
            out.append(c);
            ++taken;
        }
    }
    return out;
}

void HeadingScanner::considerLine(qint64 start, const char *raw, qint64 length)
{
    if (length > MaxWholeLine)
        return;
    // A '\r' just before the line end only adds white space at the end, whichever way text
    // mode treats it; any other may join or split characters, and such lines are decoded.
    const bool crlf = length >= 2 && raw[length - 1] == '\n' && raw[length - 2] == '\r';
    const bool innerCr = std::memchr(raw, '\r', size_t(crlf ? length - 2 : length)) != nullptr;
    if (!innerCr && !mayBeHeading(raw, length))
        return;
    const bool hasCr = crlf || innerCr;
    if (length > m_nonSpaceLimit) {
        qint64 printable = 0;
        for (qint64 i = 0; i < length; ++i) {
            if (!m_spaceBytes[uchar(raw[i])] && ++printable > m_nonSpaceLimit)
                return;
        }
    }
    QString line;
    if (hasCr) {
        const QByteArray bytes = textModeLine(start, raw, length);
        line = decode(bytes.constData(), bytes.size());
    } else {
        line = decode(raw, int(length));
    }
    line = line.trimmed();
    if (line.startsWith(m_bookName))
        line = line.mid(m_bookName.size()).trimmed();
    if (is_toc_item(line)) {
        m_titles.append(line);
        m_positions.append(start);
    }
}

// Called with a line that fills the whole buffer without a line end. Reads on to its end,
// deciding on the way whether it can be a heading; only then is it read again as a whole.
// Leaves in the buffer what follows the line and returns the file position of buffer[0].
qint64 HeadingScanner::skipLongLine(QByteArray &buffer, qint64 &have, qint64 bufferStart, bool &eof)
{
    const qint64 lineStart = bufferStart;
    const qint64 keep = 2; // the mark's tail, or the byte after a '\r', may come with the next read
    bool candidate = false;
    qint64 printable = 0;
    qint64 counted = 0; // bytes of the buffer already counted
    char *data = buffer.data();
    for (;;) {
        const char *nl = static_cast<const char *>(std::memchr(data, '\n', size_t(have)));
        const qint64 lineBytes = nl ? nl - data + 1 : have;
        const qint64 scanEnd = (nl || eof) ? lineBytes : have;
        if (!candidate)
            candidate = nextCandidate(data, data + scanEnd) != data + scanEnd;
        for (qint64 i = counted; i < lineBytes && printable <= m_nonSpaceLimit; ++i)
            printable += m_spaceBytes[uchar(data[i])] ? 0 : 1;
        if (nl || eof) {
            const qint64 lineEnd = bufferStart + lineBytes;
            if (candidate && printable <= m_nonSpaceLimit && lineEnd - lineStart <= MaxWholeLine) {
                // Mostly white space: worth reading whole.
                if (m_file.seek(lineStart)) {
                    const QByteArray line = m_file.read(lineEnd - lineStart);
                    considerLine(lineStart, line.constData(), line.size());
                }
                m_file.seek(m_readPosition);
            }
            have -= lineBytes;
            std::memmove(data, data + lineBytes, size_t(have));
            return lineEnd;
        }
        const qint64 kept = qMin(keep, have);
        std::memmove(data, data + have - kept, size_t(kept));
        bufferStart += have - kept;
        have = kept;
        counted = kept;
        qint64 got = 0;
        if (readMore(data + have, buffer.size() - have, &got))
            have += got;
        else
            eof = true;
    }
}

void HeadingScanner::run(qint64 blockSize)
{
    blockSize = qMax<qint64>(blockSize, 16);
    QByteArray buffer(int(2 * blockSize), Qt::Uninitialized);
    char *data = buffer.data();
    qint64 have = 0;
    qint64 bufferStart = 0;
    bool eof = false;
    m_readPosition = m_file.pos();
    for (;;) {
        while (!eof && have <= blockSize) {
            qint64 got = 0;
            if (readMore(data + have, blockSize, &got))
                have += got;
            else
                eof = true;
        }
        qint64 regionEnd = have;
        if (!eof) {
            const void *nl = memrchr(data, '\n', size_t(have));
            if (!nl) {
                bufferStart = skipLongLine(buffer, have, bufferStart, eof);
                if (eof && have == 0)
                    break;
                continue;
            }
            regionEnd = static_cast<const char *>(nl) - data + 1;
        }
        // Whole lines from here on: a mark or a '\r' found belongs to the line around it.
        const char *p = data;
        const char *end = data + regionEnd;
        for (;;) {
            const char *hit = nextCandidate(p, end);
            if (hit == end)
                break;
            const void *before = memrchr(p, '\n', size_t(hit - p));
            const char *lineStart = before ? static_cast<const char *>(before) + 1 : p;
            const void *after = std::memchr(hit, '\n', size_t(end - hit));
            const char *lineEnd = after ? static_cast<const char *>(after) + 1 : end;
            considerLine(bufferStart + (lineStart - data), lineStart, lineEnd - lineStart);
            p = lineEnd;
        }
        have -= regionEnd;
        std::memmove(data, data + regionEnd, size_t(have));
        bufferStart += regionEnd;
        if (eof && have == 0)
            break;
    }
}

} // namespace

BookBrowser::BookBrowser(const QString &name) : bookName(name)
{
    ReaderConfig *config = ReaderConfig::Instance();
    if (bookName.isEmpty())
        bookName = config->currentBook();
    if (bookName.isEmpty())
        return; // no book at all: nothing to look up under an empty key
    const QString fileName = config->value(ConfigKeys::LibraryGroup, bookName).toString();
    // Loaded as stored, also past the last page (the file may have shrunk), but never above
    // LastShowablePage; only the value in memory is limited, the stored one stays until a
    // move is accepted.
    currentPage = qMin(config->bookPosition(bookName), LastShowablePage);
    _bookPaging(fileName);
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

void BookBrowser::_bookPaging(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    bookFile = new QFile(fileName);
    if (!bookFile->exists()) {
        _logMissingFile();
        return;
    }
    textCodec = GetCorrectTextCodec(bookFile->fileName(), 100);
    if (!textCodec)
        return;
    // The file stays open for the page reads; the scan reads it in large blocks and finds
    // the same lines a text-mode line-by-line reading would.
    if (!bookFile->open(QIODevice::ReadOnly))
        return;
    pageTitles.append(QObject::tr("First Page"));
    pagePositions.append(0);
    _scanHeadings(*bookFile, textCodec, bookName, pageTitles, pagePositions);
    bookFile->seek(0);
}

void BookBrowser::_scanHeadings(QFile &file, QTextCodec *codec, const QString &bookName,
                                QList<QString> &titles, QList<qint64> &positions)
{
    if (!codec || !file.isOpen() || !file.seek(0))
        return;
    HeadingScanner(file, codec, bookName, titles, positions, _pagingWideScan).run(_pagingBlockSize);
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

void BookBrowser::_storePosition() const
{
    // Not stored for a book whose name is also a reading setting (see ReaderConfig).
    ReaderConfig::Instance()->setBookPosition(bookName, currentPage);
}

bool BookBrowser::moveNext()
{
    // A stored position at or past the last page (the file shrank) has nowhere to go on to.
    // Compared without forming currentPage + 1, which has no value for the largest int.
    if (!bookFile || pageTitles.isEmpty() || currentPage >= pageTitles.size() - 1)
        return false;
    ++currentPage;
    _storePosition();
    return true;
}

bool BookBrowser::movePrevious()
{
    if (!bookFile || pageTitles.isEmpty() || currentPage <= 0)
        return false;
    --currentPage;
    _storePosition();
    return true;
}

bool BookBrowser::moveToPage(int index)
{
    if (!bookFile || index < 0 || index >= pageTitles.size())
        return false;
    currentPage = index;
    _storePosition();
    return true;
}

bool BookBrowser::moveToRatio(float ratio)
{
    // Written so that NaN is refused too.
    if (!bookFile || !(ratio >= 0.0f && ratio <= 1.0f))
        return false;
    if (pageTitles.isEmpty())
        return false;
    currentPage = int(ratio * float(pageTitles.size() - 1));
    _storePosition();
    return true;
}
