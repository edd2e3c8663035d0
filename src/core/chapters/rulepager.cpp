// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chapters/rulepager.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTextCodec>

#include "core/chapters/bytesearch.h"
#include "core/chapters/chapterrule.h"
#include "core/chapters/chapterrulematcher.h"
#include "core/chapters/encodedforms.h"
#include "core/chapters/headingscanner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace
{

// A large book is cut into this many parts for each thread, so that a thread held up by other
// work on the machine leaves parts to the others.
constexpr int PartsPerThread = 8;
// What a part reads first to find where its first line starts.
constexpr qint64 ProbeBytes = 4096;

// The lines ended in [p, end).
qint64 countLineEnds(const char *p, const char *end)
{
    qint64 count = 0;
#ifdef __SSE2__
    // Each match gives 0xff, which is -1, so subtracting it adds one to that byte's own counter.
    // The counters hold at most 255, hence 255 rounds of 16 bytes (4080 bytes) before they are
    // emptied; one more round could wrap a counter to 0.
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 16 * 255) {
        __m128i sums = _mm_setzero_si128();
        for (int i = 0; i < 255; ++i, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(v, lf));
        }
        // The sixteen counters are added up as two sums of eight, one in each half of the
        // register. Each sum is at most 8 * 255 = 2040, so taking its low 32 bits loses nothing.
        const __m128i total = _mm_sad_epu8(sums, _mm_setzero_si128());
        count += _mm_cvtsi128_si32(total) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(total, total));
    }
#endif
    // The rest, under 4080 bytes, or the whole range where SSE2 is not there.
    for (; p < end; ++p)
        count += *p == '\n';
    return count;
}

// Fills %1 with the rule's name and leaves %2, if the text has one, for the caller's own arg().
// The text has to be marked with QT_TRANSLATE_NOOP where it is written, since translate() here
// sees only a variable.
QString stopText(const char *text, const ChapterRule &rule)
{
    return QCoreApplication::translate("RulePager", text).arg(rule.displayName());
}

} // namespace

// What the scan knows of the book's encoding and the rule, shared by every part.
struct ScanPlan {
    const ChapterRuleMatcher *matcher = nullptr;
    QTextCodec *codec = nullptr;
    QString bookName;
    EncodedForms::Layout layout = EncodedForms::Layout::Utf8;
    bool doubleByte = false;
    // Candidate lines: by their first character (built-ins), by what they hold (expressions),
    // or all of them.
    bool byLead = false;
    // Wins over the needles, and is the fallback when neither lead characters nor needles can
    // narrow the lines down.
    bool everyLine = false;
    EncodedForms leads;
    std::vector<QByteArray> needles;
    // What ends a search for nothing: no line can hold any needle.
    bool nothing = false;
    EncodedForms spaces; // white space beyond ASCII, as written in this encoding
    // The matcher's limit plus the length of the book's name, because the name is cut from a line
    // only after decoding.
    int lengthLimit = 0; // characters other than white space a candidate line may have
    bool wideScan = true;
};

namespace
{

// Scans one stretch of the file and keeps its own results, so threads share only the plan, the
// descriptor and the stop flag. Its session, converter state and buffer belong to it alone, so one
// object must not be used by two threads at once. The results are read after the threads have been
// joined.
class PartScan
{
public:
    PartScan(const ScanPlan &plan, int fd, QFile &file, std::atomic<bool> &stop,
             const std::atomic<bool> *cancel)
        : m_plan(plan), m_fd(fd), m_file(file), m_stop(stop), m_cancel(cancel),
          m_session(plan.matcher->newSession())
    {
    }

    void scanPart(qint64 from, qint64 limit, qint64 blockSize);
    void scanLines(qint64 from, qint64 limit, qint64 blockSize);
    void scanUtf16(qint64 limit, qint64 blockSize);

