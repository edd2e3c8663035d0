// SPDX-License-Identifier: GPL-3.0-or-later
// Paging by the chapter rules. For each book file: the standard rule through the heading scan
// (the baseline, as the book engine pages a book), then every other built-in rule and a few
// regular expressions of the user's through the rule paging, in paired warm runs (medians, and
// the median of the per-run ratios); then picking a new book's rule, against reading and
// decoding the same first megabytes once.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCodec>

#include "benchsupport.h"
#include "core/chapters/chapterrule.h"
#include "core/chapters/chapterrulematcher.h"
#include "core/chapters/chapterrulepicker.h"
#include "core/chapters/rulepager.h"
#include "core/encoding/bookencoding.h"
#include "novelgen.h"

#include <cstdio>
#include <functional>

namespace
{

const char *const Usage = "usage: bench_rules [--smoke] [--runs N] [FILE...]\n"
                          "Without files it generates a 200 MB novel in a temporary directory.";

struct Options {
    bool smoke = false;
    int runs = 7;
};

struct Contender {
    QString name;
    ChapterRule rule;
    double target = 0; // the largest ratio against the baseline; 0: no target, for information
};

// Every rule made here carries the same key, userKey(1). That is enough because they are paged one
// at a time, and the report tells them apart by the contender's name.
ChapterRule userRule(const char *name, const char *pattern)
{
    ChapterRule rule;
    rule.key = ChapterRule::userKey(1);
    rule.name = QString::fromUtf8(name);
    rule.pattern = QString::fromUtf8(pattern);
    return rule;
}

QList<Contender> contenders()
{
    QList<Contender> list;
    for (const ChapterRule &rule : ChapterRule::builtIns()) {
        // The standard rule is the baseline that benchFile times itself, so it is not a contender
        // as well.
        if (rule.kind == ChapterRule::Kind::Standard)
            continue;
        // A rule that also goes through the heading scanner gets no target; the other built-ins
        // may take 1.5 times the baseline.
        list.append({QStringLiteral("built-in %1").arg(rule.key), rule,
                     rule.usesHeadingScanner() ? 0 : 1.5});
    }
    // Matches 第十二章 at the start of a line, with or without leading space: 第, then one to nine
    // numerals, then 章 or 回.
    list.append({QStringLiteral("user: one literal"),
                 userRule("one literal", "^\\s*第[\\d〇零一二两三四五六七八九十百千]{1,9}[章回]"),
                 4});
    // A rule as the mobile readers share them: eight literals, look-arounds, a lazy class.
    list.append(
        {QStringLiteral("user: shared rule, 8 literals"),
         userRule(
             "shared",
             "(?<=[　\\s])(?:序章|楔子|正文(?!完|结)|终章|后记|尾声|番外|第\\s{0,4}[\\d〇零一二两三"
             "四五六七八九十百千万壹贰叁肆伍陆柒捌玖拾佰仟]+?\\s{0,4}(?:章|节(?!课)|卷|集(?![合和])"
             "))"
             ".{0,30}$"),
         4});
    // Matches "12.X" but neither "12. X", because a non-space must follow the mark, nor "12345.X",
    // which has five digits. No fixed character occurs in every match, so there is no literal to
    // search for first; hence no target.
    list.append({QStringLiteral("user: no literal (every line)"),
                 userRule("every line", "^\\s*\\d{1,4}[.、]\\S"), 0});
    return list;
}

struct Series {
    QVector<double> wall;
    QVector<double> cpu;
    void add(const Bench::Timing &t)
    {
        wall.append(t.wallMs);
        cpu.append(t.cpuMs);
    }
    double ratio(const Series &base, bool useCpu) const
    {
        // The ratio is taken run by run before the median, so a slow moment that hits both sides
        // cancels out: 300, 330 and 900 ms against 200, 300 and 600 ms give 1.5, 1.1 and 1.5,
        // median 1.5.
        const QVector<double> &mine = useCpu ? cpu : wall;
        const QVector<double> &theirs = useCpu ? base.cpu : base.wall;
        QVector<double> ratios;
        for (int i = 0; i < qMin(mine.size(), theirs.size()); ++i)
            ratios.append(theirs.at(i) > 0 ? mine.at(i) / theirs.at(i) : 0);
        return Bench::median(ratios);
    }
};

bool benchFile(const QString &path, const Options &options)
{
    const QFileInfo info(path);
    const qint64 size = info.size();
    QTextCodec *codec = GetCorrectTextCodec(path, 100);
    // The codec is dereferenced from here on, for its name and for decoding the sample, so a book
    // without one is given up before anything is timed.
    if (!codec) {
        std::fprintf(stderr, "bench_rules: %s: cannot read it\n", qPrintable(path));
        return false;
    }
    const QString bookName = info.baseName();
    Bench::warmUp(path);
    // One open file serves all the pageBook and pick calls below, so opening it is not part of
    // their times.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The same options, thread count included, go to the baseline and to each contender, so that
    // the ratios compare rules and not settings.
    const RulePager::Options paging = RulePager::defaultOptions();
    Bench::print(
        QStringLiteral("== %1: %2, %3, %4 threads")
            .arg(info.fileName(), Bench::formatBytes(size), QString::fromLatin1(codec->name()))
            .arg(paging.threads));

    const ChapterRule standard = ChapterRule::builtIn(ChapterRule::StandardKey);
    const QList<Contender> list = contenders();
    Series base;
    QVector<Series> series(list.size());
    // One slot more than there are contenders: slot 0 is the baseline and slot i + 1 belongs to
    // contender i, while `series` and `stopped` are indexed by i itself.
    QVector<int> pages(list.size() + 1, 0);
    QVector<QString> stopped(list.size());
    for (int run = 0; run < options.runs; ++run) {
        ChapterPages found;
        base.add(Bench::timeCall(
            [&] { found = RulePager::pageBook(file, codec, bookName, standard, paging); }));
        pages[0] = found.size();
        for (int i = 0; i < list.size(); ++i) {
            // Fresh for each call, so that a reason left by one rule cannot be reported for the
            // next. An empty one means that the paging was not stopped.
            QString reason;
            series[i].add(Bench::timeCall([&] {
                found =
                    RulePager::pageBook(file, codec, bookName, list.at(i).rule, paging, &reason);
            }));
            pages[i + 1] = found.size();
            stopped[i] = reason;
        }
    }
    const auto median = [](const QVector<double> &v) { return Bench::median(v); };
    Bench::print(QStringLiteral("  %1 %2 ms   cpu %3 ms   %4 pages   (baseline)")
                     .arg(QStringLiteral("standard rule, heading scan"), -34)
                     .arg(Bench::fixed(median(base.wall)), 8)
                     .arg(Bench::fixed(median(base.cpu)), 8)
                     .arg(pages[0]));
    bool ok = true;
    for (int i = 0; i < list.size(); ++i) {
        const Contender &c = list.at(i);
        const double wall = series[i].ratio(base, false);
        const double cpu = series[i].ratio(base, true);
        QString verdict;
        // The verdict looks at the wall ratio only, and NOT MET is just printed; the CPU ratio is
        // there for information.
        if (c.target > 0) {
            verdict =
                QStringLiteral("target <= %1, %2")
                    .arg(c.target)
                    .arg(wall <= c.target ? QStringLiteral("met") : QStringLiteral("NOT MET"));
        } else {
            verdict = QStringLiteral("no target");
        }
        Bench::print(QStringLiteral("  %1 %2 ms   cpu %3 ms   %4 pages   ratio %5 (cpu %6)   %7%8")
                         .arg(c.name, -34)
                         .arg(Bench::fixed(median(series[i].wall)), 8)
                         .arg(Bench::fixed(median(series[i].cpu)), 8)
                         .arg(pages[i + 1])
                         .arg(Bench::fixed(wall, 2))
                         .arg(Bench::fixed(cpu, 2))
                         .arg(verdict)
                         .arg(stopped[i].isEmpty() ? QString()
                                                   : QStringLiteral("   STOPPED: ") + stopped[i]));
        // Only a rule that was stopped fails the book, since its time and page count are not those
        // of a whole paging.
        ok = ok && stopped[i].isEmpty();
    }

    // Picking: every built-in tried on the first megabytes, against one plain reading and
    // decoding of the same bytes.
    Series pick;
    Series onePass;
    // Volatile, so that the decoded text has a visible use and the compiler has to keep the work
    // being timed.
    volatile int decoded = 0;
    RuleChoice choice;
    // A book shorter than the sample is read whole, and the baseline reads no more bytes than it
    // has.
    const qint64 sample = qMin(size, ChapterRulePicker::SampleBytes);
    for (int run = 0; run < options.runs; ++run) {
        // Opens the file anew in each run, so reading starts at byte 0 wherever the paging left
        // the shared file.
        onePass.add(Bench::timeCall([&] {
            QFile again(path);
            if (again.open(QIODevice::ReadOnly))
                decoded = decoded + codec->toUnicode(again.read(sample)).size();
        }));
        pick.add(Bench::timeCall([&] {
            choice = ChapterRulePicker::pick(file, codec, bookName, ChapterRule::builtIns());
        }));
    }
    // The last ratio pairs picking run i with baseline run i by number only, as the two were timed
    // in separate loops.
    Bench::print(
        QStringLiteral("  picking a new book's rule: %1 ms (cpu %2), read %3 of %4, picked "
                       "%5; reading and decoding those bytes once %6 ms: ratio %7; "
                       "against paging the whole book by the standard rule %8")
            .arg(Bench::fixed(median(pick.wall)), Bench::fixed(median(pick.cpu)),
                 Bench::formatBytes(choice.sampleBytes), Bench::formatBytes(size), choice.key,
                 Bench::fixed(median(onePass.wall)))
            .arg(Bench::fixed(pick.ratio(onePass, false), 2))
            .arg(Bench::fixed(pick.ratio(base, false), 2)));
    // Reading more than the sample size while picking fails the book, which keeps the cost of a
    // new book's first opening bounded whatever its length.
    return ok && choice.sampleBytes <= ChapterRulePicker::SampleBytes;
}

} // namespace

