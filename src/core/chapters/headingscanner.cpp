// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chapters/headingscanner.h"

#include <QFile>

#include "core/chapters/bytesearch.h"
#include "core/chapters/headingrules.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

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
// The wider rule lets a label of at most this many characters stand before the heading.
constexpr int MaxLabelLength = 8;

// Reads land on a cache line's start.
constexpr qint64 CacheLine = 64;

// A large book is cut into this many parts for each thread that scans it: a thread that other
// work on the machine holds up then leaves parts to the others.
constexpr int PartsPerThread = 8;

// What a part reads first to find where its first line starts.
constexpr qint64 ProbeBytes = 4096;

// A decoded character takes at most four bytes, and the decoders drop at most a few bytes
// (a byte-order mark in front, a cut character at the end) without giving a character.
constexpr int MaxBytesPerCharacter = 4;
constexpr int DroppedBytesSlack = 8;

// A line is decoded as a whole only below this size (a line of that size that could still
// be a heading would be white space almost throughout).
constexpr qint64 MaxWholeLine = 256 * 1024 * 1024;

// The characters QString::trimmed removes (QChar::isSpace), all in the basic plane.
const std::vector<char16_t> &spaceCharacters()
{
    static const std::vector<char16_t> spaces = [] {
        std::vector<char16_t> found;
        for (uint c = 0; c <= 0xffff; ++c) {
            if (QChar::isSpace(c))
                found.push_back(char16_t(c));
        }
        return found;
    }();
    return spaces;
}

// The white-space characters of a double-byte encoding beyond ASCII, as it writes them: U+3000
// (A1 A1 in GBK, A1 40 in Big5), and in GB18030 every other one, in four bytes each. Only those
// whose bytes read back as them: no other bytes decode to them.
QList<QByteArray> wideSpaces(QTextCodec *codec)
{
    QList<QByteArray> found;
    for (const char16_t c : spaceCharacters()) {
        const QString space(QChar{c});
        if (c < 0x80 || !codec->canEncode(space))
            continue;
        const QByteArray bytes = codec->fromUnicode(space);
        if (!bytes.isEmpty() && codec->toUnicode(bytes) == space)
            found.append(bytes);
    }
    return found;
}

// Every byte that can be part of a white-space character in the encoding. Any other byte
// belongs to a character that survives trimming, so a line with many of them is too long
// to be a heading, whatever its white space.
std::array<bool, 256> spaceBytes(const QByteArray &codecName, const QList<QByteArray> &wide)
{
    std::array<bool, 256> set{};
    for (const uchar b : {0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x20})
        set[b] = true;
    if (codecName == "UTF-8") {
        // U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000
        for (const uchar b : {0xc2, 0x85, 0xa0, 0xe1, 0x9a, 0xe2, 0xa8, 0xa9, 0xaf, 0x9f, 0xe3})
            set[b] = true;
        for (int b = 0x80; b <= 0x8a; ++b)
            set[b] = true;
    } else if (!wide.isEmpty()) {
        for (const QByteArray &bytes : wide) {
            for (const char b : bytes)
                set[uchar(b)] = true;
        }
    } else {
        set.fill(true); // unknown encoding: no byte is known to be printable
    }
    return set;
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

// The same for GBK, GB18030 and Big5: the ASCII ones and the encoding's wide ones. Every other
// character their decoders give from a byte sequence that starts on a character's first byte
// is not white space.
int doubleByteSpaceLength(const uchar *p, const uchar *end, const QList<QByteArray> &wideSpaces)
{
    const uchar b = p[0];
    if (b == 0x20 || (b >= 0x09 && b <= 0x0d))
        return 1;
    if (b < 0x80)
        return 0;
    for (const QByteArray &wide : wideSpaces) {
        const int n = wide.size();
        // Most of them are GB18030's four-byte forms: a different first byte rules one out at
        // once.
        if (uchar(wide.at(0)) != b)
            continue;
        if (end - p >= n && std::memcmp(p, wide.constData(), size_t(n)) == 0)
            return n;
    }
    return 0;
}

// GBK books are read as GB18030 ("GB18030-GBK", which also reads 0x80 as the euro sign). Its
// four-byte sequences hold 0x30 to 0x39 in their second and fourth bytes, which no double-byte
// character holds: the bytes of 第 never stand inside one, and a reading two bytes at a time
// meets a lead byte and a digit, which decodes to no character.
bool isDoubleByte(const QByteArray &codecName)
{
    return codecName == "GBK" || codecName == "GB18030-GBK" || codecName == "GB18030" ||
           codecName == "Big5-HKSCS" || codecName == "Big5";
}

} // namespace