    // Parallel to `positions`: entry i of one belongs to entry i of the other, both in file order.
    QList<QString> titles;
    QList<qint64> positions;
    qint64 lines = 0;
    qint64 tried = 0;
    // Set only in the part whose own line made the matcher stop. Parts that end because m_stop was
    // set elsewhere leave it false, which lets run() name the right line.
    bool stoppedHere = false;
    bool crowded = false;
    bool readFailed = false;
    qint64 stoppedAt = -1;

private:
    qint64 readAt(qint64 position, char *to, qint64 count);
    void region(const char *data, qint64 size, qint64 start);
    void considerLine(const char *line, const char *lineEnd, qint64 position);
    void considerText(const QString &decoded, qint64 position);
    const uchar *skipSpace(const uchar *p, const uchar *end) const;
    bool tooLong(const uchar *p, const uchar *end) const;
    const char *nextNeedle(size_t which, const char *from, const char *end) const;
    bool shouldStop() const
    {
        return m_stop.load(std::memory_order_relaxed) ||
               (m_cancel && m_cancel->load(std::memory_order_relaxed));
    }
    void checkCrowded();

    const ScanPlan &m_plan;
    const int m_fd;
    // Read only when there is no descriptor. It has a single file position, so run() then makes do
    // with one part.
    QFile &m_file;
    std::atomic<bool> &m_stop;
    const std::atomic<bool> *m_cancel;
    ChapterRuleMatcher::SessionPointer m_session;
    // Carried from line to line by considerLine(), which is sound only while each conversion ends
    // on a line end.
    QTextCodec::ConverterState m_state;
    // Holds the lines being looked at; considerLine() also uses its bounds to tell whether the
    // byte after a line may be read.
    QByteArray m_buffer;
};

qint64 PartScan::readAt(qint64 position, char *to, qint64 count)
{
    if (m_fd >= 0) {
        ssize_t n;
        do {
            // pread() takes the position as an argument and leaves the descriptor's own offset
            // alone, so several parts can read through one descriptor without a lock. A call cut
            // short by a signal is made again.
            n = ::pread(m_fd, to, size_t(count), off_t(position));
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            readFailed = true;
        return n;
    }
    if (m_file.pos() != position && !m_file.seek(position)) {
        readFailed = true;
        return -1;
    }
    const qint64 n = m_file.read(to, count);
    if (n < 0)
        readFailed = true;
    return n;
}

const uchar *PartScan::skipSpace(const uchar *p, const uchar *end) const
{
    return EncodedForms::skipSpace(p, end, m_plan.spaces);
}

// Whether the text from p (its first character not white space) holds more characters other
// than white space than a heading of this rule can: a count that never exceeds what the line
// decodes to, so no heading is turned down.
bool PartScan::tooLong(const uchar *p, const uchar *end) const
{
    const int limit = m_plan.lengthLimit;
    // A character takes at least one byte, so a text of no more than `limit` bytes cannot hold
    // more than `limit` characters.
    if (end - p <= limit)
        return false;
    int count = 0;
    if (m_plan.layout == EncodedForms::Layout::Utf8) {
        while (p < end) {
            const uchar b = *p;
            if (b == ' ' || (b >= '\t' && b <= '\r')) {
                ++p;
                continue;
            }
            if (b >= 0x80) {
                const int space = m_plan.spaces.at(p, end);
                if (space > 0) {
                    p += space;
                    continue;
                }
            }
            // Continuation bytes (10xxxxxx) are not counted, so E7 AB A0 counts once, for E7. A
            // four-byte character also counts once though it decodes to two UTF-16 units: the
            // count may fall short but does not run over.
            if ((b & 0xc0) != 0x80 && ++count > limit)
                return true;
            ++p;
        }
        return false;
    }
    if (!m_plan.doubleByte)
        return false; // an encoding this count does not know: decoded and measured
    while (p < end) {
        const uchar b = *p;
        if (b < 0x80) {
            if (!(b == ' ' || (b >= '\t' && b <= '\r')) && ++count > limit)
                return true;
            ++p;
            continue;
        }
        const int space = m_plan.spaces.at(p, end);
        if (space > 0) {
            p += space;
            continue;
        }
        if (++count > limit)
            return true;
        // A digit as second byte marks a four-byte character, as in GB18030; otherwise the
        // character takes two bytes. Stepping by whole characters keeps a second byte below 0x80
        // from being counted as a character of its own.
        p += (end - p >= 4 && p[1] >= '0' && p[1] <= '9') ? 4 : 2;
    }
    return false;
}

void PartScan::considerLine(const char *line, const char *lineEnd, qint64 position)
{
    const uchar *p = reinterpret_cast<const uchar *>(line);
    const uchar *end = reinterpret_cast<const uchar *>(lineEnd);
    // The limit is on raw bytes, line end excluded, and comes before any decoding.
    if (end - p > RulePager::MaxLineBytes)
        return;
    // A byte-order mark in front, which the decoder drops (one, not two).
    const bool mark = m_plan.layout == EncodedForms::Layout::Utf8 && end - p >= 3 && p[0] == 0xef &&
                      p[1] == 0xbb && p[2] == 0xbf;
    // White space is skipped only for the tests below; the decoding starts at `p`, so the matcher
    // gets the line with its indentation.
    const uchar *text = skipSpace(mark ? p + 3 : p, end);
    if (text == end || tooLong(text, end))
        return;
    ++tried;
    QString decoded;
    if (m_plan.layout == EncodedForms::Layout::Utf8) {
        // The bounds are checked before *end is read: the last line of a file may have no '\n',
        // and `end` may then lie just past the buffer.
        decoded = QString::fromUtf8(reinterpret_cast<const char *>(p), int(end - p));
    } else if (end < reinterpret_cast<const uchar *>(m_buffer.constData()) + m_buffer.size() &&
               *end == '\n') {
        // With its line end, after which nothing of a cut character is pending, so that one
        // converter serves every line (a fresh one per line costs more than the decoding).
        decoded =
            m_plan.codec->toUnicode(reinterpret_cast<const char *>(p), int(end - p) + 1, &m_state);
        // If the line ends in the first half of a two-byte character, the decoder may take the
        // '\n' for the second half. The line is then decoded again without its line end and
        // without the shared state.
        if (decoded.endsWith(QLatin1Char('\n')))
            decoded.chop(1);
        else // the line ends in a cut character, which took the line end with it
            decoded = m_plan.codec->toUnicode(reinterpret_cast<const char *>(p), int(end - p));
    } else {
        decoded = m_plan.codec->toUnicode(reinterpret_cast<const char *>(p), int(end - p));
    }
    considerText(decoded, position);
}

// Views of the decoded line, so that only a heading's title is copied.
void PartScan::considerText(const QString &decoded, qint64 position)
{
    QStringView text(decoded);
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    QStringView title = text.trimmed();
    const QString &name = m_plan.bookName;
    // With the name "Book", the line "Book  Chapter 1" gives the title "Chapter 1". `text` keeps
    // the name, and the matcher is given both.
    if (!name.isEmpty() && title.startsWith(name))
        title = title.mid(name.size()).trimmed();
    // Measured after the name is cut, and in UTF-16 units. This is the exact test; tooLong() only
    // spares the decoding of lines that are sure to fail it.
    if (title.size() > m_plan.matcher->maxLineLength())
        return;
    switch (m_plan.matcher->test(m_session.get(), text, title)) {
    case ChapterRuleMatcher::Verdict::Heading:
        titles.append(title.toString());
        positions.append(position);
        break;
    case ChapterRuleMatcher::Verdict::NotHeading:
        break;
    case ChapterRuleMatcher::Verdict::Stopped:
        // region() may go on to further lines after a stop, so only the first stopped line is kept
        // for the message.
        if (!stoppedHere) {
            stoppedHere = true;
            stoppedAt = position;
        }
        m_stop.store(true);
        break;
    }
}

void PartScan::checkCrowded()
{
    // More than a third of the lines so far are headings: 100 titles in 299 lines meet this (300 >
    // 299), in 300 lines they do not. The minimum number of titles keeps a short run of headings
    // at the start of a part from ending the scan.
    if (titles.size() >= RulePager::CrowdedHeadings && qint64(titles.size()) * 3 > lines) {
        crowded = true;
        m_stop.store(true);
    }
}

// The first place at or after `from` where the whole needle stands, or `end` when there is none.
// The search looks for the first three bytes at most, and the rest is compared here.
const char *PartScan::nextNeedle(size_t which, const char *from, const char *end) const
{
    const QByteArray &needle = m_plan.needles[which];
    const qint64 n = needle.size();
    if (n == 1) {
        const void *hit = std::memchr(from, needle.at(0), size_t(end - from));
        return hit ? static_cast<const char *>(hit) : end;
    }
    const QByteArray window = needle.left(3);
    while (from < end) {
        const char *hit = ByteSearch::findCandidate(from, end, window, m_plan.wideScan);
        if (hit == end)
            return end;
        // The search also stops at a '\r' that no '\n' follows: passed over here.
        if (end - hit >= n && std::memcmp(hit, needle.constData(), size_t(n)) == 0)
            return hit;
        // One byte on, not a needle's length, since the true match may overlap the false one.
        from = hit + 1;
    }
    return end;
}

// Whole lines: [data, data + size) starts a line at file position `start` and ends after a
// '\n' (or at the end of the file).
void PartScan::region(const char *data, qint64 size, qint64 start)
{
    const char *const end = data + size;
    // Here each line is visited, as the test is on where a line begins. With needles, the search
    // below jumps from hit to hit and never looks at the lines between.
    if (m_plan.byLead || m_plan.everyLine) {
        const char *p = data;
        while (p < end) {
            const void *nl = std::memchr(p, '\n', size_t(end - p));
            const char *lineEnd = nl ? static_cast<const char *>(nl) : end;
            ++lines;
            bool candidate = m_plan.everyLine;
            if (!candidate) {
                const uchar *u = reinterpret_cast<const uchar *>(p);
                const uchar *e = reinterpret_cast<const uchar *>(lineEnd);
                // A mark is not white space, so it would hide the lead character behind it.
                if (m_plan.layout == EncodedForms::Layout::Utf8 && e - u >= 3 && u[0] == 0xef &&
                    u[1] == 0xbb && u[2] == 0xbf)
                    u += 3;
                candidate = m_plan.leads.at(skipSpace(u, e), e) > 0;
            }
            if (candidate)
                considerLine(p, lineEnd, start + (p - data));
            p = nl ? lineEnd + 1 : end;
        }
        return;
    }
    // Counted apart, because the needle search skips lines without seeing them, while the crowding
    // test needs the number of all lines.
    lines += countLineEnds(data, end);
    if (size > 0 && end[-1] != '\n')
        ++lines;
    if (m_plan.nothing)
        return;
    const size_t count = m_plan.needles.size();
    std::vector<const char *> next(count);
    // next[i] is the first hit of needle i at or after `p`, or `end`. A needle is searched again
    // only once `p` has passed its hit, so a rare needle is not looked for afresh after every
    // line.
    for (size_t i = 0; i < count; ++i)
        next[i] = nextNeedle(i, data, end);
    const char *p = data; // where the lines not yet considered start
    for (;;) {
        const char *hit = end;
        for (const char *h : next)
            hit = qMin(hit, h);
        if (hit == end)
            break;
        // From the hit out to the line around it. In "ab\\nxCy\\nz" with the needle "C", the hit
        // is at 4, the line runs from 3 to 6 and `p` moves to 7. Looking back no further than `p`
        // is enough, as `p` is itself a line start.
        const void *before = memrchr(p, '\n', size_t(hit - p));
        const char *lineStart = before ? static_cast<const char *>(before) + 1 : p;
        const void *after = std::memchr(hit, '\n', size_t(end - hit));
        const char *lineEnd = after ? static_cast<const char *>(after) : end;
        // A hit makes the line a candidate, no more: in a multi-byte encoding the bytes may
        // straddle two characters. The matcher decides on the decoded text.
        considerLine(lineStart, lineEnd, start + (lineStart - data));
        if (m_stop.load(std::memory_order_relaxed))
            return;
        // Past the whole line, so a line that holds several needles is considered once.
        p = after ? lineEnd + 1 : end;
        for (size_t i = 0; i < count; ++i) {
            if (next[i] < p)
                next[i] = nextNeedle(i, p, end);
        }
    }
}

// A part that starts inside the file: its first line is the first that starts at or after
// `from`; the line around `from` belongs to the part before.
void PartScan::scanPart(qint64 from, qint64 limit, qint64 blockSize)
{
    QByteArray probe(int(qMin(blockSize, ProbeBytes)), Qt::Uninitialized);
    // One byte early, to see whether a line starts exactly at `from`. With from = 100, a '\n' at
    // 99 gives 100, and a '\n' at 120 gives 121. `from` must be at least 1.
    qint64 position = from - 1;
    for (;;) {
        const qint64 got = readAt(position, probe.data(), probe.size());
        // No further line starts before the end of the file, or the read failed, which readAt()
        // has noted.
        if (got <= 0)
            return;
        const void *nl = std::memchr(probe.constData(), '\n', size_t(got));
        if (nl) {
            position += static_cast<const char *>(nl) - probe.constData() + 1;
            break;
        }
        position += got;
    }
    // Otherwise one line covers the whole part, and it belongs to an earlier part.
    if (position < limit)
        scanLines(position, limit, blockSize);
}

// The lines that start in [from, limit).
void PartScan::scanLines(qint64 from, qint64 limit, qint64 blockSize)
{
    // Larger than MaxLineBytes, so a full buffer without a '\n' proves that its line is too long
    // to be considered.
    const qint64 capacity = 2 * blockSize + RulePager::MaxLineBytes;
    m_buffer = QByteArray(int(capacity), Qt::Uninitialized);
    char *const buf = m_buffer.data();
    qint64 have = 0;
    qint64 bufferStart = from;
    qint64 readPosition = from;
    bool eof = false;
    const auto readMore = [&](qint64 wanted) {
        const qint64 n = readAt(readPosition, buf + have, qMin(wanted, capacity - have));
        // A failed read is treated as the end of the file to leave the loops; readAt() has set
        // readFailed, by which run() tells the two apart.
        if (n <= 0) {
            eof = true;
            return;
        }
        have += n;
        readPosition += n;
    };
    // At each turn buf[0] is the byte at bufferStart, which starts a line, and readPosition equals
    // bufferStart + have.
    while (!shouldStop() && bufferStart < limit) {
        while (!eof && have < blockSize)
            readMore(blockSize);
        // At the end of the file the region takes in a last line without '\n'. Before that it ends
        // after the last '\n', and the cut line behind it waits for the next turn.
        qint64 regionEnd = have;
        if (!eof) {
            const void *nl = memrchr(buf, '\n', size_t(have));
            if (!nl) {
                if (have < capacity) {
                    readMore(capacity - have);
                    continue;
                }
                // A line longer than any heading: read on to its end.
                ++lines;
                for (;;) {
                    have = 0;
                    readMore(capacity);
                    if (eof)
                        return;
                    const void *end = std::memchr(buf, '\n', size_t(have));
                    if (end) {
                        const qint64 used = static_cast<const char *>(end) - buf + 1;
                        std::memmove(buf, buf + used, size_t(have - used));
                        have -= used;
                        // With readPosition 1000 and have 300, the buffer began at 700. A line end
                        // that uses up 120 bytes leaves have = 180 and bufferStart = 820, the
                        // start of the next line.
                        bufferStart = readPosition - have;
                        break;
                    }
                }
                if (bufferStart >= limit)
                    return;
                continue;
            }
            regionEnd = static_cast<const char *>(nl) - buf + 1;
        }
        bool last = eof && regionEnd == have;
        if (bufferStart + regionEnd > limit) {
            // The lines from the first that starts at or after `limit` are the next part's.
            const qint64 from = qMax<qint64>(limit - bufferStart - 1, 0);
            const void *nl = std::memchr(buf + from, '\n', size_t(regionEnd - from));
            regionEnd = nl ? static_cast<const char *>(nl) - buf + 1 : regionEnd;
            last = true;
        }
        region(buf, regionEnd, bufferStart);
        checkCrowded();
        have -= regionEnd;
        // The ranges may overlap, hence memmove(). It brings the cut line to the front, where the
        // next turn expects a line start.
        std::memmove(buf, buf + regionEnd, size_t(have));
        bufferStart += regionEnd;
        if (last || (eof && have == 0))
            break;
    }
}

// UTF-16: read a block of code units at a time and looked at as text.
void PartScan::scanUtf16(qint64 limit, qint64 blockSize)
{
    const bool bigEndian = m_plan.layout == EncodedForms::Layout::Utf16BE;
    // Even, so that a full block holds whole code units, and large enough to leave room behind a
    // carried byte.
    blockSize = qMax<qint64>(blockSize, 16) & ~qint64(1);
    QByteArray block(int(blockSize), Qt::Uninitialized);
    QString line;
    bool lineTooLong = false;
    qint64 lineStart = 0;
    qint64 position = 0; // of the next unit
    const qint64 maxUnits = RulePager::MaxLineBytes / 2;
    const QString &leads = m_plan.matcher->leads();
    const QStringList &needles = m_plan.matcher->needles();
    // Ends the current line: counts it, tests it if it was not too long, and clears the state for
    // the next one. The caller sets lineStart afterwards, as the position of the old line is still
    // needed here.
    const auto finish = [&] {
        ++lines;
        if (!lineTooLong) {
            // Only at the very start of the file is U+FEFF taken for a byte-order mark.
            if (lineStart == 0 && line.startsWith(QChar(0xFEFF)))
                line.remove(0, 1);
            bool candidate = m_plan.everyLine;
            if (!candidate && m_plan.byLead) {
                const QString trimmed = line.trimmed();
                candidate = !trimmed.isEmpty() &&
                            (leads.contains(trimmed.at(0)) ||
                             (!m_plan.bookName.isEmpty() && trimmed.startsWith(m_plan.bookName)));
            } else if (!candidate) {
                for (const QString &n : needles)
                    candidate = candidate || line.contains(n);
            }
            if (candidate) {
                ++tried;
                considerText(line, lineStart);
            }
        }
        line.clear();
        lineTooLong = false;
    };
    int carry = 0;
    while (!shouldStop() && (limit < 0 || lineStart < limit)) {
        // After a read of 7 bytes at 0, three units are done, `position` is 6 and the odd byte
        // sits in block[0]. The next read then goes to file position 7 and lands behind it.
        const qint64 got = readAt(position + carry, block.data() + carry, blockSize - carry);
        if (got <= 0)
            break;
        const int have = carry + int(got);
        const int units = have / 2;
        const uchar *b = reinterpret_cast<const uchar *>(block.constData());
        for (int i = 0; i < units; ++i) {
            // Put together from bytes, so the result does not depend on the machine's byte order:
            // 7A E0 in big endian and E0 7A in little endian both give 0x7AE0.
            const ushort u = bigEndian ? ushort(b[2 * i] << 8 | b[2 * i + 1])
                                       : ushort(b[2 * i + 1] << 8 | b[2 * i]);
            if (u == 0x000a) {
                finish();
                lineStart = position + 2 * (i + 1);
                // Leaves the inner loop only; the condition of the outer one, which tests the same
                // lineStart, then ends the scan.
                if (limit >= 0 && lineStart >= limit)
                    break;
                continue;
            }
            if (lineTooLong)
                continue;
            if (line.size() >= maxUnits) {
                // The text is dropped at once and nothing more is stored up to the next '\n', so a
                // file without line ends does not fill the memory.
                lineTooLong = true;
                line.clear();
                continue;
            }
            line.append(QChar(u));
        }
        position += 2 * units;
        carry = have % 2;
        if (carry)
            block[0] = block[have - 1];
    }
    // A last line without '\n'. It is left out after a stop, and when it starts at or after the
    // limit.
    if (!shouldStop() && (limit < 0 || lineStart < limit) && (!line.isEmpty() || lineTooLong))
        finish();
    checkCrowded();
}

} // namespace

RulePager::RulePager(const ChapterRuleMatcher &matcher, QTextCodec *codec, const QString &bookName)
    : m_matcher(matcher), m_codec(codec), m_bookName(bookName)
{
}

RulePager::Options RulePager::defaultOptions()
{
    Options options;
    // hardware_concurrency() may return 0 when the number is not known; the lower bound turns that
    // into one thread.
    options.threads = qBound(1, int(std::thread::hardware_concurrency()), 4);
    return options;
}

RulePaging RulePager::run(QFile &file, const Options &options) const
{
    RulePaging result;
    const ChapterRule &rule = m_matcher.rule();
    if (!m_matcher.isValid() || rule.usesHeadingScanner() || !m_codec || !file.isOpen()) {
        result.stopped = true;
        result.stopReason =
            m_matcher.isValid()
                ? stopText(QT_TRANSLATE_NOOP("RulePager", "The rule “%1” cannot page this book."),
                           rule)
                : stopText(QT_TRANSLATE_NOOP("RulePager", "The rule “%1” cannot be used: %2"), rule)
                      .arg(m_matcher.error());
        return result;
    }

    ScanPlan plan;
    plan.matcher = &m_matcher;
    plan.codec = m_codec;
    plan.bookName = m_bookName;
    plan.layout = EncodedForms::layoutOf(m_codec);
    plan.doubleByte = EncodedForms::isDoubleByte(m_codec->name());
    plan.wideScan = options.wideScan;
    plan.lengthLimit = m_matcher.maxLineLength() + int(m_bookName.size());
    const bool utf16 = plan.layout == EncodedForms::Layout::Utf16LE ||
                       plan.layout == EncodedForms::Layout::Utf16BE;
    if (!utf16)
        plan.spaces = EncodedForms::wideSpaces(m_codec);
    if (!m_matcher.leads().isEmpty()) {
        plan.byLead = true;
        // A line may begin with the book's name, which is cut before the test.
        plan.leads = EncodedForms::ofCharacters(
            m_codec,
            m_matcher.leads() +
                (m_bookName.isEmpty() ? QString() : EncodedForms::characters(m_bookName).first()));
    } else if (utf16) {
        plan.everyLine = m_matcher.needles().isEmpty();
    } else if (!m_matcher.needles().isEmpty()) {
        // Two cases of an unusable or empty search: if the needles cannot be relied on in this
        // encoding, every line is tried; if they can but no form is left, no line can match and
        // the lines are only counted.
        bool usable = true;
        plan.needles = EncodedForms::needleForms(m_codec, m_matcher.needles(), &usable);
        plan.everyLine = !usable;
        plan.nothing = usable && plan.needles.empty();
    } else {
        plan.everyLine = true;
    }

    std::atomic<bool> stop{false};
    const int fd = file.handle();
    const qint64 fileSize = file.size();
    // The limit decides where the last line may start, not where reading ends: a line begun before
    // it is read to its end.
    const qint64 end = options.byteLimit >= 0 ? qMin(options.byteLimit, fileSize) : fileSize;
    const qint64 blockSize = qMax<qint64>(options.blockSize, 16);
    std::vector<std::unique_ptr<PartScan>> parts;

    if (utf16) {
        parts.push_back(std::make_unique<PartScan>(plan, fd, file, stop, options.cancel));
        parts.back()->scanUtf16(options.byteLimit, blockSize);
    } else {
        int count = 1;
        // With 10,000,000 bytes, minPartBytes 1,000,000 and 4 threads, this gives min(10, 32) = 10
        // parts. As there are never more parts than bytes, each bound after the first is at least
        // 1, which scanPart() needs. An empty file still gets one part.
        if (fd >= 0 && options.threads > 1)
            count = int(qBound<qint64>(1, end / qMax<qint64>(options.minPartBytes, 1),
                                       qint64(options.threads) * PartsPerThread));
        std::vector<qint64> bounds;
        // Multiplied before dividing, so the parts meet without gaps and the last bound is exactly
        // `end`: 10 bytes in 3 parts give 0, 3, 6, 10.
        for (int i = 0; i <= count; ++i)
            bounds.push_back(end * i / count);
        for (int i = 0; i < count; ++i)
            parts.push_back(std::make_unique<PartScan>(plan, fd, file, stop, options.cancel));
        std::atomic<int> next{0};
        const auto work = [&] {
            // The atomic counter hands each index to one thread only. Which thread takes a part
            // does not matter, since the results stay in `parts`, in file order.
            for (int i = next++; i < count; i = next++) {
                // The start of the file is a line start and needs no probe.
                if (i == 0)
                    parts[0]->scanLines(0, bounds[1], blockSize);
                else
                    parts[size_t(i)]->scanPart(bounds[size_t(i)], bounds[size_t(i + 1)], blockSize);
            }
        };
        std::vector<std::thread> running;
        // From 1, because the calling thread works too; with a single part no thread is started.
        for (int i = 1; i < qMin(options.threads, count); ++i) {
            try {
                running.emplace_back(work);
            } catch (const std::system_error &) {
                break; // fewer threads: the parts are shared among those there are
            }
        }
        work();
        // Must come before the results are read, and before the locals that `work` holds by
        // reference go out of scope.
        for (std::thread &thread : running)
            thread.join();
    }

    qint64 stoppedAt = -1;
    bool crowded = false;
    bool readFailed = false;
    // In file order, so the joined positions ascend, and the stop reported is that of the earliest
    // part that had one.
    for (const auto &part : parts) {
        result.lines += part->lines;
        result.tried += part->tried;
        if (part->stoppedHere && stoppedAt < 0)
            stoppedAt = part->stoppedAt;
        crowded = crowded || part->crowded;
        readFailed = readFailed || part->readFailed;
        for (QString &title : part->titles) {
            result.titles.append(QString());
            result.titles.last().swap(title);
        }
        result.positions += part->positions;
    }
    // Each part judged only its own lines; a crowded book cut into small parts may not have
    // reached the count in any of them, so the sums are tested again.
    if (!crowded && result.titles.size() >= MinCrowdedHeadings &&
        qint64(result.titles.size()) * 3 > result.lines)
        crowded = true;

    // A cancel comes first and sets no reason. The order matters below as well: a stop or a
    // crowded part ends the other parts early, and the message has to name that cause.
    if (options.cancel && options.cancel->load()) {
        result.cancelled = true;
        result.stopped = true;
    } else if (stoppedAt >= 0) {
        result.stopped = true;
        result.stopReason =
            stopText(QT_TRANSLATE_NOOP("RulePager",
                                       "The rule “%1” was stopped: it took too long on the line "
                                       "at byte %2."),
                     rule)
                .arg(stoppedAt);
    } else if (crowded) {
        result.stopped = true;
        result.stopReason =
            stopText(QT_TRANSLATE_NOOP("RulePager", "The rule “%1” was stopped: it takes "
                                                    "nearly every line for a heading."),
                     rule);
    } else if (readFailed) {
        result.stopped = true;
        result.stopReason = QCoreApplication::translate("RulePager", "The book could not be read.");
    }
    // The lists may be incomplete after a stop, so none of the headings found are handed on.
    if (result.stopped) {
        result.titles.clear();
        result.positions.clear();
    }
    return result;
}

ChapterPages RulePager::pageBook(QFile &file, QTextCodec *codec, const QString &bookName,
                                 const ChapterRule &rule, const Options &options, QString *reason)
{
    ChapterPages pages;
    if (reason)
        reason->clear();
    if (!codec || !file.isOpen()) {
        if (reason)
            *reason = QCoreApplication::translate("RulePager", "The book could not be read.");
        return pages;
    }
    // Added before any heading is looked for, so a book without headings still has one page.
    // Failures further down return a fresh, empty ChapterPages instead.
    pages.append(QCoreApplication::translate("QObject", "First Page"), 0);
    if (rule.usesHeadingScanner()) {
        if (!file.seek(0)) {
            if (reason)
                *reason = QCoreApplication::translate("RulePager", "The book could not be read.");
            return ChapterPages();
        }
        HeadingScanner scanner(
            file, codec, bookName, pages.titles, pages.positions, options.wideScan,
            rule.kind == ChapterRule::Kind::Labels ? HeadingRule::Labels : HeadingRule::Standard);
        scanner.run(options.blockSize, options.threads, options.minPartBytes);
        return pages;
    }
    const ChapterRuleMatcher matcher(rule);
    const RulePaging found = RulePager(matcher, codec, bookName).run(file, options);
    // After a cancel stopReason is empty, and so is *reason, which is how a caller can tell a
    // cancel from a failure.
    if (found.stopped) {
        if (reason)
            *reason = found.stopReason;
        return ChapterPages();
    }
    pages.titles += found.titles;
    pages.positions += found.positions;
    return pages;
}
