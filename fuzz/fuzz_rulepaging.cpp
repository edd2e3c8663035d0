// SPDX-License-Identifier: GPL-3.0-or-later
// A book of any bytes paged by the chapter rules other than the heading scan's, against the
// plainest reading: every line decoded on its own and given to the rule's test.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>

#include "core/chapters/chapterrule.h"
#include "core/chapters/chapterrulematcher.h"
#include "core/chapters/rulepager.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

// Picked by (data[1] & 7) % 6, so 6 and 7 fall back on the first two; a new entry needs the 6
// raised as well.
const char *const Codecs[] = {"UTF-8", "GBK", "Big5-HKSCS", "UTF-16LE", "UTF-16BE", "GB18030"};
const char16_t *const BookNames[] = {u"", u"书名", u"第", u"Chapter"};
// Expressions of every kind the search for candidates knows: one literal, several, none, ASCII,
// look-arounds, and one that backtracks badly.
const char16_t *const Patterns[] = {
    u"^\\s*第.{1,9}[章回]",
    u"(?<=[　\\s])(?:序章|楔子|第\\s{0,4}[一二三四五六七八九十〇两]+\\s{0,4}(?:章|回))",
    u"^\\s*\\d{1,4}[.、]\\S",
    u"Chapter \\d+|【",
    u"[十卅]",
    u"(a+)+$",
};

// Set once in LLVMFuzzerInitialize and kept for the whole run; each input overwrites the one file
// at bookPath.
std::unique_ptr<QTemporaryDir> scratch;
QString bookPath;

// `lines` counts blank and overlong lines too, because the crowding test at the end of lineByLine
// compares the headings with it.
struct Table {
    QList<QString> titles;
    QList<qint64> positions;
    bool stopped = false;
    qint64 lines = 0;
};

// Cuts the bytes into lines, by code unit for UTF-16 and at byte 0x0A otherwise, and passes each
// line within the length limit to `consider` with the offset of its first byte.
Table lineByLine(const QByteArray &bytes, QTextCodec *codec, const QString &bookName,
                 const ChapterRuleMatcher &matcher)
{
    Table table;
    auto session = matcher.newSession();
    const auto consider = [&](QString line, qint64 start) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        QString title = line.trimmed();
        // The name comes off once, from the title only: with the name 书名, "书名 第一章" becomes "第一章",
        // and a line holding just the name is dropped as empty. The matcher still gets the full
        // line beside it.
        if (!bookName.isEmpty() && title.startsWith(bookName))
            title = title.mid(bookName.size()).trimmed();
        if (title.isEmpty() || title.size() > matcher.maxLineLength())
            return;
        switch (matcher.test(session.get(), line, title)) {
        case ChapterRuleMatcher::Verdict::Heading:
            table.titles.append(title);
            table.positions.append(start);
            break;
        // Later lines are still tested after a stop, but nothing clears the flag again.
        case ChapterRuleMatcher::Verdict::Stopped:
            table.stopped = true;
            break;
        case ChapterRuleMatcher::Verdict::NotHeading:
            break;
        }
    };
    if (codec->name().startsWith("UTF-16")) {
        const bool big = codec->name() == "UTF-16BE";
        QString line;
        qint64 start = 0;
        bool open = false;
        // An odd last byte makes no code unit and is ignored.
        for (int i = 0; i + 1 < bytes.size(); i += 2) {
            const uchar a = uchar(bytes.at(i)), b = uchar(bytes.at(i + 1));
            // Bytes 0A 00 give U+000A in little-endian order but U+0A00 in big-endian, so only the
            // first ends a line.
            const QChar c(big ? ushort(a << 8 | b) : ushort(b << 8 | a));
            open = true;
            if (c == QLatin1Char('\n')) {
                ++table.lines;
                // Only the line at offset 0 loses a byte order mark; its position stays 0.
                if (start == 0 && line.startsWith(QChar(0xFEFF)))
                    line.remove(0, 1);
                // Two bytes per code unit, so the limit is in bytes as in the other branch,
                // without the line end.
                if (2 * line.size() <= RulePager::MaxLineBytes)
                    consider(line, start);
                line.clear();
                start = i + 2;
                open = false;
                continue;
            }
            line.append(c);
        }
        // A last line without a line end counts too; a file ending in one adds no empty line.
        if (open && !line.isEmpty()) {
            ++table.lines;
            if (start == 0 && line.startsWith(QChar(0xFEFF)))
                line.remove(0, 1);
            if (2 * line.size() <= RulePager::MaxLineBytes)
                consider(line, start);
        }
    } else {
        qint64 start = 0;
        while (start < bytes.size()) {
            qint64 end = bytes.indexOf('\n', int(start));
            if (end < 0)
                end = bytes.size();
            ++table.lines;
            if (end - start <= RulePager::MaxLineBytes) {
                // With its line end, as the reader decodes a line: a character cut by the line
                // end shows as a replacement character, unless the decoder takes the line end
                // into it.
                const QByteArray line = bytes.mid(int(start), int(end - start));
                QString text = codec->toUnicode(line + '\n');
                if (end < bytes.size() && text.endsWith(QLatin1Char('\n')))
                    text.chop(1);
                else
                    text = codec->toUnicode(line);
                consider(text, start);
            }
            start = end + 1;
        }
    }
    // More than a third of the lines being headings counts as a stop: of 100 lines, 34 headings do
    // (102 > 100) and 33 do not, once the minimum count is reached.
    if (table.titles.size() >= RulePager::MinCrowdedHeadings &&
        qint64(table.titles.size()) * 3 > table.lines)
        table.stopped = true;
    return table;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    scratch = std::make_unique<QTemporaryDir>(scratchTemplate());
    if (!scratch->isValid())
        std::abort();
    bookPath = scratch->filePath(QStringLiteral("book.txt"));
    return 0;
}

