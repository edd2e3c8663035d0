// SPDX-License-Identifier: GPL-3.0-or-later
// quorvel-bramoli-book: prints what the reader's own book engine makes of a file (its codec,
// its pages, the text of a page), so that a surprising split can be explained without the GUI.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextCodec>

#include "core/book/bookbrowser.h"
#include "core/chapters/headingchoice.h"
#include "core/encoding/bookencoding.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

enum ExitCode { Opened = 0, CannotOpen = 1, UsageError = 2 };

const char *const Usage =
    "usage: quorvel-bramoli-book [--encoding UTF-8|GBK|Big5|UTF-16] [--headings standard|labels] "
    "toc FILE | page FILE N | preview FILE N BYTES";

// Standard output carries only the data; the engine's debug lines would corrupt it, and
// its warnings belong to standard error.
void messageToStderr(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

void writeOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

int fail(const QString &file, const char *what)
{
    std::fprintf(stderr, "quorvel-bramoli-book: %s: %s\n", file.toLocal8Bit().constData(), what);
    return CannotOpen;
}

int usage()
{
    std::fprintf(stderr, "%s\n", Usage);
    return UsageError;
}

// Standard output in large pieces: the table of a big book has tens of thousands of lines,
// and building it whole first would cost the memory (and the page faults) of two copies. The
// pieces go into one buffer that is written out whenever the next would not fit.
class Output
{
public:
    Output() : m_buffer(Capacity) {}
    ~Output() { flush(); }
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    void append(const char *bytes, size_t size)
    {
        if (m_used + size > Capacity) {
            flush();
            if (size > Capacity) {
                std::fwrite(bytes, 1, size, stdout);
                return;
            }
        }
        std::memcpy(m_buffer.data() + m_used, bytes, size);
        m_used += size;
    }
    void append(const QByteArray &bytes) { append(bytes.constData(), size_t(bytes.size())); }
    void append(char c) { append(&c, 1); }
    // The text as QString::toUtf8 gives it, written in place for the common case (no surrogate
    // halves) instead of through a string of its own per title.
    void appendUtf8(const QString &text)
    {
        const QChar *const chars = text.constData();
        const size_t length = size_t(text.size());
        if (3 * length > Capacity ||
            std::any_of(chars, chars + length, [](QChar c) { return c.isSurrogate(); })) {
            append(text.toUtf8());
            return;
        }
        if (m_used + 3 * length > Capacity)
            flush();
        char *out = m_buffer.data() + m_used;
        for (size_t i = 0; i < length; ++i) {
            const ushort u = chars[i].unicode();
            if (u < 0x80) {
                *out++ = char(u);
            } else if (u < 0x800) {
                *out++ = char(0xc0 | u >> 6);
                *out++ = char(0x80 | (u & 0x3f));
            } else {
                *out++ = char(0xe0 | u >> 12);
                *out++ = char(0x80 | (u >> 6 & 0x3f));
                *out++ = char(0x80 | (u & 0x3f));
            }
        }
        m_used = size_t(out - m_buffer.data());
    }
    // Decimal digits, without a temporary string.
    void appendNumber(qint64 number)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        append(digits, size_t(end - digits));
    }
    void flush()
    {
        std::fwrite(m_buffer.data(), 1, m_used, stdout);
        m_used = 0;
    }

private:
    static constexpr size_t Capacity = 64 * 1024;
    std::vector<char> m_buffer;
    size_t m_used = 0;
};

// The page table as printed by "toc": the codec line, then index, first byte and title of
// every page.
void writeTableOfContents(const BookBrowser &book)
{
    Output out;
    out.append(QByteArrayLiteral("codec\t"));
    out.append(encodingName(book.textCodec).toUtf8());
    out.append('\n');
    for (int i = 0; i < book.pageTitles.size(); ++i) {
        out.appendNumber(i);
        out.append('\t');
        out.appendNumber(book.pagePositions.value(i));
        out.append('\t');
        out.appendUtf8(book.pageTitles.at(i));
        out.append('\n');
    }
}

bool toNumber(const QString &text, int *number)
{
    bool ok = false;
    *number = text.toInt(&ok, 10);
    return ok;
}

// The encoding and heading rule asked for, as the settings store them; false for an unknown
// option or value. Options come before the command.
struct Choices {
    QString encoding;
    QString headings;
};

bool takeOptions(QStringList &args, Choices *choices)
{
    const QStringList encodings = chosenEncodings();
    const QStringList rules = {headingRuleName(HeadingRule::Standard),
                               headingRuleName(HeadingRule::Labels)};
    while (args.size() > 1 && args.at(1).startsWith(QLatin1String("--"))) {
        const QString option = args.at(1);
        if (args.size() < 3)
            return false;
        const QString value = args.at(2);
        if (option == QLatin1String("--encoding")) {
            const auto known =
                std::find_if(encodings.cbegin(), encodings.cend(), [&value](const QString &name) {
                    return name.compare(value, Qt::CaseInsensitive) == 0;
                });
            if (known == encodings.cend())
                return false;
            choices->encoding = *known;
        } else if (option == QLatin1String("--headings") && rules.contains(value)) {
            choices->headings = value;
        } else {
            return false;
        }
        args.erase(args.begin() + 1, args.begin() + 3);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(messageToStderr);
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    Choices choices;
    if (!takeOptions(args, &choices))
        return usage();

    const QString command = args.value(1);
    const int expected = command == QLatin1String("toc")       ? 3
                         : command == QLatin1String("page")    ? 4
                         : command == QLatin1String("preview") ? 5
                                                               : -1;
    if (expected < 0 || args.size() != expected)
        return usage();
    int index = 0;
    int byteCount = 0;
    if (expected >= 4 && !toNumber(args.at(3), &index))
        return usage();
    if (expected == 5 && (!toNumber(args.at(4), &byteCount) || byteCount < 0))
        return usage();

    const QString path = args.at(2);
    const QFileInfo info(path);
    if (!info.exists())
        return fail(path, "no such file");
    if (info.isDir())
        return fail(path, "is a directory");
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        return fail(path, "cannot be read");
    probe.close();
    const QString name = info.baseName();
    if (name.isEmpty())
        return fail(path, "the file name gives no book name");

    // The book is told what it is and how to read it; no settings are read or written, so the
    // user's own library, history and positions stay untouched.
    BookSource source;
    source.name = name;
    source.path = path;
    source.encoding = choices.encoding;
    source.headings = choices.headings;
    BookBrowser book{source};

    const bool opened = book.textCodec && !book.pageTitles.isEmpty();
    if (command == QLatin1String("toc"))
        writeTableOfContents(book);
    int code = Opened;
    if (!opened)
        code = fail(path, "cannot be opened as a book");
    else if (command == QLatin1String("page"))
        writeOut(book.pageContent(index).toUtf8());
    else if (command == QLatin1String("preview"))
        writeOut(book.pagePreview(index, byteCount).toUtf8());
    std::fflush(stdout);
#ifndef QB_SANITIZED
    // Everything is said: the process ends here rather than take the page table apart title by
    // title (tens of thousands for a big book) and the libraries' state piece by piece, which
    // the system releases at once. Sanitized builds end normally: their leak check runs at exit.
    std::fflush(stderr);
    std::_Exit(code);
#else
    return code;
#endif
}
