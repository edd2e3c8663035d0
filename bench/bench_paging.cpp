// SPDX-License-Identifier: GPL-3.0-or-later
// Paging speed and memory. For each book file, in paired warm runs (medians): the BookBrowser
// constructor in this process against reading the file with pread on the threads and in the
// parts the paging uses (and that reading with the byte search for 第 added, which shows what
// finding the candidates alone costs), and the whole `quorvel-bramoli-book toc` process against
// `cat FILE > /dev/null`; the literal line-by-line paging, which the page table must equal;
// what reading the bytes alone costs, with read() and with a mapping; then the peak memory of
// a process that pages the book against the same process paging an empty file.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCodec>

#include "benchsupport.h"
#include "core/book/bookbrowser.h"
#include "core/chapters/bytesearch.h"
#include "storedbook.h"
#include "literalpaging.h"
#include "novelgen.h"
#include "core/encoding/bookencoding.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace
{

// main prints this to stderr and returns 2 for --help, for a run count below 1 and for a leftover
// argument that starts with --. The --page-once child is dispatched before that check.
const char *const Usage =
    "usage: bench_paging [--smoke] [--realtime] [--runs N] [--literal-runs N] [--tool PATH] "
    "[FILE...]\n"
    "       bench_paging --page-once FILE   (child: pages FILE once, prints its figures)\n"
    "Without files it generates small books in a temporary directory.";

// The child process of the memory figure: constructs one BookBrowser and reports.
int pageOnce(const QString &path)
{
    Bench::registerCurrentBook(path);
    // A peak never falls, so this reading is a floor: if the construction needs less than the
    // process had already used at some moment, `peak` prints the same value as `before`.
    const qint64 before = Bench::peakResidentKiB();
    StoredBook book{QString()};
    // pageInChild parses these lines by key, so each must stay one key, one space and one number,
    // and a renamed key has to be renamed there too. The peak is read while the book is still
    // alive.
    std::printf("pages %d\npagetable %lld\nbefore %lld\npeak %lld\n", int(book.pageTitles.size()),
                static_cast<long long>(Bench::pageTableBytes(book.pageTitles, book.pagePositions)),
                static_cast<long long>(before), static_cast<long long>(Bench::peakResidentKiB()));
    return 0;
}

// What pageInChild reads back from the child. `ok` reflects the exit code alone; a figure whose
// line was not found stays 0.
struct ChildFigures {
    bool ok = false;
    qint64 pages = 0;
    qint64 pageTable = 0;
    qint64 peakKiB = 0;
};

// Runs this same executable again with --page-once and parses what pageOnce prints. It takes a
// fresh process because peak memory is a high-water mark, and this one has already paged the book
// several times by then.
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
        // The output ends in a newline, so the last piece is empty and splits into one part; it is
        // passed over here, like any line that is not a key and a value.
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

// CPU time of every thread of this process: the paging's helper threads count too.
double processCpuMs()
{
    timespec ts = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// One call, timed as Bench::timeCall does but with the CPU time of the whole process; under
// SCHED_FIFO when the processes timed beside it get that too (`realtime`), so that both sides
// of a pair run alike. Threads started inside inherit the policy.
Bench::Timing timeInProcess(bool realtime, const std::function<void()> &f)
{
    sched_param param = {};
    param.sched_priority = 10;
    const bool fifo = realtime && sched_setscheduler(0, SCHED_FIFO, &param) == 0;
    const double cpuStart = processCpuMs();
    const double wall = Bench::timeMs(f);
    Bench::Timing t;
    t.wallMs = wall;
    t.cpuMs = processCpuMs() - cpuStart;
    if (fifo) {
        param.sched_priority = 0;
        sched_setscheduler(0, SCHED_OTHER, &param);
    }
    return t;
}

// The in-process baseline: the file read into memory as the paging reads it, and nothing
// else. It is cut into the same parts, which the same number of threads (this one among them)
// take in turn; each thread reads its part with pread, a block a step, into a buffer of its
// own of the paging's size, aligned as the paging's is. Returns the bytes read.
// With a `mark`, each block is also searched for it as the paging searches (every place the
// byte search stops at is passed over): what finding the candidates alone adds to the reading.
qint64 threadedRead(const QByteArray &name, const BookBrowser::PagingLayout &layout,
                    const QByteArray &mark = QByteArray())
{
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    const int parts = qMax(layout.parts, 1);
    const qint64 block = qMax<qint64>(layout.blockSize, 16);
    constexpr qint64 CacheLine = 64;
    std::atomic<int> next{0};
    std::atomic<qint64> total{0};
    std::atomic<qint64> searchStops{0};
    const auto work = [&] {
        std::vector<char> buffer(size_t(2 * block + 2 * CacheLine));
        const quintptr at = reinterpret_cast<quintptr>(buffer.data());
        char *const aligned = buffer.data() + (CacheLine - at % CacheLine) % CacheLine;
        qint64 got = 0;
        qint64 stops = 0;
        for (int i = next++; i < parts; i = next++) {
            const qint64 from = qint64(size) * i / parts;
            const qint64 to = qint64(size) * (i + 1) / parts;
            for (qint64 position = from; position < to;) {
                const ssize_t n =
                    ::pread(fd, aligned, size_t(qMin(block, to - position)), off_t(position));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                position += n;
                got += n;
                if (!mark.isEmpty()) {
                    const char *const end = aligned + n;
                    for (const char *p = aligned; p < end; ++p) {
                        p = ByteSearch::findCandidate(p, end, mark, true);
                        stops += p < end ? 1 : 0;
                    }
                }
            }
        }
        total += got;
        searchStops += stops;
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < layout.threads; ++i)
        helpers.emplace_back(work);
    work();
    for (std::thread &helper : helpers)
        helper.join();
    ::close(fd);
    // Kept where the compiler cannot drop the search as unused.
    static std::atomic<qint64> sink{0};
    sink += searchStops;
    return total;
}

// Reading the bytes alone, without the scan: read() into a 256 KiB buffer, as the paging does,
// against mapping the file with its pages mapped up front (MAP_POPULATE); each then touches
// every cache line once. On the machine of the last results the mapped file was the slower by
// far, which decided the paging's way of reading.
void printReadingAlone(const QString &path, int runs)
{
    const QByteArray name = QFile::encodeName(path);
    // Reads one byte in every 64, so a full 256 KiB block costs 4096 loads. The sum is returned to
    // give those loads a use.
    const auto touch = [](const char *p, qint64 n) {
        unsigned sum = 0;
        for (qint64 i = 0; i < n; i += 64)
            sum += uchar(p[i]);
        return sum;
    };
    // Volatile, so that adding the sums to it is an observable effect and the compiler cannot drop
    // the loops of `touch`.
    volatile unsigned sink = 0;
    QVector<double> readMs, mapMs;
    for (int run = 0; run < runs; ++run) {
        readMs.append(Bench::timeMs([&] {
            // Opening and closing the file are timed in both ways of reading, so the two medians
            // compare the whole job and not just the transfer.
            const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            // Left uninitialized because read() overwrites it; filling it first would add a cost
            // that has nothing to do with reading.
            QByteArray buffer(256 * 1024, Qt::Uninitialized);
            ssize_t n;
            // Only the n bytes just read are touched, as the last block is usually shorter than
            // the buffer. The loop ends on 0 at the end of the file and on -1 for an error.
            while ((n = ::read(fd, buffer.data(), size_t(buffer.size()))) > 0)
                sink = sink + touch(buffer.constData(), n);
            ::close(fd);
        }));
        mapMs.append(Bench::timeMs([&] {
            const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            const off_t size = ::lseek(fd, 0, SEEK_END);
            // mmap refuses a length of 0, so an empty file is turned into MAP_FAILED here and
            // skips both the touching and the unmapping.
            void *map = size > 0 ? ::mmap(nullptr, size_t(size), PROT_READ,
                                          MAP_PRIVATE | MAP_POPULATE, fd, 0)
                                 : MAP_FAILED;
            if (map != MAP_FAILED) {
                sink = sink + touch(static_cast<const char *>(map), size);
                ::munmap(map, size_t(size));
            }
            ::close(fd);
        }));
    }
    Bench::print(QStringLiteral("  reading the bytes alone (median of %1): read() in 256 KiB "
                                "blocks %2 ms, mapped with MAP_POPULATE %3 ms")
                     .arg(runs)
                     .arg(Bench::fixed(Bench::median(readMs)), Bench::fixed(Bench::median(mapMs))));
}

// The timings of one contender over the paired runs.
struct Series {
    // Both vectors grow together in add(), and index i means run i in every Series of one
    // benchFile call. medianRatio relies on that to pair the times.
    QVector<double> wall, cpu;
    void add(const Bench::Timing &t)
    {
        wall.append(t.wallMs);
        cpu.append(t.cpuMs);
    }
    // The two medians are taken separately, so the wall and the CPU time returned may come from
    // different runs.
    Bench::Timing median() const
    {
        Bench::Timing t;
        t.wallMs = Bench::median(wall);
        t.cpuMs = Bench::median(cpu);
        return t;
    }
    // The median of this run's time over the baseline's time in the same run.
    double medianRatio(const Series &baseline, bool useCpu) const
    {
        // Dividing within each run first is not the same as dividing two medians: 10, 40 and 12 ms
        // against 5, 10 and 12 ms give the ratios 2, 4 and 1, median 2, while the medians alone
        // would give 12 / 10 = 1.2.
        const QVector<double> &mine = useCpu ? cpu : wall;
        const QVector<double> &theirs = useCpu ? baseline.cpu : baseline.wall;
        QVector<double> ratios;
        // Only runs that both series hold are paired, and a baseline time of 0 enters a ratio of 0
        // instead of a division by it.
        for (int i = 0; i < qMin(mine.size(), theirs.size()); ++i)
            ratios.append(theirs.at(i) > 0 ? mine.at(i) / theirs.at(i) : 0);
        return Bench::median(ratios);
    }
};

// main overwrites `runs`, `literalRuns` and `tool` before the first book, so a new default for a
// run count has to go into main's takeOption calls as well.
struct Options {
    bool smoke = false;
    int runs = 9;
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
    const QString bookName = Bench::registerCurrentBook(path);
    Bench::warmUp(path);

    Bench::print(QStringLiteral("== %1: %2, %3")
                     .arg(info.fileName(), Bench::formatBytes(size),
                          codec ? QString::fromLatin1(codec->name()) : QStringLiteral("no codec")));

    const QByteArray file = QFile::encodeName(path);

    // How this machine pages the book, which the in-process baseline copies.
    const BookBrowser::PagingLayout layout = BookBrowser::pagingLayout(size);
    const bool realtime = Bench::realtimeChildren();

    // Paired runs: in each, the threaded read and the construction in this process, then
    // `cat FILE > /dev/null` and the tool's whole process, one after the other, so that a slow
    // moment of the shared machine hits both sides of a pair alike; medians of the times and of
    // the per-run ratios.
    Series cat, tool, reading, searching, paging;
    // The heading mark as the book encodes it, where the byte search looks for one.
    const QByteArray mark =
        codec && (codec->name() == "UTF-8" || codec->name() == "GB18030-GBK" ||
                  codec->name() == "GB18030" || codec->name().startsWith("Big5"))
            ? codec->fromUnicode(QStringLiteral("第"))
            : QByteArray();
    Bench::Timing literalTime;
    int toolExit = 0;
    int pages = 0;
    qint64 readBytes = 0;
    PageTable fast;
    PageTable literal;
    for (int run = 0; run < options.runs; ++run) {
        reading.add(timeInProcess(realtime, [&] { readBytes = threadedRead(file, layout); }));
        if (!mark.isEmpty())
            searching.add(timeInProcess(realtime, [&] { threadedRead(file, layout, mark); }));

        StoredBook *book = nullptr;
        paging.add(timeInProcess(realtime, [&] { book = new StoredBook(QString()); }));
        pages = book->pageTitles.size();
        fast.titles = book->pageTitles;
        fast.positions = book->pagePositions;
        delete book;

        cat.add(Bench::runProcess({"cat", file}, true).time);

        // Its note of the heading rule it picked, on standard error, is not a figure.
        const Bench::ProcessResult toc =
            Bench::runProcess({options.tool, "toc", file}, true, {}, true);
        toolExit = toc.exitCode;
        tool.add(toc.time);

        if (run < options.literalRuns)
            literalTime.keepBest(
                Bench::timeCall([&] { literal = literalPaging(path, codec, bookName); }), run == 0);
    }

    const auto line = [&](const QString &what, const Bench::Timing &t) {
        return QStringLiteral("  %1 %2 ms %3 MB/s   cpu %4 ms")
            .arg(what, -40)
            .arg(Bench::fixed(t.wallMs), 8)
            .arg(Bench::fixed(Bench::megabytesPerSecond(size, t.wallMs), 0), 6)
            .arg(Bench::fixed(t.cpuMs), 8);
    };
    const auto ratio = [](const char *what, double wall, double cpu, const char *target) {
        return QStringLiteral("  ratio %1 %2 (cpu %3)   %4")
            .arg(QString::fromUtf8(what), -34)
            .arg(Bench::fixed(wall, 2), 5)
            .arg(Bench::fixed(cpu, 2), QString::fromUtf8(target));
    };
    Bench::print(QStringLiteral("  in-process paging: %1 thread(s) (%2 usable core(s)), %3 part(s),"
                                " %4 KiB a step")
                     .arg(layout.threads)
                     .arg(layout.cores)
                     .arg(layout.parts)
                     .arg(layout.blockSize / 1024));
    Bench::print(
        line(QStringLiteral("pread on %1 thread(s), the paging's parts").arg(layout.threads),
             reading.median()) +
        (readBytes == size ? QString() : QStringLiteral("  (read %1 bytes)").arg(readBytes)));
    if (!mark.isEmpty()) {
        Bench::print(
            line(QStringLiteral("the same pread and the byte search alone"), searching.median()));
        Bench::print(ratio("in process: byte search / pread", searching.medianRatio(reading, false),
                           searching.medianRatio(reading, true),
                           "(no goal: what finding the candidates alone costs)"));
    }
    Bench::print(line(QStringLiteral("BookBrowser construction (in process)"), paging.median()) +
                 QStringLiteral("  (%1 pages)").arg(pages));
    Bench::print(ratio("in process: construction / pread", paging.medianRatio(reading, false),
                       paging.medianRatio(reading, true), "goal: <= 1.25"));
    Bench::print(line(QStringLiteral("whole process: cat FILE > /dev/null"), cat.median()));
    Bench::print(line(QStringLiteral("whole process: quorvel-bramoli-book toc"), tool.median()) +
                 (toolExit == 0 ? QString() : QStringLiteral("  (exit %1)").arg(toolExit)));
    Bench::print(ratio("whole process: tool / cat", tool.medianRatio(cat, false),
                       tool.medianRatio(cat, true), "target: <= 1.5"));
    Bench::print(line(QStringLiteral("literal line-by-line paging"), literalTime) +
                 QStringLiteral("  (best of %1)").arg(qMin(options.runs, options.literalRuns)));
    Bench::print(ratio("literal / BookBrowser", literalTime.wallMs / paging.median().wallMs,
                       literalTime.cpuMs / paging.median().cpuMs, "target: >= 3"));

    const bool agree = fast.titles == literal.titles && fast.positions == literal.positions;
    Bench::print(QStringLiteral("  page table equals the literal paging's: %1")
                     .arg(agree ? QStringLiteral("yes")
                                : QStringLiteral("NO (%1 against %2 pages)")
                                      .arg(fast.titles.size())
                                      .arg(literal.titles.size())));

    printReadingAlone(path, qMin(options.runs, 5));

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
    // The baseline must have read the whole file, or its times compare with nothing.
    return agree && readBytes == size && big.ok && none.ok;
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
    Bench::setRealtimeChildren(Bench::takeFlag(args, QStringLiteral("--realtime")));
    options.runs = Bench::takeOption(args, QStringLiteral("--runs"), QStringLiteral("9")).toInt();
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
        QStringLiteral("Paging a book in this process against reading it with pread the "
                       "same way, and as a whole process against reading it with cat (median of "
                       "%1 paired warm runs), and peak memory")
            .arg(options.runs));
    if (Bench::realtimeChildren())
        Bench::print(QStringLiteral("(the in-process pair, cat and the tool run under SCHED_FIFO: "
                                    "figures of an otherwise idle machine)"));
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