// What a character following 第 does to the heading test: white space and numerals are passed
// over, a unit word ends it with a heading, anything else ends it without one. Unknown: bytes
// this reading does not decide (a character beyond the basic plane, an odd sequence); the line
// is then decoded and tested as it is. Unset: not looked at yet.
enum class AfterMark : quint8 { Other, Skip, Unit, Unknown, Unset };

namespace
{

AfterMark classifyOnce(char32_t c)
{
    if (c < 0x80) {
        if (c >= '0' && c <= '9')
            return AfterMark::Skip;
        return c == ' ' || (c >= '\t' && c <= '\r') ? AfterMark::Skip : AfterMark::Other;
    }
    if (c > 0xffff || QChar::isSurrogate(c))
        return AfterMark::Unknown;
    const QChar ch{char16_t(c)};
    if (is_toc_filter(ch))
        return AfterMark::Unit;
    return ch.isSpace() || is_digit(ch) ? AfterMark::Skip : AfterMark::Other;
}

// Running text after 第 is mostly CJK ideographs, and of those only the heading numerals and the
// unit words are not "other": each is marked in a bitmap of the block, which then decides alone.
constexpr char32_t FirstIdeograph = 0x4e00;
constexpr char32_t LastIdeograph = 0x9fff;

AfterMark classify(char32_t c)
{
    if (c < FirstIdeograph || c > LastIdeograph)
        return classifyOnce(c);
    using Bitmap = std::array<quint64, (LastIdeograph - FirstIdeograph) / 64 + 1>;
    const auto bitmapOf = [](const char16_t *chars) {
        Bitmap bits{};
        for (const char16_t *p = chars; *p; ++p) {
            if (*p >= FirstIdeograph && *p <= LastIdeograph)
                bits[(*p - FirstIdeograph) / 64] |= quint64(1) << ((*p - FirstIdeograph) % 64);
        }
        return bits;
    };
    static const Bitmap units = bitmapOf(TocFilters);
    static const Bitmap numerals = bitmapOf(TocNumerals);
    const char32_t bit = c - FirstIdeograph;
    // As classifyOnce decides: a unit word first, then a numeral (which is_digit takes); every
    // other character of the block is a letter (or unassigned): neither space nor digit.
    if (units[bit / 64] >> (bit % 64) & 1)
        return AfterMark::Unit;
    if (numerals[bit / 64] >> (bit % 64) & 1)
        return AfterMark::Skip;
    return AfterMark::Other;
}

// Whether more than one byte sequence of a double-byte encoding decodes to text that begins with
// `lead` (Big5 has two codes each for 十 and 卅): a line can then begin with that character
// without beginning with the bytes the encoder gives for it. Found by decoding every sequence of
// one or two bytes, each on a line of its own (a line end is no trail byte, so no sequence takes
// it), in one pass over the decoded text.
bool isAmbiguousLead(QTextCodec *codec, const QString &lead)
{
    QByteArray all;
    all.reserve(2 * 0x100 + 3 * 0x7e * 0xbf);
    // 0x80 too: GBK books read it as the euro sign, which GB18030 writes as A2 E3.
    for (int b = 0; b < 0x100; ++b) {
        if (b != '\n')
            all.append(char(b)).append('\n');
    }
    for (int first = 0x81; first <= 0xfe; ++first) {
        for (int trail = 0x40; trail <= 0xfe; ++trail)
            all.append(char(first)).append(char(trail)).append('\n');
    }
    const QString decoded = codec->toUnicode(all);
    const QStringView text(decoded);
    int found = 0;
    for (int from = 0; from < text.size();) {
        int end = decoded.indexOf(QLatin1Char('\n'), from);
        if (end < 0)
            end = text.size();
        const QStringView line = text.mid(from, end - from);
        if (line.startsWith(lead) && !line.contains(QChar::ReplacementCharacter) && ++found > 1)
            return true;
        from = end + 1;
    }
    return false;
}

// The eleven characters after a 第 in UTF-8, as the heading test reads them once decoded.
AfterMark afterMarkUtf8(const uchar *p, const uchar *end)
{
    for (int examined = 0; examined < 11 && p < end; ++examined) {
        const uchar b = p[0];
        char32_t c = b;
        int n = 1;
        if (b >= 0x80) {
            const qint64 left = end - p;
            if (b >= 0xc2 && b <= 0xdf && left >= 2 && (p[1] & 0xc0) == 0x80) {
                c = char32_t(b & 0x1f) << 6 | (p[1] & 0x3f);
                n = 2;
            } else if (b >= 0xe0 && b <= 0xef && left >= 3 && (p[1] & 0xc0) == 0x80 &&
                       (p[2] & 0xc0) == 0x80) {
                c = char32_t(b & 0x0f) << 12 | char32_t(p[1] & 0x3f) << 6 | (p[2] & 0x3f);
                if (c < 0x800)
                    return AfterMark::Unknown; // not the shortest form
                n = 3;
            } else {
                return AfterMark::Unknown;
            }
        }
        const AfterMark kind = classify(c);
        if (kind != AfterMark::Skip)
            return kind;
        p += n;
    }
    return AfterMark::Other;
}

// White space as QString::trimmed sees it, for one UTF-16 code unit.
bool isUtf16Space(ushort u)
{
    return QChar::isSpace(uint(u));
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

} // namespace

HeadingScanner::HeadingScanner(QFile &file, QTextCodec *codec, const QString &bookName,
                               QList<QString> &titles, QList<qint64> &positions, bool wideScan,
                               HeadingRule rule)
    : m_file(file), m_fd(file.handle()), m_codec(codec), m_bookName(bookName), m_titles(&titles),
      m_positions(&positions), m_rule(rule),
      m_wideSpaces(isDoubleByte(codec->name()) ? wideSpaces(codec) : QList<QByteArray>()),
      m_spaceBytes(spaceBytes(codec->name(), m_wideSpaces)),
      m_nonSpaceLimit(MaxBytesPerCharacter * (qint64(bookName.size()) + MaxHeadingLength +
                                              (rule == HeadingRule::Labels ? MaxLabelLength : 0)) +
                      DroppedBytesSlack),
      m_labelReach(MaxBytesPerCharacter * (qint64(bookName.size()) + MaxLabelLength) +
                   DroppedBytesSlack),
      m_wideScan(wideScan)
{
    const QByteArray name = codec->name();
    m_utf8 = name == "UTF-8";
    m_utf16 = name == "UTF-16LE" || name == "UTF-16BE";
    m_doubleByte = isDoubleByte(name);
    // The book's GBK codec reads a 0x80 where a character begins as the euro sign and hands
    // everything else to GB18030 as it is, but without a state: ICU then opens a converter for
    // every line, under a lock of its own that the parts' threads queue on.
    if (name == "GB18030-GBK")
        m_lineCodec = QTextCodec::codecForName("GB18030");
    if (m_utf8 || m_doubleByte)
        m_mark = codec->fromUnicode(QStringLiteral("第"));
    // Any other encoding: every line is a candidate.
    m_everyLine = m_mark.size() < 2 || m_mark.size() > 3;
    // The wider rule judges a line by where its 第 stands, not by how it begins.
    if (!m_everyLine && rule == HeadingRule::Standard)
        m_nameLeadKnown = findNameLead();
}

HeadingScanner::HeadingScanner(const HeadingScanner &first, QList<QString> &titles,
                               QList<qint64> &positions)
    : m_file(first.m_file), m_fd(first.m_fd), m_codec(first.m_codec), m_bookName(first.m_bookName),
      m_titles(&titles), m_positions(&positions), m_rule(first.m_rule),
      m_wideSpaces(first.m_wideSpaces), m_spaceBytes(first.m_spaceBytes),
      m_nonSpaceLimit(first.m_nonSpaceLimit), m_labelReach(first.m_labelReach),
      m_mark(first.m_mark), m_everyLine(first.m_everyLine), m_wideScan(first.m_wideScan),
      m_utf8(first.m_utf8), m_utf16(first.m_utf16), m_doubleByte(first.m_doubleByte),
      m_nameLead(first.m_nameLead), m_nameLeadKnown(first.m_nameLeadKnown),
      m_lineCodec(first.m_lineCodec)
{
}

const char *HeadingScanner::nextCandidate(const char *p, const char *end) const
{
    if (m_everyLine)
        return p < end ? p : end;
    return ByteSearch::findCandidate(p, end, m_mark, m_wideScan);
}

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
    if (m_nameLead.isEmpty() || m_codec->toUnicode(m_nameLead) != lead)
        return false;
    return !m_doubleByte || !isAmbiguousLead(m_codec, lead);
}

