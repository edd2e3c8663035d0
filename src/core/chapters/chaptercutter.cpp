// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chapters/chaptercutter.h"

#include <QFile>
#include <QTextCodec>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace
{

constexpr qint64 BlockSize = 256 * 1024;

enum class Counting { Utf8, DoubleByte, Utf16LE, Utf16BE, Decoded };

Counting countingOf(QTextCodec *codec)
{
    const QByteArray name = codec->name();
    if (name == "UTF-8")
        return Counting::Utf8;
    if (name == "UTF-16BE")
        return Counting::Utf16BE;
    if (name.startsWith("UTF-16"))
        return Counting::Utf16LE;
    if (name == "GBK" || name == "GB18030" || name == "GB18030-GBK" || name == "GB2312" ||
        name.startsWith("Big5"))
        return Counting::DoubleByte;
    return Counting::Decoded;
}

qint64 readAt(QFile &file, qint64 position, char *to, qint64 count)
{
    const int fd = file.handle();
    if (fd >= 0) {
        ssize_t n;
        do {
            n = ::pread(fd, to, size_t(count), off_t(position));
        } while (n < 0 && errno == EINTR);
        return n;
    }
    if (!file.seek(position))
        return -1;
    return file.read(to, count);
}

// Walks the bytes of a range line by line, counting each line's characters without decoding
// where the encoding allows: UTF-8 counts every byte that starts a character (one code unit,
// two for a character beyond the basic plane), GBK and Big5 one per character of one or two
// bytes (GB18030's four-byte characters two), UTF-16 every code unit.
class LineCounter
{
public:
    LineCounter(QFile &file, QTextCodec *codec)
        : m_file(file), m_counting(countingOf(codec)),
          m_decoder(codec->makeDecoder(QTextCodec::IgnoreHeader))
    {
    }
    ~LineCounter() { delete m_decoder; }
    LineCounter(const LineCounter &) = delete;
    LineCounter &operator=(const LineCounter &) = delete;

    // Calls line(start, characters) for every line that starts in [from, to), the last one
    // ending at `to`. False when the file could not be read.
    template <typename Line> bool walk(qint64 from, qint64 to, Line line)
    {
        QByteArray block(int(BlockSize), Qt::Uninitialized);
        const bool utf16 = m_counting == Counting::Utf16LE || m_counting == Counting::Utf16BE;
        qint64 lineStart = from;
        qint64 chars = 0;
        qint64 position = from;
        while (position < to) {
            const qint64 got =
                readAt(m_file, position, block.data(), qMin(BlockSize, to - position));
            if (got <= 0)
                return false;
            const uchar *b = reinterpret_cast<const uchar *>(block.constData());
            qint64 i = 0;
            if (utf16) {
                // Whole code units from an even position; an odd byte is read again next time.
                const qint64 units = got / 2;
                for (qint64 u = 0; u < units; ++u) {
                    const uchar *p = b + 2 * u;
                    const ushort unit = m_counting == Counting::Utf16BE ? ushort(p[0] << 8 | p[1])
                                                                        : ushort(p[1] << 8 | p[0]);
                    ++chars;
                    if (unit == 0x000a) {
                        line(lineStart, chars);
                        lineStart = position + 2 * (u + 1);
                        chars = 0;
                    }
                }
                position += 2 * units;
                if (units == 0)
                    break;
                continue;
            }
            qint64 blockStart = 0;
            if (m_counting == Counting::Decoded) {
                for (qint64 k = 0; k < got; ++k) {
                    if (b[k] != '\n')
                        continue;
                    chars +=
                        m_decoder
                            ->toUnicode(block.constData() + blockStart, int(k + 1 - blockStart))
                            .size();
                    blockStart = k + 1;
                    line(lineStart, chars);
                    lineStart = position + k + 1;
                    chars = 0;
                }
                chars += m_decoder->toUnicode(block.constData() + blockStart, int(got - blockStart))
                             .size();
                position += got;
                continue;
            }
            // A character cut by the block's end is read again whole with the next block.
            const bool more = position + got < to;
            while (i < got) {
                const uchar c = b[i];
                if (c == '\n') {
                    ++chars;
                    ++i;
                    line(lineStart, chars);
                    lineStart = position + i;
                    chars = 0;
                    continue;
                }
                if (m_counting == Counting::Utf8) {
                    if ((c & 0xc0) != 0x80)
                        chars += c >= 0xf0 ? 2 : 1;
                    ++i;
                    continue;
                }
                // GBK and Big5: a character of one or two bytes, four in GB18030. A trail byte
                // is never '\n', so a character cannot hide a line end.
                qint64 n = 1;
                if (c >= 0x81 && c <= 0xfe) {
                    if (i + 1 >= got && more && i > 0)
                        break;
                    n = 2;
                    if (i + 1 < got && b[i + 1] >= '0' && b[i + 1] <= '9') {
                        if (i + 3 >= got && more && i > 0)
                            break;
                        n = 4;
                        ++chars;
                    } else if (i + 1 < got && b[i + 1] == '\n') {
                        n = 1;
                    }
                }
                ++chars;
                i += n;
            }
            position += qMin(i, got);
            if (i > got)
                break; // the last character runs past the range
        }
        if (lineStart < to)
            line(lineStart, chars);
        return true;
    }

private:
    QFile &m_file;
    Counting m_counting;
    QTextDecoder *m_decoder;
};

// How many characters the bytes of a page can hold at most: no cut is needed below the limit.
qint64 mostCharacters(QTextCodec *codec, qint64 bytes)
{
    const Counting counting = countingOf(codec);
    if (counting == Counting::Utf16LE || counting == Counting::Utf16BE)
        return bytes / 2 + 1;
    if (counting == Counting::Decoded)
        return bytes * 2; // an unknown encoding: measured whenever in doubt
    return bytes;
}

QString partTitle(const QString &title, int part)
{
    return QStringLiteral("%1 (%2)").arg(title).arg(part);
}

} // namespace

qint64 ChapterCutter::countCharacters(QFile &file, QTextCodec *codec, qint64 from, qint64 to)
{
    if (!codec || from >= to)
        return 0;
    LineCounter counter(file, codec);
    qint64 total = 0;
    if (!counter.walk(from, to, [&total](qint64, qint64 chars) { total += chars; }))
        return -1;
    return total;
}

ChapterPages ChapterCutter::cut(const ChapterPages &pages, QFile &file, QTextCodec *codec,
                                const QString &bookName, int limit)
{
    if (limit <= 0 || !codec || pages.positions.isEmpty())
        return pages;
    const qint64 fileSize = file.size();
    ChapterPages out;
    for (int i = 0; i < pages.size(); ++i) {
        const qint64 start = pages.positions.at(i);
        const qint64 end = i + 1 < pages.size() ? pages.positions.at(i + 1) : fileSize;
        out.append(pages.titles.at(i), start);
        if (end <= start || mostCharacters(codec, end - start) <= limit)
            continue;
        // Parts of whole lines: a line that would take the part past the limit starts the next.
        const QString title = i == 0 ? bookName : pages.titles.at(i);
        QList<qint64> cuts;
        qint64 partChars = 0;
        LineCounter counter(file, codec);
        const bool read = counter.walk(start, end, [&](qint64 lineStart, qint64 chars) {
            if (partChars > 0 && partChars + chars > limit) {
                cuts.append(lineStart);
                partChars = 0;
            }
            partChars += chars;
        });
        if (!read)
            continue;
        int part = 2;
        for (const qint64 at : qAsConst(cuts))
            out.append(partTitle(title, part++), at);
    }
    return out;
}
