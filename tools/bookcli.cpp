// SPDX-License-Identifier: GPL-3.0-or-later
// quorvel-bramoli-book: prints what the reader's own book engine makes of a file (its codec,
// its pages, the text of a page), so that a surprising split can be explained without the GUI.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTextCodec>

#include "core/book/bookbrowser.h"
#include "core/chapters/chapterrule.h"
#include "core/chapters/headingchoice.h"
#include "core/settings/chapterrulestore.h"
#include "core/cleaning/cleaningrulesjson.h"
#include "core/cleaning/textcleaner.h"
#include "core/export/bookexport.h"
#include "core/script/chineseconverter.h"
#include "core/settings/readerconfig.h"
#include "core/encoding/bookencoding.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{

enum ExitCode { Opened = 0, CannotOpen = 1, UsageError = 2 };

const char *const Usage =
    "usage: quorvel-bramoli-book [--encoding UTF-8|GBK|Big5|UTF-16] [--headings RULE] "
    "[--chapter-limit CHARACTERS] "
    "[--script simplified|traditional] "
    "[--clean RULES.json] toc FILE | page FILE N | preview FILE N BYTES | epub FILE OUT.epub";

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
    // The key of the rule asked for; empty: the book engine picks one, as for a new book.
    QString headings;
    // The rules it is looked up in: the built-ins, and the user's once one of them is asked for.
    QList<ChapterRule> rules;
    int chapterLimit = ChapterRuleKeys::DefaultChapterLimit;
    // A JSON file of cleaning rules, applied to the text of "page", "preview" and "epub".
    QString cleanRules;
    TextScript::Script script = TextScript::AsWritten;
};

// A rule by its key (every built-in's: standard, labels, wide, brackets, english, numbered) or
// one of the user's by its key or name, read from the user's own settings without writing them.
bool chooseRule(const QString &name, Choices *choices)
{
    bool builtIn = false;
    ChapterRule rule = ChapterRule::builtIn(name, &builtIn);
    bool found = builtIn;
    if (!found) {
        const QSettings settings(QStringLiteral("quorvel"), QStringLiteral("quorvel-bramoli"));
        QList<ChapterRule> own;
        ChapterRuleStore::parseJson(
            settings.value(ChapterRuleKeys::Group + QLatin1Char('/') + ChapterRuleKeys::UserRules)
                .toString()
                .toUtf8(),
            &own, nullptr);
        for (const ChapterRule &r : qAsConst(own)) {
            if (!found && (r.key == name || r.name == name)) {
                rule = r;
                found = true;
            }
        }
    }
    if (!found)
        return false;
    if (!builtIn) {
        if (rule.key.isEmpty())
            rule.key = ChapterRule::userKey(0);
        choices->rules = ChapterRule::builtIns();
        choices->rules.append(rule);
    }
    choices->headings = rule.key;
    return true;
}

bool takeOptions(QStringList &args, Choices *choices)
{
    const QStringList encodings = chosenEncodings();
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
        } else if (option == QLatin1String("--clean")) {
            choices->cleanRules = value;
        } else if (option == QLatin1String("--headings")) {
            if (!chooseRule(value, choices))
                return false;
        } else if (option == QLatin1String("--chapter-limit")) {
            bool ok = false;
            choices->chapterLimit = value.toInt(&ok);
            if (!ok || choices->chapterLimit < 0)
                return false;
        } else if (option == QLatin1String("--script") && (value == QLatin1String("simplified") ||
                                                           value == QLatin1String("traditional"))) {
            choices->script = value == QLatin1String("simplified") ? TextScript::Simplified
                                                                   : TextScript::Traditional;
        } else {
            return false;
        }
        args.erase(args.begin() + 1, args.begin() + 3);
    }
    return true;
}

// The export's options may also follow its arguments ("epub FILE OUT.epub --script traditional"):
// they are moved in front of the command, in their order. The other commands take them first only.
void optionsFirst(QStringList &args)
{
    int command = 1;
    while (command + 1 < args.size() && args.at(command).startsWith(QLatin1String("--")))
        command += 2;
    if (args.value(command) != QLatin1String("epub"))
        return;
    QStringList options;
    for (int i = command + 1; i + 1 < args.size();) {
        if (args.at(i).startsWith(QLatin1String("--"))) {
            options << args.takeAt(i);
            options << args.takeAt(i);
        } else {
            ++i;
        }
    }
    for (int i = options.size() - 1; i >= 0; --i)
        args.insert(1, options.at(i));
}

#ifdef QB_BOOK_TOOL_EPUB
// A text as the reader shows it: cleaned by the rules (those stopped are named on standard
// error), then in the script asked for.
// The book as the reader shows it, written to `target`; 0 when written.
int exportEpub(const BookBrowser &book, const QString &path, const QString &target,
               TextScript::Script script, const QVector<CleaningRule> &rules)
{
    if (script != TextScript::AsWritten && !ChineseConverter::isAvailable(script))
        return fail(path, "the script conversion is not available (OpenCC data missing)");
    BookExport source;
    source.bookName = book.bookName;
    source.path = path;
    source.codec = book.textCodec;
    source.pageTitles = book.pageTitles;
    source.pagePositions = book.pagePositions;
    showAsTheReaderDoes(source, std::make_shared<const TextCleaner>(rules, book.bookName), script,
                        [](const CleanedText &cleaned) {
                            for (const CleanedText::StoppedRule &stopped : cleaned.stoppedRules())
                                std::fprintf(stderr, "quorvel-bramoli-book: %s\n",
                                             stopped.message().toLocal8Bit().constData());
                        });
    const EpubResult result = exportBookAsEpub(source, target);
    if (result.status != EpubResult::Written)
        return fail(target, result.error.toLocal8Bit().constData());
    return Opened;
}
#endif

