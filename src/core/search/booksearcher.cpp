// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/booksearcher.h"

#include <QFile>
#include <QTextCodec>

#include "core/encoding/gbkbookcodec.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#define QB_SSE2_PROBE 1
#endif
#if defined(QB_SSE2_PROBE) && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QB_AVX2_PROBE 1
#endif

qint64 BookSearcher::blockSize = 512 * 1024;
std::function<void()> BookSearcher::afterStep;

namespace
{

// Bytes of the line looked at on each side of a match for the text shown around it, and the
// characters of it kept.
constexpr int ContextBytes = 160;
constexpr int CharsBefore = 16;
constexpr int CharsAfter = 40;

uchar lowerAscii(uchar c)
{
    return c >= 'A' && c <= 'Z' ? uchar(c | 0x20) : c;
}

bool isAsciiLetter(uchar c)
{
    const uchar lower = uchar(c | 0x20);
    return lower >= 'a' && lower <= 'z';
}

// What the search knows of an encoding's bytes.
struct ByteRules {
    bool multiByteLeads = false; // a byte from 0x81 to 0xFE begins a character of 2 (or 4) bytes
    bool fourByte = false;       // GB18030: lead, 0x30-0x39, lead, 0x30-0x39
    // Bytes below this are always a character of their own, in every place of the file: a
    // character begins right after one.
    uchar alone = 0x80;

    int charLength(const uchar *p, const uchar *end) const
    {
        const uchar c = *p;
        if (!multiByteLeads || c < 0x81 || c == 0xFF)
            return 1;
        if (fourByte && end - p > 1 && p[1] >= 0x30 && p[1] <= 0x39)
            return 4;
        return 2;
    }
};

enum class Kind { Utf8, DoubleByte, Other };

// The codec a search source names. GBK books are read by the program's own codec, which Qt
// finds by name only once it exists.
QTextCodec *codecNamed(const QByteArray &name)
{
    QTextCodec *gbk = GbkBookCodec::instance();
    return name == gbk->name() ? gbk : QTextCodec::codecForName(name);
}

// The bytes the file may hold for a form of the query.
QList<QByteArray> spellings(QTextCodec *codec, const QString &form)
{
    if (codec == GbkBookCodec::instance())
        return GbkBookCodec::spellings(form);
    if (!codec->canEncode(form))
        return {};
    return {codec->fromUnicode(form)};
}

Kind kindOf(QTextCodec *codec, ByteRules &rules)
{
    if (codec->mibEnum() == 106)
        return Kind::Utf8;
    QList<QByteArray> names = codec->aliases();
    names.prepend(codec->name());
    for (QByteArray name : qAsConst(names)) {
        name = name.toUpper();
        // GBK books are read as GB18030, whose byte structure they share.
        if (name == "GB18030" || name == "GB18030-GBK") {
            rules.multiByteLeads = true;
            rules.fourByte = true;
            rules.alone = 0x30;
            return Kind::DoubleByte;
        }
        if (name == "GBK" || name == "GB2312" || name == "CP936" || name == "MS936" ||
            name == "WINDOWS-936" || name.startsWith("BIG5") || name == "CP950" ||
            name == "WINDOWS-950") {
            rules.multiByteLeads = true;
            rules.alone = 0x40;
            return Kind::DoubleByte;
        }
    }
    return Kind::Other;
}

// The first and last byte of a pattern, each tested after an OR with its mask (0x20 folds a
// Latin letter to lower case, 0 keeps the byte as it is).
struct Probe {
    uchar first;
    uchar firstMask;
    uchar last;
    uchar lastMask;
    int lastAt;
};

int probeScalar(const uchar *p, int from, int to, const Probe &probe)
{
    for (int i = from; i < to; ++i) {
        if (uchar(p[i] | probe.firstMask) == probe.first &&
            uchar(p[i + probe.lastAt] | probe.lastMask) == probe.last)
            return i;
    }
    return to;
}

#ifdef QB_SSE2_PROBE
int probeSse2(const uchar *p, int from, int to, const Probe &probe)
{
    const __m128i first = _mm_set1_epi8(char(probe.first));
    const __m128i firstMask = _mm_set1_epi8(char(probe.firstMask));
    const __m128i last = _mm_set1_epi8(char(probe.last));
    const __m128i lastMask = _mm_set1_epi8(char(probe.lastMask));
    int i = from;
    for (; i + 16 <= to; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + probe.lastAt));
        const __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, firstMask), first),
                                           _mm_cmpeq_epi8(_mm_or_si128(b, lastMask), last));
        const int mask = _mm_movemask_epi8(hits);
        if (mask)
            return i + __builtin_ctz(unsigned(mask));
    }
    return probeScalar(p, i, to, probe);
}
#endif

