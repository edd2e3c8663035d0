// SPDX-License-Identifier: GPL-3.0-or-later
// Search in the book: for each book file, BookSearcher over the whole file (as the search panel
// runs it, on the page table BookBrowser made) against `grep -c WORD` over the same bytes, best
// of N warm runs, for a word found in the book and for one it does not hold.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCodec>

#include "benchsupport.h"
#include "core/book/bookbrowser.h"
#include "storedbook.h"
#include "core/search/booksearcher.h"
#include "core/script/chineseconverter.h"
#include "novelgen.h"
#include "core/encoding/bookencoding.h"

#include <algorithm>
#include <cstdio>

namespace
{

const char *const Usage = "usage: bench_search [--smoke] [--runs N] [FILE...]\n"
                          "Without files it generates small books in a temporary directory.";

// A word the generated novels use as running text a few thousand times in 200 MB, one whose
// traditional form differs (後來), and a Latin word they never hold (searched ignoring case, as
// the panel does).
const char16_t *const Queries[] = {u"第二回合", u"后来", u"Quorvel"};

struct Options {
    bool smoke = false;
    int runs = 5;
};

bool benchFile(const QString &path, const Options &options)
{
    const QFileInfo info(path);
    const qint64 size = info.size();
    QTextCodec *codec = GetCorrectTextCodec(path, 100);
    if (!codec) {
        std::fprintf(stderr, "bench_search: %s: cannot read it\n", qPrintable(path));
        return false;
    }
    const bool gbk = codec->name() == "GBK";
    Bench::registerCurrentBook(path);
    Bench::warmUp(path);
    SearchSource source;
    {
        StoredBook book{QString()};
        source.bookName = book.bookName;
        source.path = path;
        source.codecName = codec->name();
        source.pagePositions = book.pagePositions;
        source.pageTitles = book.pageTitles;
    }
    Bench::print(
        QStringLiteral("== %1: %2, %3, %4 pages")
            .arg(info.fileName(), Bench::formatBytes(size), QString::fromLatin1(codec->name()))
            .arg(source.pagePositions.size()));

    const QList<QByteArray> grepEnv = gbk ? QList<QByteArray>{"LC_ALL=C"} : QList<QByteArray>{};
    const QByteArray file = QFile::encodeName(path);
    const double target = gbk ? 4.0 : 2.0;
    bool ok = true;
    for (const char16_t *query : Queries) {
        const QString word = QString::fromUtf16(query);
        const bool latin = word.at(0).unicode() < 0x80;
        // grep as the reader is asked to match it: the bytes of the encoded word, letters in
        // either case.
        QList<QByteArray> grepArgs{"grep", "-c"};
        if (latin)
            grepArgs.append("-i");
        grepArgs << codec->fromUnicode(word) << file;

        Bench::Timing grepTime, searchTime;
        QByteArray grepCount;
        int hits = 0;
        BookSearcher::Outcome outcome = BookSearcher::Failed;
        // Interleaved, so that a slow moment of the machine hits both alike.
        for (int run = 0; run < options.runs; ++run) {
            const bool first = run == 0;
            const Bench::ProcessResult grep = Bench::runProcess(grepArgs, false, grepEnv);
            grepCount = grep.out.trimmed();
            grepTime.keepBest(grep.time, first);

            BookSearcher searcher(source, {word});
            searchTime.keepBest(
                Bench::timeCall([&] { outcome = searcher.run([](const QVector<SearchHit> &) {}); }),
                first);
            hits = searcher.hitCount();
        }
        const QString outcomeText = outcome == BookSearcher::Finished ? QStringLiteral("to the end")
                                    : outcome == BookSearcher::Capped
                                        ? QStringLiteral("STOPPED at the cap")
                                        : QStringLiteral("FAILED");
        const double ratio = searchTime.wallMs / grepTime.wallMs;
        Bench::print(QStringLiteral("  \"%1\": grep -c%2 %3 ms %4 MB/s (%5 lines); search %6 ms "
                                    "%7 MB/s cpu %8 ms (%9 places, %10)")
                         .arg(word, latin ? QStringLiteral(" -i") : QString(),
                              Bench::fixed(grepTime.wallMs),
                              Bench::fixed(Bench::megabytesPerSecond(size, grepTime.wallMs), 0),
                              QString::fromLatin1(grepCount), Bench::fixed(searchTime.wallMs),
                              Bench::fixed(Bench::megabytesPerSecond(size, searchTime.wallMs), 0),
                              Bench::fixed(searchTime.cpuMs))
                         .arg(hits)
                         .arg(outcomeText));
        Bench::print(QStringLiteral("    ratio search / grep %1 (cpu %2)   target: <= %3")
                         .arg(Bench::fixed(ratio, 2),
                              Bench::fixed(searchTime.cpuMs / grepTime.cpuMs, 2),
                              Bench::fixed(target, 0)));
        // Every matching line holds at least one place; a search that finds fewer is wrong.
        ok = ok && outcome == BookSearcher::Finished && hits >= grepCount.toInt();

        // As the panel runs it while the book is shown converted: every form of the query.
        const QStringList forms = ChineseConverter::searchForms(word);
        Bench::Timing convertedTime;
        int convertedHits = 0;
        for (int run = 0; run < options.runs; ++run) {
            BookSearcher searcher(source, forms);
            convertedTime.keepBest(
                Bench::timeCall([&] { searcher.run([](const QVector<SearchHit> &) {}); }),
                run == 0);
            convertedHits = searcher.hitCount();
        }
        Bench::print(QStringLiteral("    with the forms of both scripts (%1): %2 ms cpu %3 ms "
                                    "(%4 places), ratio to grep %5")
                         .arg(forms.size())
                         .arg(Bench::fixed(convertedTime.wallMs), Bench::fixed(convertedTime.cpuMs))
                         .arg(convertedHits)
                         .arg(Bench::fixed(convertedTime.wallMs / grepTime.wallMs, 2)));
        ok = ok && convertedHits >= hits;
    }
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    Bench::useScratchProfile();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    Options options;
    options.smoke = Bench::takeFlag(args, QStringLiteral("--smoke"));
    options.runs = Bench::takeOption(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt();
    if (options.smoke)
        options.runs = 1;
    if (options.runs < 1 || std::any_of(args.cbegin(), args.cend(), [](const QString &a) {
            return a.startsWith(QLatin1String("--"));
        })) {
        std::fprintf(stderr, "%s\n", Usage);
        return 2;
    }

    QTemporaryDir generated;
    if (args.isEmpty()) {
        for (const bool gbk : {false, true}) {
            NovelSpec spec;
            spec.gbk = gbk;
            spec.targetBytes = options.smoke ? 64 * 1024 : 8 * 1024 * 1024;
            const QString path =
                generated.filePath(gbk ? QStringLiteral("gbk.txt") : QStringLiteral("utf8.txt"));
            if (!writeNovel(path, spec)) {
                std::fprintf(stderr, "bench_search: cannot write %s\n", qPrintable(path));
                return 1;
            }
            args.append(path);
        }
    }

    Bench::print(QStringLiteral("Search in the book: BookSearcher over the whole file against "
                                "grep -c (best of %1 warm runs)")
                     .arg(options.runs));
    bool ok = true;
    for (const QString &path : qAsConst(args)) {
        if (!QFileInfo(path).isFile()) {
            std::fprintf(stderr, "bench_search: %s: not a file\n", qPrintable(path));
            ok = false;
            continue;
        }
        ok = benchFile(path, options) && ok;
    }
    return ok ? 0 : 1;
}