// The rules of a cleaning rules file (those switched on apply); false, with the reason on
// standard error, for a file that cannot be read or is refused.
bool readCleaningRules(const QString &path, QVector<CleaningRule> *rules)
{
    QFile file(path);
    QString error;
    if (!file.open(QIODevice::ReadOnly))
        error = QStringLiteral("cannot be read");
    else if (!CleaningRulesJson::read(file.readAll(), rules, &error))
        error = QStringLiteral("refused: ") + error;
    if (error.isEmpty())
        return true;
    std::fprintf(stderr, "quorvel-bramoli-book: %s: %s\n", path.toLocal8Bit().constData(),
                 error.toLocal8Bit().constData());
    return false;
}

// A page's text as the reader shows it with these rules; the rules it stopped on standard error.
QString cleaned(const QString &text, const QVector<CleaningRule> &rules, const QString &book)
{
    if (rules.isEmpty())
        return text;
    const CleanedText result = TextCleaner(rules, book).cleanPage(text);
    for (const CleanedText::StoppedRule &stopped : result.stoppedRules())
        std::fprintf(stderr, "quorvel-bramoli-book: %s\n",
                     stopped.message().toLocal8Bit().constData());
    return result.text();
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(messageToStderr);
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    optionsFirst(args);
    Choices choices;
    if (!takeOptions(args, &choices))
        return usage();

    const QString command = args.value(1);
    const int expected = command == QLatin1String("toc")       ? 3
                         : command == QLatin1String("page")    ? 4
                         : command == QLatin1String("preview") ? 5
                         : command == QLatin1String("epub")    ? 4
                                                               : -1;
    if (expected < 0 || args.size() != expected)
        return usage();
    if (!choices.cleanRules.isEmpty() && command != QLatin1String("page") &&
        command != QLatin1String("preview") && command != QLatin1String("epub"))
        return usage();
    int index = 0;
    int byteCount = 0;
    if (expected >= 4 && command != QLatin1String("epub") && !toNumber(args.at(3), &index))
        return usage();
    if (expected == 5 && (!toNumber(args.at(4), &byteCount) || byteCount < 0))
        return usage();
#ifndef QB_BOOK_TOOL_EPUB
    // The export needs libzip and OpenCC, whose loading would slow the start of every other
    // command by milliseconds: it is a program of its own beside this one, built from this file.
    if (command == QLatin1String("epub")) {
        const QByteArray exporter = QFile::encodeName(QCoreApplication::applicationDirPath() +
                                                      QStringLiteral("/quorvel-bramoli-book-epub"));
        argv[0] = const_cast<char *>(exporter.constData());
        ::execv(exporter.constData(), argv);
        return fail(QFile::decodeName(exporter), "cannot be started");
    }
#endif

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
    QVector<CleaningRule> rules;
    if (!choices.cleanRules.isEmpty() && !readCleaningRules(choices.cleanRules, &rules))
        return CannotOpen;

    // The book is told what it is and how to read it; no settings are read or written, so the
    // user's own library, history and positions stay untouched.
    BookSource source;
    source.name = name;
    source.path = path;
    source.encoding = choices.encoding;
    if (!choices.headings.isEmpty())
        source.headings = HeadingChoice{choices.headings, choices.chapterLimit}.value();
    source.rules = choices.rules;
    source.chapterLimit = choices.chapterLimit;
    BookBrowser book{source};

    const bool opened = book.textCodec && !book.pageTitles.isEmpty();
    if (opened) {
        // Which rule paged the book, on standard error so that the table stays as it is.
        if (!book.pagingProblem.isEmpty())
            std::fprintf(stderr, "quorvel-bramoli-book: %s\n",
                         book.pagingProblem.toLocal8Bit().constData());
        std::fprintf(stderr, "quorvel-bramoli-book: headings: %s (%s)\n",
                     book.headingKey.toLocal8Bit().constData(),
                     choices.headings.isEmpty() ? "picked" : "chosen");
    }
    if (command == QLatin1String("toc"))
        writeTableOfContents(book);
    int code = Opened;
    if (!opened)
        code = fail(path, "cannot be opened as a book");
    else if (command == QLatin1String("page"))
        writeOut(cleaned(book.pageContent(index), rules, name).toUtf8());
    else if (command == QLatin1String("preview"))
        writeOut(cleaned(book.pagePreview(index, byteCount), rules, name).toUtf8());
#ifdef QB_BOOK_TOOL_EPUB
    else if (command == QLatin1String("epub"))
        code = exportEpub(book, path, args.at(3), choices.script, rules);
#endif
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