#ifdef QB_AVX2_PROBE
__attribute__((target("avx2"))) int probeAvx2(const uchar *p, int from, int to, const Probe &probe)
{
    const __m256i first = _mm256_set1_epi8(char(probe.first));
    const __m256i firstMask = _mm256_set1_epi8(char(probe.firstMask));
    const __m256i last = _mm256_set1_epi8(char(probe.last));
    const __m256i lastMask = _mm256_set1_epi8(char(probe.lastMask));
    int i = from;
    for (; i + 32 <= to; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
        const __m256i b =
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i + probe.lastAt));
        const __m256i hits =
            _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, firstMask), first),
                             _mm256_cmpeq_epi8(_mm256_or_si256(b, lastMask), last));
        const unsigned mask = unsigned(_mm256_movemask_epi8(hits));
        if (mask)
            return i + __builtin_ctz(mask);
    }
    return probeSse2(p, i, to, probe);
}
#endif

// The first i in [from, to) where the pattern's first and last bytes are found; `to` when
// there is none. p[i + lastAt] must be readable for every i below `to`.
int probe(const uchar *p, int from, int to, const Probe &probe)
{
#ifdef QB_AVX2_PROBE
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return probeAvx2(p, from, to, probe);
#endif
#ifdef QB_SSE2_PROBE
    return probeSse2(p, from, to, probe);
#else
    return probeScalar(p, from, to, probe);
#endif
}

// Decoded text with the line's white space and tabs made plain, for a result row.
QString plainContext(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.remove(QLatin1Char('\r'));
    text.remove(QChar(0xFFFD));
    return text;
}

QString leadingTrimmed(const QString &text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return text.mid(i);
}

QString keepEnd(const QString &text, int chars, bool cut)
{
    if (text.size() <= chars)
        return cut ? QStringLiteral("…") + text : text;
    return QStringLiteral("…") + text.right(chars);
}

QString keepStart(const QString &text, int chars, bool cut)
{
    if (text.size() <= chars)
        return cut ? text + QStringLiteral("…") : text;
    return text.left(chars) + QStringLiteral("…");
}

} // namespace

// A form of the query as the file would hold it.
struct BookSearcher::Pattern {
    QByteArray bytes; // Latin letters that stand alone in lower case
    QByteArray fold;  // 1 where the byte is such a letter
    Probe probe;

    bool matches(const uchar *p) const
    {
        const int n = bytes.size();
        const auto *want = reinterpret_cast<const uchar *>(bytes.constData());
        for (int k = 0; k < n; ++k) {
            const uchar c = fold.at(k) ? lowerAscii(p[k]) : p[k];
            if (c != want[k])
                return false;
        }
        return true;
    }
};

BookSearcher::BookSearcher(const SearchSource &source, const QStringList &forms) : m_source(source)
{
    for (const QString &form : forms) {
        // Lines are searched one at a time: a line break cannot be part of a match.
        const QString clean = QString(form).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        if (!clean.isEmpty() && !m_forms.contains(clean))
            m_forms.append(clean);
    }
}

void BookSearcher::start()
{
    const Outcome outcome =
        run([this](const QVector<SearchHit> &hits) { emit hitsFound(m_searchId, hits); },
            [this](int permille) { emit progressed(m_searchId, permille); });
    emit finished(m_searchId, int(outcome), m_hitCount);
}