// Whether the line, decoded and trimmed, can begin with 第 or with the book name, judged from
// its bytes: its first character after a byte-order mark (UTF-8 drops one at the start of a
// decoding) and white space must be 第 or the name's first character. In both encodings a
// character that starts where the line does or after a whole character decodes from those
// bytes alone, and only these bytes decode to 第, to white space and to the name's first
// character. 第 in running text so never reaches a decoder. Not for lines holding a '\r'
// anywhere but just before their line end.
bool HeadingScanner::mayBeHeading(const char *raw, qint64 length, qint64 hit) const
{
    if (m_rule == HeadingRule::Labels)
        return labelFits(raw, hit);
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
            const int n = doubleByteSpaceLength(p, end, m_wideSpaces);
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

// For the wider rule, judged from the line's bytes, given where its first 第 stands: that must be
// after no more than the book name and a label. Every byte of a white-space character is in
// m_spaceBytes, and a character of the name or the label has at most MaxBytesPerCharacter bytes,
// so the bytes outside that set before the heading's 第 are at most m_labelReach; so are they
// before any earlier place where the mark's bytes stand.
bool HeadingScanner::labelFits(const char *raw, qint64 markAt) const
{
    if (markAt <= m_labelReach)
        return true;
    qint64 printable = 0;
    for (qint64 i = 0; i < markAt; ++i) {
        if (!m_spaceBytes[uchar(raw[i])] && ++printable > m_labelReach)
            return false;
    }
    return true;
}

// Whether the characters from `after` may make the mark before them a heading's.
bool HeadingScanner::mayFollowMark(const uchar *after, const uchar *end)
{
    const AfterMark kind = m_utf8 ? afterMarkUtf8(after, end) : afterMarkDoubleByte(after, end);
    return kind == AfterMark::Unit || kind == AfterMark::Unknown;
}

// Whether some 第 of the line is followed, within the eleven characters the heading test looks
// at, by white space and numerals and then a unit word. Every heading is such a 第 and what
// follows it on the line, whether a label, white space or the book name stands in front, so a
// line without one needs no decoding. Not for lines holding a '\r' anywhere but just before
// their line end. `hit`: where the line's first mark stands, or its first that may start a
// heading.
bool HeadingScanner::numberFollowsMark(const char *raw, qint64 length, qint64 hit)
{
    const uchar *const end = reinterpret_cast<const uchar *>(raw) + length;
    const int markLength = m_mark.size();
    const char *mark = raw + hit;
    while (mark) {
        // In GBK and Big5 the mark's bytes may also stand across two characters; what follows
        // such a place is read too, which at worst decodes a line for nothing.
        if (mayFollowMark(reinterpret_cast<const uchar *>(mark) + markLength, end))
            return true;
        // The next mark; a line given here holds no '\r' but at its end, so the byte search
        // stops only at marks.
        const char *next = nextCandidate(mark + 1, raw + length);
        mark = next < raw + length ? next : nullptr;
    }
    return false;
}

// The eleven characters after a 第 in GBK, GB18030 or Big5. Each character is decoded once, when
// first met. A GB18030 four-byte sequence is taken here as a lead byte and a digit, which decode
// to no character: Unknown, so its line is decoded whole; so is a byte 0x80 (the euro sign) or
// 0xFF, which this reading takes with the byte after it.
AfterMark HeadingScanner::afterMarkDoubleByte(const uchar *p, const uchar *end)
{
    if (m_afterMark.empty())
        m_afterMark.assign(65536, AfterMark::Unset);
    for (int examined = 0; examined < 11 && p < end; ++examined) {
        const int n = p[0] < 0x80 ? 1 : 2;
        if (end - p < n)
            return AfterMark::Unknown;
        const size_t code = n == 1 ? p[0] : size_t(p[0]) << 8 | p[1];
        AfterMark &kind = m_afterMark[code];
        if (kind == AfterMark::Unset) {
            // Followed by a line end, after which nothing of the sequence is left pending.
            char bytes[3] = {char(p[0]), n == 2 ? char(p[1]) : '\n', '\n'};
            const QString text = decode(bytes, n + 1);
            kind = text.size() == 2 && text.at(1) == QLatin1Char('\n') &&
                           text.at(0) != QChar::ReplacementCharacter
                       ? classify(text.at(0).unicode())
                       : AfterMark::Unknown;
        }
        if (kind != AfterMark::Skip)
            return kind;
        p += n;
    }
    return AfterMark::Other;
}

QString HeadingScanner::decode(const char *bytes, int size)
{
    // After a '\n' nothing of a cut character is left pending in the converter, so it can
    // serve the next line as a fresh one would. A last line without one gets its own.
    if (m_doubleByte && size > 0 && bytes[size - 1] == '\n') {
        if (m_lineCodec && !std::memchr(bytes, 0x80, size_t(size)))
            return m_lineCodec->toUnicode(bytes, size, &m_lineState);
        return m_codec->toUnicode(bytes, size, &m_doubleByteState);
    }
    return m_codec->toUnicode(bytes, size);
}

// Bytes of the file from `position` on: with pread where the file has a descriptor, which
// leaves its position alone and lets parts read side by side.
qint64 HeadingScanner::readAt(qint64 position, char *to, qint64 count)
{
    if (m_fd >= 0) {
        ssize_t n;
        do {
            n = ::pread(m_fd, to, size_t(count), off_t(position));
        } while (n < 0 && errno == EINTR);
        return n;
    }
    if (m_file.pos() != position && !m_file.seek(position))
        return -1;
    return m_file.read(to, count);
}

bool HeadingScanner::readMore(char *to, qint64 count, qint64 *got)
{
    const qint64 n = readAt(m_readPosition, to, count);
    if (n <= 0)
        return false;
    m_readPosition += n;
    *got = n;
    return true;
}

// `hit`: where in the line the first mark that may start a heading stands, when the byte search
// found one.
void HeadingScanner::considerLine(qint64 start, const char *raw, qint64 length, qint64 hit)
{
    if (length > MaxWholeLine)
        return;
    // A '\r' just before the line end only adds white space at the end, whichever way text
    // mode treats it, so such a line is decoded from its own bytes; any other '\r' may join
    // or split characters, and such lines are decoded as text mode reads them.
    const bool crlf = length >= 2 && raw[length - 1] == '\n' && raw[length - 2] == '\r';
    const bool innerCr = std::memchr(raw, '\r', size_t(crlf ? length - 2 : length)) != nullptr;
    if (!innerCr && !m_everyLine) {
        if (hit < 0) { // a long line read again whole: its first mark, if any
            const void *mark =
                memmem(raw, size_t(length), m_mark.constData(), size_t(m_mark.size()));
            if (!mark)
                return;
            hit = static_cast<const char *>(mark) - raw;
        }
        // What follows 第 turns most lines of running text down at its first character; where
        // 第 stands in the line takes longer to judge.
        if (!numberFollowsMark(raw, length, hit) || !mayBeHeading(raw, length, hit))
            return;
    }
    if (length > m_nonSpaceLimit) {
        qint64 printable = 0;
        for (qint64 i = 0; i < length; ++i) {
            if (!m_spaceBytes[uchar(raw[i])] && ++printable > m_nonSpaceLimit)
                return;
        }
    }
    if (innerCr) {
        const QByteArray bytes = textModeLine(start, raw, length);
        considerTitle(start, decode(bytes.constData(), bytes.size()));
    } else {
        considerTitle(start, decode(raw, int(length)));
    }
}

void HeadingScanner::considerTitle(qint64 start, QString line)
{
    line = line.trimmed();
    HeadingRule rule = m_rule;
    if (line.startsWith(m_bookName))
        line = line.mid(m_bookName.size()).trimmed();
    else if (line.startsWith(m_bookName, Qt::CaseInsensitive))
        rule = HeadingRule::Standard; // the name in other letters is no label either
    // The standard test first: a book whose titles all pass it keeps the standard rule.
    if (!is_toc_item(line)) {
        if (rule != HeadingRule::Labels || !is_labelled_toc_item(line))
            return;
        m_foundLabelled = true;
    }
    m_titles->append(line);
    m_positions->append(start);
}

// Called with a line that fills the buffer from `data` on (`capacity` bytes) without a line end.
// Reads on to its end, deciding on the way whether it can be a heading; only then is it read
// again as a whole. Leaves at `data` what follows the line and returns its file position.
qint64 HeadingScanner::skipLongLine(char *data, qint64 capacity, qint64 &have, qint64 bufferStart,
                                    bool &eof)
{
    const qint64 lineStart = bufferStart;
    const qint64 keep = 2; // the mark's tail, or the byte after a '\r', may come with the next read
    bool candidate = false;
    qint64 printable = 0;
    qint64 counted = 0; // bytes of the buffer already counted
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
                QByteArray line(int(lineEnd - lineStart), Qt::Uninitialized);
                if (readAt(lineStart, line.data(), line.size()) == line.size())
                    considerLine(lineStart, line.constData(), line.size());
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
        if (readMore(data + have, capacity - have, &got))
            have += got;
        else
            eof = true;
    }
}

