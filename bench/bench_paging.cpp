// SPDX-License-Identifier: GPL-3.0-or-later
// Paging speed and memory. For each book file: the BookBrowser constructor in this process,
// the whole `quorvel-bramoli-book toc` process, `grep -c 第` over the same bytes and the
// literal line-by-line paging, side by side, best of N warm runs; then the peak memory of a
// process that pages the book against the same process paging an empty file.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCodec>

#include "benchsupport.h"
#include "bookbrowser.h"
#include "literalpaging.h"
#include "novelgen.h"
#include "utils.h"

#include <cstdio>

namespace
{

const char *const Usage =
    "usage: bench_paging [--smoke] [--runs N] [--literal-runs N] [--tool PATH] [FILE...]\n"
    "       bench_paging --page-once FILE   (child: pages FILE once, prints its figures)\n"
    "Without files it generates small books in a temporary directory.";

// The child process of the memory figure: constructs one BookBrowser and reports.
int pageOnce(const QString &path)
{
    Bench::registerCurrentBook(path);
    const qint64 before = Bench::peakResidentKiB();
    BookBrowser book{QString()};
    std::printf("pages %d\npagetable %lld\nbefore %lld\npeak %lld\n", int(book.pageTitles.size()),
                static_cast<long long>(Bench::pageTableBytes(book.pageTitles, book.pagePositions)),
                static_cast<long long>(before), static_cast<long long>(Bench::peakResidentKiB()));
    return 0;
}

struct ChildFigures {
    bool ok = false;
    qint64 pages = 0;
    qint64 pageTable = 0;
    qint64 peakKiB = 0;
};

ChildFigures pageInChild(const QString &path)
{
    const Bench::ProcessResult run =
        Bench::runProcess({QFile::encodeName(QCoreApplication::applicationFilePath()),
                           "--page-once", QFile::encodeName(path)},
                          false);
    ChildFigures figures;
    figures.ok = run.exitCode == 0;
    for (const QByteArray &line : run.out.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 2)
            continue;
        if (parts.at(0) == "pages")
            figures.pages = parts.at(1).toLongLong();
        else if (parts.at(0) == "pagetable")
            figures.pageTable = parts.at(1).toLongLong();
        else if (parts.at(0) == "peak")
            figures.peakKiB = parts.at(1).toLongLong();
    }
    return figures;
}

struct Options {
    bool smoke = false;
    int runs = 5;
    int literalRuns = 3;
    QByteArray tool;
};

