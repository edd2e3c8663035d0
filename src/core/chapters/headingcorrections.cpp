// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chapters/headingcorrections.h"

#include <QFile>
#include <QStringList>
#include <QTextCodec>

#include "core/chapters/rulepager.h"

#include <algorithm>
#include <cstring>

namespace
{

// Lays the user's corrections over the pages a rule found, and writes them to and reads them from
// a short text. Corrections are byte positions: apply first drops the pages taken back, then moves
// each added position to the start of its line, titles it from that line and inserts it in file
// order. Line starts are found by reading backwards in blocks of this many bytes; the number must
// stay even, or the blocks would split UTF-16 units.
constexpr qint64 StepBack = 4096;

bool isUtf16(QTextCodec *codec)
{
    return codec->name().startsWith("UTF-16");
}

// Only this name is big-endian; plain "UTF-16" passes isUtf16 and is read as little-endian.
bool isBigEndian(QTextCodec *codec)
{
    return codec->name() == "UTF-16BE";
}

// A failed seek or a position below zero gives an empty array, and near the end of the file fewer
// bytes come back than asked for. A caller that needs the whole block must compare the size.
QByteArray readAt(QFile &file, qint64 position, qint64 count)
{
    if (position < 0 || !file.seek(position))
        return QByteArray();
    return file.read(count);
}

// The line that starts at `start`, decoded, without its line end; at most MaxLineBytes.
QString lineAt(QFile &file, QTextCodec *codec, qint64 start)
{
    const QByteArray bytes = readAt(file, start, RulePager::MaxLineBytes);
    // In UTF-16 the byte 0x0A can be half of another character (上 is U+4E0A), so line ends are
    // looked for as whole units at even offsets.
    if (isUtf16(codec)) {
        const bool big = isBigEndian(codec);
        for (int i = 0; i + 1 < bytes.size(); i += 2) {
            const uchar a = uchar(bytes.at(i));
            const uchar b = uchar(bytes.at(i + 1));
            if ((big ? (a == 0 && b == '\n') : (a == '\n' && b == 0))) {
                // Only the book's first line can begin with a byte order mark; further on the
                // decoder is told not to look for one.
                QTextCodec::ConverterState state(start == 0 ? QTextCodec::DefaultConversion
                                                            : QTextCodec::IgnoreHeader);
                return codec->toUnicode(bytes.constData(), i, &state);
            }
        }
        return codec->toUnicode(bytes);
    }
    // The last line may have no line end and then runs to the end of the bytes read.
    const int end = bytes.indexOf('\n');
    return codec->toUnicode(bytes.left(end < 0 ? bytes.size() : end));
}

} // namespace

void HeadingCorrections::makeHeading(qint64 lineStart)
{
    notHeadings.removeAll(lineStart);
    if (!headings.contains(lineStart))
        headings.append(lineStart);
}

void HeadingCorrections::makeNotHeading(qint64 lineStart)
{
    headings.removeAll(lineStart);
    if (!notHeadings.contains(lineStart))
        notHeadings.append(lineStart);
}

void HeadingCorrections::clear(qint64 lineStart)
{
    headings.removeAll(lineStart);
    notHeadings.removeAll(lineStart);
}

QString HeadingCorrections::toValue() const
{
    QStringList parts;
    for (const qint64 p : headings)
        parts.append(QLatin1Char('+') + QString::number(p));
    for (const qint64 p : notHeadings)
        parts.append(QLatin1Char('-') + QString::number(p));
    return parts.join(QLatin1Char(' '));
}

HeadingCorrections HeadingCorrections::fromValue(const QString &value)
{
    HeadingCorrections corrections;
    for (const QString &part : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The digits are checked by hand because toLongLong takes a sign too: "+-5" would
        // otherwise be read as -5.
        if (part.size() < 2 || !std::all_of(part.cbegin() + 1, part.cend(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            }))
            continue;
        // False for a number too large for 64 bits, which is passed over like any other unreadable
        // part.
        bool ok = false;
        const qint64 position = part.midRef(1).toLongLong(&ok);
        if (!ok || position < 0)
            continue;
        // Adding through these methods keeps each position in one list even if the text names it
        // twice: "+5 -5" leaves 5 as no heading.
        if (part.at(0) == QLatin1Char('+'))
            corrections.makeHeading(position);
        else if (part.at(0) == QLatin1Char('-'))
            corrections.makeNotHeading(position);
    }
    return corrections;
}