// Pages the same bytes with RulePager and with lineByLine. Both use one matcher, so a difference
// points to how lines are found, decoded or cut, not to the expression.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Two bytes are options alone and test an empty book.
    if (size < 2)
        return 0;
    // Byte 0: the rule (a built-in or an expression); byte 1: the encoding, the book's name,
    // small read blocks or not, parts on two threads or not.
    static std::vector<ChapterRule> rules = [] {
        std::vector<ChapterRule> list;
        for (const ChapterRule &rule : ChapterRule::builtIns()) {
            if (!rule.usesHeadingScanner())
                list.push_back(rule);
        }
        for (const char16_t *pattern : Patterns) {
            ChapterRule rule;
            rule.name = QStringLiteral("fuzz");
            rule.pattern = QString::fromUtf16(pattern);
            list.push_back(rule);
        }
        return list;
    }();
    // The choice depends on the list's length and order, so adding a rule changes what a saved
    // input tests.
    const ChapterRule &rule = rules[data[0] % rules.size()];
    // For example, data[1] = 0x2B picks UTF-16LE, the name 书名, 16-byte blocks and one thread.
    QTextCodec *codec = QTextCodec::codecForName(Codecs[(data[1] & 7) % 6]);
    FUZZ_CHECK(codec);
    const QString bookName = QString::fromUtf16(BookNames[(data[1] >> 3) & 3]);
    RulePager::Options options;
    options.blockSize = (data[1] & 32) ? 16 : 4096;
    options.threads = (data[1] & 64) ? 2 : 1;
    options.minPartBytes = 1;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), int(size - 2));
    {
        // The inner scope closes the file, so that its buffered bytes are written before it is
        // opened for reading.
        QFile file(bookPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            std::abort();
    }
    QFile file(bookPath);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    const ChapterRuleMatcher matcher(rule);
    FUZZ_CHECK(matcher.isValid());
    const RulePaging paged = RulePager(matcher, codec, bookName).run(file, options);
    const Table expected = lineByLine(bytes, codec, bookName, matcher);
    FUZZ_CHECK(paged.stopped == expected.stopped);
    FUZZ_CHECK(paged.stopped == !paged.stopReason.isEmpty());
    // After a stop only the flag and its reason are compared, since the reference goes on
    // collecting headings.
    if (!paged.stopped) {
        FUZZ_CHECK(paged.positions == expected.positions);
        FUZZ_CHECK(paged.titles == expected.titles);
    }
    return 0;
}