int HeadingScanner::partCount(qint64 bytes, int threads, qint64 minPartBytes)
{
    if (threads <= 1)
        return 1;
    return int(
        qBound<qint64>(1, bytes / qMax<qint64>(minPartBytes, 1), qint64(threads) * PartsPerThread));
}

void HeadingScanner::run(qint64 blockSize, int threads, qint64 minPartBytes)
{
    if (m_utf16) {
        runUtf16(blockSize);
        return;
    }
    blockSize = stepBytes(blockSize);
    const qint64 start = m_file.pos();
    const qint64 bytes = m_file.size() - start;
    const int parts = m_fd >= 0 ? partCount(bytes, threads, minPartBytes) : 1;
    if (parts == 1) {
        scanLines(start, -1, blockSize);
        return;
    }
    // Part i covers the lines that start in [bounds[i], bounds[i + 1]); the last one reads on to
    // the end of the file, wherever that is by then, as a reading line by line would.
    std::vector<qint64> bounds;
    for (int i = 0; i <= parts; ++i)
        bounds.push_back(start + bytes * i / parts);
    bounds.back() = -1;
    struct Found {
        QList<QString> titles;
        QList<qint64> positions;
        bool done = false;
    };
    std::vector<Found> found(static_cast<size_t>(parts));
    QList<QString> *const titles = m_titles;
    QList<qint64> *const positions = m_positions;
    // A part's pages join the book's as soon as every part before it has joined, while the
    // other threads still scan: after the last part only its own few are left to add.
    std::mutex joining;
    size_t joined = 0;
    const auto join = [&](size_t part) {
        const std::lock_guard<std::mutex> lock(joining);
        found[part].done = true;
        for (; joined < found.size() && found[joined].done; ++joined) {
            Found &lists = found[joined];
            for (QString &title : lists.titles) {
                titles->append(QString()); // moved in, not copied: no count to raise and drop
                titles->last().swap(title);
            }
            *positions += lists.positions;
            lists.titles = QList<QString>();
            lists.positions = QList<qint64>();
        }
    };
    // Each thread takes the next part still to scan, so that a thread held up by other work on
    // the machine leaves more of the book to the others.
    std::atomic<int> next{0};
    const auto work = [&](HeadingScanner *scanner) {
        for (int i = next++; i < parts; i = next++) {
            scanner->m_titles = &found[size_t(i)].titles;
            scanner->m_positions = &found[size_t(i)].positions;
            if (i == 0)
                scanner->scanLines(start, bounds[1], blockSize);
            else
                scanner->scanPart(bounds[size_t(i)], bounds[size_t(i + 1)], blockSize);
            join(size_t(i));
        }
    };
    std::vector<std::unique_ptr<HeadingScanner>> helpers;
    std::vector<std::thread> running;
    for (int i = 1; i < qMin(threads, parts); ++i) {
        helpers.push_back(
            std::unique_ptr<HeadingScanner>(new HeadingScanner(*this, *titles, *positions)));
        try {
            running.emplace_back(work, helpers.back().get());
        } catch (const std::system_error &) {
            break; // fewer threads: the parts are shared among those there are
        }
    }
    work(this);
    for (std::thread &thread : running)
        thread.join();
    for (const auto &helper : helpers)
        m_foundLabelled = m_foundLabelled || helper->m_foundLabelled;
    m_titles = titles;
    m_positions = positions;
}

