// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a synthetic novel for the benchmarks: bench_gennovel FILE [--size MB] [--seed N]
// [--gbk] [--crlf] [--book-name NAME] [--long-lines] [--no-headings]
#include <QCoreApplication>
#include <QStringList>

#include "benchsupport.h"
#include "novelgen.h"

#include <cstdio>

// Each option is taken out of the argument list as it is read, so that in the end only the output
// file should be left. Returns 2 for wrong usage, 1 when the file cannot be written.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    NovelSpec spec;
    bool ok = true;
    // The size may be a fraction and counts in decimal megabytes: 0.5 gives 500000 bytes. Text
    // that is not a number clears `ok`.
    const double megabytes =
        Bench::takeOption(args, QStringLiteral("--size"), QStringLiteral("200")).toDouble(&ok);
    spec.targetBytes = qint64(megabytes * 1e6);
    spec.seed = Bench::takeOption(args, QStringLiteral("--seed"), QStringLiteral("1")).toUInt();
    spec.bookName = Bench::takeOption(args, QStringLiteral("--book-name"));
    spec.gbk = Bench::takeFlag(args, QStringLiteral("--gbk"));
    spec.crlf = Bench::takeFlag(args, QStringLiteral("--crlf"));
    spec.longLines = Bench::takeFlag(args, QStringLiteral("--long-lines"));
    spec.headings = !Bench::takeFlag(args, QStringLiteral("--no-headings"));
    // Checked after all options are taken: an unknown one either makes a second argument or stands
    // where the file name belongs.
    if (!ok || megabytes < 0 || args.size() != 1 || args.first().startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "usage: bench_gennovel FILE [--size MB] [--seed N] [--gbk] [--crlf]"
                             " [--book-name NAME] [--long-lines] [--no-headings]\n");
        return 2;
    }
    // Filled by writeNovel with what it produced, for the summary line below.
    NovelInfo info;
    if (!writeNovel(args.first(), spec, &info)) {
        std::fprintf(stderr, "bench_gennovel: cannot write %s\n", qPrintable(args.first()));
        return 1;
    }
    std::printf("%s: %lld bytes, %d headings, %d near misses\n", qPrintable(args.first()),
                static_cast<long long>(info.bytes), int(info.titles.size()), info.nearMisses);
    return 0;
}