BookSearcher::Outcome
BookSearcher::run(const std::function<void(const QVector<SearchHit> &)> &found,
                  const std::function<void(int)> &progress)
{
    m_hitCount = 0;
    if (m_forms.isEmpty() || m_source.pagePositions.isEmpty())
        return Finished;
    QTextCodec *codec = codecNamed(m_source.codecName);
    if (!codec)
        return Failed;
    ByteRules rules;
    if (kindOf(codec, rules) == Kind::Other)
        return _searchDecoded(found, progress);
    return _searchBytes(found, progress);
}

int BookSearcher::_pageOf(qint64 offset) const
{
    // The last page that begins at or before the offset: a page that begins where the next one
    // does (a book opening with a heading) holds nothing.
    const auto &positions = m_source.pagePositions;
    const auto it = std::upper_bound(positions.cbegin(), positions.cend(), offset);
    return int(it - positions.cbegin()) - 1;
}

void BookSearcher::_emit(const std::function<void(const QVector<SearchHit> &)> &found,
                         const QVector<SearchHit> &batch) const
{
    if (!batch.isEmpty())
        found(batch);
}

bool BookSearcher::_accept(SearchHit &hit, QVector<SearchHit> &batch)
{
    if (m_hitCount >= MaxHits)
        return false;
    hit.title = m_source.pageTitles.value(hit.page);
    batch.append(hit);
    ++m_hitCount;
    return true;
}