// The scan's buffer: two blocks and a cache line from the pointer returned, which starts on a
// cache line; kept from one part to the next (a fresh one would be mapped anew, page by page).
char *HeadingScanner::buffer(qint64 blockSize)
{
    const qint64 size = 2 * blockSize + 2 * CacheLine;
    if (m_buffer.size() != size)
        m_buffer = QByteArray(int(size), Qt::Uninitialized);
    const quintptr at = reinterpret_cast<quintptr>(m_buffer.data());
    return m_buffer.data() + (CacheLine - at % CacheLine) % CacheLine;
}

// A part that starts inside the file: its first line is the first that starts at or after
// `from`, so the line around `from` stays with the part before.
void HeadingScanner::scanPart(qint64 from, qint64 limit, qint64 blockSize)
{
    char *const block = buffer(blockSize);
    qint64 position = from - 1;
    // A line end is usually near: a small read finds it, larger ones follow a long line.
    qint64 probe = qMin<qint64>(blockSize, ProbeBytes);
    for (;;) {
        const qint64 got = readAt(position, block, probe);
        if (got <= 0)
            return; // the file ends inside the line: nothing starts in this part
        const void *nl = std::memchr(block, '\n', size_t(got));
        if (nl) {
            position += static_cast<const char *>(nl) - block + 1;
            break;
        }
        position += got;
        probe = qMin(2 * probe, blockSize);
    }
    if (limit < 0 || position < limit)
        scanLines(position, limit, blockSize);
}