// Returns false when the fast paging and the literal paging disagree: a benchmark of a
// wrong result means nothing.
bool benchFile(const QString &path, const Options &options)
{
    const QFileInfo info(path);
    const qint64 size = info.size();
    QTextCodec *codec = GetCorrectTextCodec(path, 100);
    const bool gbk = codec && codec->name() == "GBK";
    const QString bookName = Bench::registerCurrentBook(path);
    Bench::warmUp(path);

    Bench::print(QStringLiteral("== %1: %2, %3")
                     .arg(info.fileName(), Bench::formatBytes(size),
                          codec ? QString::fromLatin1(codec->name()) : QStringLiteral("no codec")));

    // grep as the issue states it: the current locale for UTF-8, bytes for GBK.
    const QByteArray di = gbk ? QByteArray("\xb5\xda") : QStringLiteral("第").toUtf8();
    const QList<QByteArray> grepEnv = gbk ? QList<QByteArray>{"LC_ALL=C"} : QList<QByteArray>{};
    const QByteArray file = QFile::encodeName(path);

    Bench::Timing grepTime, toolTime, pagingTime, literalTime;
    QByteArray grepCount;
    int toolExit = 0;
    int pages = 0;
    PageTable fast;
    PageTable literal;
    // Interleaved, so that a slow moment of the machine hits every contender alike.
    for (int run = 0; run < options.runs; ++run) {
        const bool first = run == 0;
        const Bench::ProcessResult grep =
            Bench::runProcess({"grep", "-c", di, file}, false, grepEnv);
        grepCount = grep.out.trimmed();
        grepTime.keepBest(grep.time, first);

        const Bench::ProcessResult tool = Bench::runProcess({options.tool, "toc", file}, true);
        toolExit = tool.exitCode;
        toolTime.keepBest(tool.time, first);

        BookBrowser *book = nullptr;
        pagingTime.keepBest(Bench::timeCall([&] { book = new BookBrowser(QString()); }), first);
        pages = book->pageTitles.size();
        fast.titles = book->pageTitles;
        fast.positions = book->pagePositions;
        delete book;

        if (run < options.literalRuns)
            literalTime.keepBest(
                Bench::timeCall([&] { literal = literalPaging(path, codec, bookName); }), first);
    }

    const auto line = [&](const char *what, const Bench::Timing &t) {
        return QStringLiteral("  %1 %2 ms %3 MB/s   cpu %4 ms")
            .arg(QString::fromUtf8(what), -36)
            .arg(Bench::fixed(t.wallMs), 8)
            .arg(Bench::fixed(Bench::megabytesPerSecond(size, t.wallMs), 0), 6)
            .arg(Bench::fixed(t.cpuMs), 8);
    };
    const auto ratio = [](const char *what, double wall, double cpu, const char *target) {
        return QStringLiteral("  ratio %1 %2 (cpu %3)   target: %4")
            .arg(QString::fromUtf8(what), -28)
            .arg(Bench::fixed(wall, 2), 5)
            .arg(Bench::fixed(cpu, 2), QString::fromUtf8(target));
    };
    Bench::print(line(gbk ? "LC_ALL=C grep -c <GBK bytes of 第>" : "grep -c 第", grepTime) +
                 QStringLiteral("  (%1 matching lines)").arg(QString::fromLatin1(grepCount)));
    Bench::print(line("BookBrowser construction", pagingTime) +
                 QStringLiteral("  (%1 pages)").arg(pages));
    Bench::print(line("quorvel-bramoli-book toc (process)", toolTime) +
                 (toolExit == 0 ? QString() : QStringLiteral("  (exit %1)").arg(toolExit)));
    Bench::print(line("literal line-by-line paging", literalTime));
    Bench::print(ratio("BookBrowser / grep", pagingTime.wallMs / grepTime.wallMs,
                       pagingTime.cpuMs / grepTime.cpuMs, "<= 1"));
    Bench::print(ratio("tool process / grep", toolTime.wallMs / grepTime.wallMs,
                       toolTime.cpuMs / grepTime.cpuMs, "<= 1"));
    Bench::print(ratio("literal / BookBrowser", literalTime.wallMs / pagingTime.wallMs,
                       literalTime.cpuMs / pagingTime.cpuMs, ">= 3"));

    const bool agree = fast.titles == literal.titles && fast.positions == literal.positions;
    Bench::print(QStringLiteral("  page table equals the literal paging's: %1")
                     .arg(agree ? QStringLiteral("yes")
                                : QStringLiteral("NO (%1 against %2 pages)")
                                      .arg(fast.titles.size())
                                      .arg(literal.titles.size())));

    // Peak memory: the same child paging this book, then an empty file.
    const ChildFigures big = pageInChild(path);
    QTemporaryDir emptyDir;
    const QString emptyPath = emptyDir.filePath(QStringLiteral("empty.txt"));
    QFile empty(emptyPath);
    empty.open(QIODevice::WriteOnly);
    empty.close();
    const ChildFigures none = pageInChild(emptyPath);
    Bench::registerCurrentBook(path); // the child's registration lives in its own profile
    if (big.ok && none.ok) {
        const qint64 extraKiB = big.peakKiB - none.peakKiB;
        Bench::print(
            QStringLiteral("  peak memory paging it %1 MiB, paging an empty file %2 MiB: +%3 MiB;"
                           " page table about %4 MiB; above the page table %5 MiB (file %6 MiB)")
                .arg(Bench::fixed(big.peakKiB / 1024.0), Bench::fixed(none.peakKiB / 1024.0),
                     Bench::fixed(extraKiB / 1024.0), Bench::fixed(big.pageTable / 1048576.0),
                     Bench::fixed((extraKiB * 1024 - big.pageTable) / 1048576.0),
                     Bench::fixed(size / 1048576.0)));
        const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
        const qint64 toolBig = Bench::peakMemoryOf(self, {options.tool, "toc", file});
        const qint64 toolEmpty =
            Bench::peakMemoryOf(self, {options.tool, "toc", QFile::encodeName(emptyPath)});
        if (toolBig > 0 && toolEmpty > 0)
            Bench::print(
                QStringLiteral("  peak memory of quorvel-bramoli-book toc: %1 MiB, on the empty "
                               "file %2 MiB: +%3 MiB"
                               " (with its printed table)")
                    .arg(Bench::fixed(toolBig / 1024.0), Bench::fixed(toolEmpty / 1024.0),
                         Bench::fixed((toolBig - toolEmpty) / 1024.0)));
        else
            Bench::print(QStringLiteral(
                "  peak memory of quorvel-bramoli-book toc: not measured (the tool failed)"));
    } else {
        Bench::print(QStringLiteral("  peak memory: the paging child failed"));
    }
    return agree && big.ok && none.ok;
}

} // namespace