BookSearcher::Outcome
BookSearcher::_searchBytes(const std::function<void(const QVector<SearchHit> &)> &found,
                           const std::function<void(int)> &progress)
{
    QTextCodec *codec = codecNamed(m_source.codecName);
    ByteRules rules;
    const bool doubleByte = kindOf(codec, rules) == Kind::DoubleByte;

    QVector<Pattern> patterns;
    int longest = 0;
    for (const QString &form : qAsConst(m_forms)) {
        for (const QByteArray &spelling : spellings(codec, form)) {
            Pattern pattern;
            pattern.bytes = spelling;
            if (pattern.bytes.isEmpty())
                continue;
            const auto *b = reinterpret_cast<const uchar *>(pattern.bytes.constData());
            const int n = pattern.bytes.size();
            pattern.fold = QByteArray(n, '\0');
            for (int k = 0; k < n;) {
                const int length = rules.charLength(b + k, b + n);
                if (length == 1 && isAsciiLetter(b[k])) {
                    pattern.fold[k] = 1;
                    pattern.bytes[k] = char(lowerAscii(b[k]));
                }
                k += length;
            }
            const auto *lower = reinterpret_cast<const uchar *>(pattern.bytes.constData());
            pattern.probe = {lower[0], uchar(pattern.fold.at(0) ? 0x20 : 0), lower[n - 1],
                             uchar(pattern.fold.at(n - 1) ? 0x20 : 0), n - 1};
            bool known = false;
            for (const Pattern &other : qAsConst(patterns))
                known = known || (other.bytes == pattern.bytes && other.fold == pattern.fold);
            if (!known) {
                patterns.append(pattern);
                longest = qMax(longest, n);
            }
        }
    }
    if (patterns.isEmpty())
        return Finished;

    QFile file(m_source.path);
    if (!file.open(QIODevice::ReadOnly))
        return Failed;
    const qint64 fileSize = file.size();
    const qint64 step = qMax<qint64>(blockSize, 4 * longest);
    // The bytes a match can reach past the searched part of a block stay for the next block.
    const int keep = longest - 1;
    QByteArray buffer(int(step) + keep, Qt::Uninitialized);
    auto *data = reinterpret_cast<uchar *>(buffer.data());

    qint64 base = 0;     // the file offset of data[0]
    int carry = 0;       // bytes kept from the last block at the start of data
    int walked = 0;      // a character begins here (double-byte encodings)
    int acceptedEnd = 0; // the end of the last match taken: later matches begin after it
    int lastPermille = -1;
    struct Candidate {
        int at;
        int length;
    };
    QVector<Candidate> candidates;
    QVector<SearchHit> batch;

    // Whether a character begins at `at`, walking from the last place known to begin one;
    // moves that place on to `at` or to the first character beginning after it.
    auto beginsCharacter = [&](int at) {
        if (at < walked)
            return false;
        int from = walked;
        for (int j = at - 1; j >= walked; --j) {
            if (data[j] < rules.alone) {
                from = j + 1;
                break;
            }
        }
        const uchar *end = data + buffer.size();
        while (from < at)
            from += rules.charLength(data + from, end);
        walked = from;
        return from == at;
    };

    // The match and the text around it on its line. A block's bytes end where `available` says.
    auto makeHit = [&](int at, int length, int available) {
        // One converter for the pieces of a match (the encodings it serves keep no state
        // between whole characters).
        QTextCodec::ConverterState state;
        auto decode = [&](int from, int count) {
            const char *bytes = buffer.constData() + from;
            return doubleByte ? codec->toUnicode(bytes, count, &state)
                              : codec->toUnicode(bytes, count);
        };
        SearchHit hit;
        hit.offset = base + at;
        hit.page = _pageOf(hit.offset);
        hit.matched = decode(at, length);

        int start = at;
        const int floor = qMax(0, at - ContextBytes);
        while (start > floor && data[start - 1] != '\n')
            --start;
        const bool lineStart = start > 0 ? data[start - 1] == '\n' : base == 0;
        const bool cutBefore = !lineStart;
        if (cutBefore) {
            if (doubleByte) {
                int s = at;
                for (int j = at - 1; j >= start; --j) {
                    if (data[j] < rules.alone) {
                        s = j + 1;
                        break;
                    }
                }
                start = s;
            } else {
                while (start < at && (data[start] & 0xC0) == 0x80)
                    ++start;
            }
        }
        int end = at + length;
        const int ceiling = qMin(available, end + ContextBytes);
        if (doubleByte) {
            const uchar *limit = data + ceiling;
            while (end < ceiling && data[end] != '\n' &&
                   data + end + rules.charLength(data + end, limit) <= limit)
                end += rules.charLength(data + end, limit);
        } else {
            while (end < ceiling && data[end] != '\n')
                ++end;
            if (end < available && data[end] != '\n')
                while (end > at + length && (data[end] & 0xC0) == 0x80)
                    --end;
        }
        const bool cutAfter = end < available && data[end] != '\n' && data[end] != '\r';
        const QString before = leadingTrimmed(plainContext(decode(start, at - start)));
        const QString after = plainContext(decode(at + length, end - at - length));
        hit.before = keepEnd(before, CharsBefore, cutBefore && !before.isEmpty());
        hit.after = keepStart(after, CharsAfter, cutAfter);
        return hit;
    };

    for (;;) {
        if (*m_stop)
            return Stopped;
        const qint64 got = file.read(buffer.data() + carry, step);
        if (got < 0)
            return Failed;
        const int length = carry + int(got);
        const bool last = got < step || base + length >= fileSize;
        const int searchEnd = last ? length : length - keep;

        candidates.clear();
        for (const Pattern &pattern : qAsConst(patterns)) {
            const int n = pattern.bytes.size();
            const int to = qMin(searchEnd, length - n + 1);
            for (int i = probe(data, 0, to, pattern.probe); i < to;
                 i = probe(data, i + 1, to, pattern.probe)) {
                if (pattern.matches(data + i))
                    candidates.append({i, n});
            }
        }
        if (patterns.size() > 1)
            std::sort(candidates.begin(), candidates.end(),
                      [](const Candidate &a, const Candidate &b) { return a.at < b.at; });

        batch.clear();
        for (const Candidate &candidate : qAsConst(candidates)) {
            if (candidate.at < acceptedEnd)
                continue;
            if (doubleByte && !beginsCharacter(candidate.at))
                continue;
            SearchHit hit = makeHit(candidate.at, candidate.length, length);
            if (!_accept(hit, batch)) {
                _emit(found, batch);
                return Capped;
            }
            acceptedEnd = candidate.at + candidate.length;
            walked = qMax(walked, acceptedEnd);
        }
        _emit(found, batch);

        const int permille = fileSize > 0 ? int((base + searchEnd) * 1000 / fileSize) : 1000;
        if (progress && permille != lastPermille) {
            lastPermille = permille;
            progress(permille);
        }
        if (afterStep)
            afterStep();
        if (last)
            return Finished;

        // On to the next block, which begins with the bytes kept from this one.
        if (doubleByte && walked < searchEnd)
            beginsCharacter(searchEnd);
        std::memmove(data, data + searchEnd, size_t(keep));
        base += searchEnd;
        carry = keep;
        walked = qMax(0, walked - searchEnd);
        acceptedEnd = qMax(0, acceptedEnd - searchEnd);
    }
}