// The search covers the bytes before `position`, not the one at it: a position on a line end
// belongs to the line it closes, and the next byte starts a new line. The file's size itself is
// accepted and gives the start of what follows the last line end.
qint64 HeadingCorrections::lineStartAt(QFile &file, QTextCodec *codec, qint64 position)
{
    if (!codec || position < 0 || position > file.size())
        return -1;
    if (isUtf16(codec)) {
        const bool big = isBigEndian(codec);
        qint64 unit = position & ~qint64(1); // the code unit that holds the byte
        while (unit > 0) {
            // From 10000 the blocks read are 5904 to 10000, 1808 to 5904 and 0 to 1808, stopping
            // at the first that holds a line end.
            const qint64 from = qMax<qint64>(0, unit - StepBack);
            const QByteArray bytes = readAt(file, from, unit - from);
            // A short block might hide a line end, so the search gives up instead of returning a
            // start that is too early.
            if (bytes.size() != unit - from)
                return -1;
            // Block and unit both start at even offsets, so stepping by two stays on whole units.
            // The line starts two bytes after the line end found.
            for (qint64 i = bytes.size() - 2; i >= 0; i -= 2) {
                const uchar a = uchar(bytes.at(int(i)));
                const uchar b = uchar(bytes.at(int(i + 1)));
                if (big ? (a == 0 && b == '\n') : (a == '\n' && b == 0))
                    return from + i + 2;
            }
            unit = from;
        }
        return 0;
    }
    qint64 end = position;
    while (end > 0) {
        const qint64 from = qMax<qint64>(0, end - StepBack);
        const QByteArray bytes = readAt(file, from, end - from);
        if (bytes.size() != end - from)
            return -1;
        const void *nl = memrchr(bytes.constData(), '\n', size_t(bytes.size()));
        if (nl)
            return from + (static_cast<const char *>(nl) - bytes.constData()) + 1;
        end = from;
    }
    return 0;
}

ChapterPages HeadingCorrections::apply(const ChapterPages &pages, QFile &file, QTextCodec *codec,
                                       const QString &bookName) const
{
    // Besides saving work, this ensures that `out` has a first page, which the searches from
    // cbegin() + 1 below rely on.
    if (isEmpty() || !codec || pages.positions.isEmpty())
        return pages;
    ChapterPages out;
    for (int i = 0; i < pages.size(); ++i) {
        // Compared with the page's exact first byte; unlike the added headings, these positions
        // are not moved to a line start.
        if (i > 0 && notHeadings.contains(pages.positions.at(i)))
            continue;
        out.append(pages.titles.at(i), pages.positions.at(i));
    }
    const qint64 size = file.size();
    QList<qint64> added;
    for (const qint64 p : headings) {
        if (p < 0 || p >= size)
            continue;
        const qint64 start = lineStartAt(file, codec, p);
        // Two positions inside one line lead to the same start and make one page. A start that was
        // taken back stays taken back.
        if (start < 0 || notHeadings.contains(start) || added.contains(start))
            continue;
        // Already a heading: kept as the rule found it.
        if (std::find(out.positions.cbegin() + 1, out.positions.cend(), start) !=
            out.positions.cend())
            continue;
        QString title = lineAt(file, codec, start).trimmed();
        // A line that is nothing but the book name keeps it, as cutting it would leave no title.
        if (!bookName.isEmpty() && title.startsWith(bookName) && title.size() > bookName.size())
            title = title.mid(bookName.size()).trimmed();
        if (title.isEmpty())
            continue;
        // Cut to 59 characters, so that with the ellipsis it has 60.
        if (title.size() > MaxTitleLength)
            title = title.left(MaxTitleLength - 1) + QChar(0x2026); // …
        added.append(start);
        // After every page that starts before it or at the same byte (the first page stays
        // first when the line is the book's first).
        const auto at = std::upper_bound(out.positions.cbegin() + 1, out.positions.cend(), start);
        // With pages at 0, 100 and 500, a line at 300 goes in at index 2, and a line at 0 at index
        // 1. Titles and positions take the same index, or they would no longer match.
        const int index = int(at - out.positions.cbegin());
        out.titles.insert(index, title);
        out.positions.insert(index, start);
    }
    return out;
}