int main(int argc, char *argv[])
{
    Bench::useScratchProfile();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    Options options;
    options.smoke = Bench::takeFlag(args, QStringLiteral("--smoke"));
    // Text that is not a number becomes 0 and is refused by the check below, unless --smoke has
    // set the count to 1.
    options.runs = Bench::takeOption(args, QStringLiteral("--runs"), QStringLiteral("7")).toInt();
    if (options.smoke)
        options.runs = 1;
    if (options.runs < 1 || std::any_of(args.cbegin(), args.cend(), [](const QString &a) {
            return a.startsWith(QLatin1String("--"));
        })) {
        std::fprintf(stderr, "%s\n", Usage);
        return 2;
    }
    // Kept at function level because the generated novel must exist until the last benchFile call;
    // the destructor deletes it.
    QTemporaryDir generated;
    if (args.isEmpty()) {
        NovelSpec spec;
        // 200 * 1024 * 1024 is 209715200, which fits a 32-bit int; a size of 2048 MiB written the
        // same way would overflow before it is assigned.
        spec.targetBytes = options.smoke ? 64 * 1024 : 200 * 1024 * 1024;
        const QString path = generated.filePath(QStringLiteral("novel.txt"));
        if (!writeNovel(path, spec)) {
            std::fprintf(stderr, "bench_rules: cannot write %s\n", qPrintable(path));
            return 1;
        }
        args.append(path);
    }
    Bench::print(
        QStringLiteral("Chapter rules: each built-in rule within 1.5 x the standard rule's "
                       "paging of the same book, a user's expression within 4 x "
                       "(median of %1 paired warm runs); picking a rule reads the first "
                       "%2 once")
            .arg(options.runs)
            .arg(Bench::formatBytes(ChapterRulePicker::SampleBytes)));
    // Each book is benchmarked whatever became of the ones before it, and a single failure is
    // enough for exit code 1.
    bool ok = true;
    for (const QString &path : qAsConst(args))
        ok = benchFile(path, options) && ok;
    return ok ? 0 : 1;
}