BookSearcher::Outcome
BookSearcher::_searchDecoded(const std::function<void(const QVector<SearchHit> &)> &found,
                             const std::function<void(int)> &progress)
{
    QTextCodec *codec = codecNamed(m_source.codecName);
    QFile file(m_source.path);
    if (!file.open(QIODevice::ReadOnly))
        return Failed;
    const qint64 fileSize = file.size();
    const auto &positions = m_source.pagePositions;
    int lastPermille = -1;
    QVector<SearchHit> batch;
    for (int page = 0; page < positions.size(); ++page) {
        if (*m_stop)
            return Stopped;
        const qint64 start = positions.at(page);
        const qint64 end = page + 1 < positions.size() ? positions.at(page + 1) : fileSize;
        if (end <= start || !file.seek(start))
            continue;
        // Each page decoded on its own, as the page reads do.
        const QString text = codec->toUnicode(file.read(end - start));

        struct Found {
            int at;
            int length;
        };
        QVector<Found> matches;
        for (const QString &form : qAsConst(m_forms)) {
            for (int i = text.indexOf(form, 0, Qt::CaseInsensitive); i >= 0;
                 i = text.indexOf(form, i + 1, Qt::CaseInsensitive))
                matches.append({i, form.size()});
        }
        std::sort(matches.begin(), matches.end(),
                  [](const Found &a, const Found &b) { return a.at < b.at; });

        batch.clear();
        int takenEnd = 0;
        for (const Found &match : qAsConst(matches)) {
            if (match.at < takenEnd)
                continue;
            SearchHit hit;
            hit.page = page;
            hit.charOffset = match.at;
            hit.matched = text.mid(match.at, match.length);
            const int lineStart = text.lastIndexOf(QLatin1Char('\n'), match.at) + 1;
            int lineEnd = text.indexOf(QLatin1Char('\n'), match.at + match.length);
            if (lineEnd < 0)
                lineEnd = text.size();
            const QString before =
                leadingTrimmed(plainContext(text.mid(lineStart, match.at - lineStart)));
            const int afterStart = match.at + match.length;
            const QString after = plainContext(text.mid(afterStart, lineEnd - afterStart));
            hit.before = keepEnd(before, CharsBefore, false);
            hit.after = keepStart(after, CharsAfter, false);
            if (!_accept(hit, batch)) {
                _emit(found, batch);
                return Capped;
            }
            takenEnd = match.at + match.length;
        }
        _emit(found, batch);
        const int permille = fileSize > 0 ? int(end * 1000 / fileSize) : 1000;
        if (progress && permille != lastPermille) {
            lastPermille = permille;
            progress(permille);
        }
        if (afterStep)
            afterStep();
    }
    return Finished;
}

int BookSearcher::pageCharOffset(const SearchSource &source, int page, qint64 offset)
{
    if (page < 0 || page >= source.pagePositions.size())
        return -1;
    const qint64 start = source.pagePositions.at(page);
    QTextCodec *codec = codecNamed(source.codecName);
    QFile file(source.path);
    if (!codec || offset < start || !file.open(QIODevice::ReadOnly) || !file.seek(start))
        return -1;
    // Decoded as the page read decodes it, so a byte-order mark at the file's start is left
    // out here as it is there.
    return codec->toUnicode(file.read(offset - start)).size();
}