// The lines that start in [from, limit), or from `from` to the end of the file when `limit` is
// negative; `from` is where a line starts.
void HeadingScanner::scanLines(qint64 from, qint64 limit, qint64 blockSize)
{
    char *const base = buffer(blockSize);
    char *const bufferEnd = base + 2 * blockSize + CacheLine;
    char *data = base; // the first byte of the lines not yet scanned
    qint64 have = 0;
    qint64 bufferStart = from;
    bool eof = false;
    m_readPosition = from;
    const auto reached = [limit](qint64 position) { return limit >= 0 && position >= limit; };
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
                bufferStart = skipLongLine(data, bufferEnd - data, have, bufferStart, eof);
                if ((eof && have == 0) || reached(bufferStart))
                    break;
                continue;
            }
            regionEnd = static_cast<const char *>(nl) - data + 1;
        }
        // Whole lines from here on: a mark or a '\r' found belongs to the line around it.
        const char *lines = data; // where the lines not yet considered start
        const char *p = data;
        const char *end = data + regionEnd;
        for (;;) {
            const char *hit = nextCandidate(p, end);
            if (hit == end)
                break;
            // Most marks are turned down by what follows them: no need to find their line.
            // Read up to the region's end, past the line's, this only lets more marks through
            // to the line's own test (the line end is white space to it).
            if (!m_everyLine && *hit != '\r' &&
                !mayFollowMark(reinterpret_cast<const uchar *>(hit) + m_mark.size(),
                               reinterpret_cast<const uchar *>(end))) {
                p = hit + 1;
                continue;
            }
            const void *before = memrchr(lines, '\n', size_t(hit - lines));
            const char *lineStart = before ? static_cast<const char *>(before) + 1 : lines;
            const qint64 lineStartPosition = bufferStart + (lineStart - data);
            if (reached(lineStartPosition))
                return;
            const void *after = std::memchr(hit, '\n', size_t(end - hit));
            const char *lineEnd = after ? static_cast<const char *>(after) + 1 : end;
            // Judged from this mark on: those before it in the line cannot start a heading, and
            // a label ends before the heading's mark, which is this one or a later one.
            considerLine(lineStartPosition, lineStart, lineEnd - lineStart, hit - lineStart);
            p = lines = lineEnd;
        }
        // The start of the next line is kept where the next read lands on a cache line's start:
        // the kernel copies into aligned memory faster.
        have -= regionEnd;
        char *rest = base + (CacheLine - have % CacheLine) % CacheLine;
        if (rest + have > bufferEnd) // after a long line, which may have filled the buffer
            rest = base;
        std::memmove(rest, data + regionEnd, size_t(have));
        data = rest;
        bufferStart += regionEnd;
        if ((eof && have == 0) || reached(bufferStart))
            break;
    }
}