int main(int argc, char *argv[])
{
    const int wrapped = Bench::peakMemoryMain(argc, argv);
    if (wrapped >= 0)
        return wrapped;
    Bench::useScratchProfile();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    const QString once = Bench::takeOption(args, QStringLiteral("--page-once"));
    if (!once.isEmpty())
        return pageOnce(once);

    Options options;
    options.smoke = Bench::takeFlag(args, QStringLiteral("--smoke"));
    options.runs = Bench::takeOption(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt();
    options.literalRuns =
        Bench::takeOption(args, QStringLiteral("--literal-runs"), QStringLiteral("3")).toInt();
    options.tool = QFile::encodeName(
        Bench::takeOption(args, QStringLiteral("--tool"), QStringLiteral(QB_BOOK_TOOL)));
    if (options.smoke)
        options.runs = options.literalRuns = 1;
    if (options.runs < 1 || options.literalRuns < 1 || args.contains(QStringLiteral("--help")) ||
        std::any_of(args.cbegin(), args.cend(),
                    [](const QString &a) { return a.startsWith(QLatin1String("--")); })) {
        std::fprintf(stderr, "%s\n", Usage);
        return 2;
    }

    QTemporaryDir generated;
    if (args.isEmpty()) {
        const struct {
            const char *name;
            bool gbk;
            bool crlf;
        } books[] = {{"utf8-lf.txt", false, false},
                     {"utf8-crlf.txt", false, true},
                     {"gbk-lf.txt", true, false},
                     {"gbk-crlf.txt", true, true}};
        for (const auto &b : books) {
            NovelSpec spec;
            spec.gbk = b.gbk;
            spec.crlf = b.crlf;
            spec.targetBytes = options.smoke ? 64 * 1024 : 8 * 1024 * 1024;
            const QString path = generated.filePath(QString::fromLatin1(b.name));
            if (!writeNovel(path, spec)) {
                std::fprintf(stderr, "bench_paging: cannot write %s\n", qPrintable(path));
                return 1;
            }
            args.append(path);
        }
    }

    Bench::print(
        QStringLiteral("Target 1 and 2: paging speed (best of %1 warm runs, literal best of %2) "
                       "and peak memory")
            .arg(options.runs)
            .arg(qMin(options.runs, options.literalRuns)));
    bool ok = true;
    for (const QString &path : qAsConst(args)) {
        if (!QFileInfo(path).isFile()) {
            std::fprintf(stderr, "bench_paging: %s: not a file\n", qPrintable(path));
            ok = false;
            continue;
        }
        ok = benchFile(path, options) && ok;
    }
    return ok ? 0 : 1;
}