// Code units from the file's start, two bytes each; a line ends after U+000A. A line is decoded
// only when it holds 第 and few enough characters besides white space to be a heading; then it
// is decoded as it is, with a fresh decoder that drops a byte-order mark in front, as the UTF-8
// reading of a line does. Its bytes are kept while it may be a heading, across blocks.
void HeadingScanner::runUtf16(qint64 blockSize)
{
    const bool bigEndian = m_codec->name() == "UTF-16BE";
    const qint64 bound = m_bookName.size() + MaxHeadingLength +
                         (m_rule == HeadingRule::Labels ? MaxLabelLength : 0) + 1;
    blockSize = qMax<qint64>(blockSize, 16) & ~qint64(1);
    QByteArray block(int(blockSize), Qt::Uninitialized);
    QByteArray line;
    qint64 position = m_file.pos(); // of the block's first code unit
    qint64 lineStart = position;
    qint64 nonSpace = 0;
    bool hasMark = false;
    int have = 0; // bytes in the block: an odd byte left from the last read stays in front
    bool eof = false;
    while (!eof) {
        const qint64 got = m_file.read(block.data() + have, blockSize - have);
        if (got > 0)
            have += int(got);
        else
            eof = true;
        const uchar *const p = reinterpret_cast<const uchar *>(block.constData());
        const int units = have / 2;
        int from = 0; // the first code unit of the current line in this block
        for (int i = 0; i < units; ++i) {
            const uchar *unit = p + 2 * i;
            const ushort u =
                bigEndian ? ushort(unit[0] << 8 | unit[1]) : ushort(unit[1] << 8 | unit[0]);
            if (u == 0x000a) {
                if (hasMark && nonSpace <= bound) {
                    line.append(block.constData() + 2 * from, 2 * (i + 1 - from));
                    considerTitle(lineStart, m_codec->toUnicode(line));
                }
                line.clear();
                lineStart = position + 2 * (i + 1);
                from = i + 1;
                nonSpace = 0;
                hasMark = false;
                continue;
            }
            if (u == 0x7b2c) // 第
                hasMark = true;
            if (nonSpace <= bound && !isUtf16Space(u))
                ++nonSpace;
        }
        if (nonSpace <= bound && line.size() <= MaxWholeLine)
            line.append(block.constData() + 2 * from, 2 * (units - from));
        else
            nonSpace = bound + 1; // too long to keep: it cannot be decoded whole
        position += 2 * units;
        if (have % 2 != 0)
            block[0] = block[have - 1];
        have %= 2;
    }
    // The last line, without a line end; an odd byte at the end of the file is no code unit.
    if (hasMark && nonSpace <= bound)
        considerTitle(lineStart, m_codec->toUnicode(line));
}
