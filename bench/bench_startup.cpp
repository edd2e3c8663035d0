// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the time from starting a program to its first window painted, and its resident
// memory then. Against the yardstick bench_minwindow (a DTK program that shows a main window
// with a text view), in paired runs: the reader with an empty library; with a large current book
// and nothing else (a light profile); with a long-time reader's profile (thousands of books,
// tens of thousands of history entries, thousands of bookmarks) and a smaller current book; and,
// as that one's own baseline, with the same current book in a profile that holds nothing else.
// Each program runs with the first-frame plugin (bench/firstframe), which prints the moment
// of its first frame and ends the process, so all are timed alike.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QTemporaryDir>

#include "benchsupport.h"
#include "core/settings/readerconfig.h"

#include <algorithm>
#include <cstdio>
#include <time.h>

namespace
{

const char *const Usage =
    "usage: bench_startup [--smoke] [--realtime] [--runs N] [--platform NAME] "
    "[--reader PROGRAM] [FILE]\n"
    "       bench_startup --write-profile CONFIG_HOME LIBRARY_DIR CURRENT_BOOK\n"
    "FILE is the light profile's current book (generated when missing); the heavy profile's is a\n"
    "generated 2 MB novel. The platform is xcb when there is an X display, else offscreen.\n"
    "--write-profile only writes the heavy profile, to start the reader with it by hand.";

qint64 monotonicNs()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Program {
    Program(const QString &label, const QList<QByteArray> &argv, const QList<QByteArray> &env)
        : label(label), argv(argv), env(env)
    {
    }
    QString label;
    QList<QByteArray> argv;
    QList<QByteArray> env;
    QVector<double> wallMs;
    QVector<double> cpuMs;
    QVector<double> rssKiB;
    int failures = 0;
};

// One start of the program: milliseconds from fork to its first frame, or -1.
double startOnce(Program &program)
{
    const qint64 started = monotonicNs();
    const Bench::ProcessResult run = Bench::runProcess(program.argv, false, program.env, true);
    const QList<QByteArray> fields = run.out.trimmed().split(' ');
    if (run.exitCode != 0 || fields.size() != 3 || fields.at(0) != "firstframe") {
        ++program.failures;
        return -1;
    }
    const double ms = double(fields.at(1).toLongLong() - started) / 1e6;
    program.wallMs.append(ms);
    program.cpuMs.append(run.time.cpuMs);
    program.rssKiB.append(fields.at(2).toDouble());
    return ms;
}

// One start that runs on for `settleMs` after its first frame: the resident memory then, in KiB,
// or -1.
double settledOnce(const Program &program, int settleMs)
{
    const Bench::ProcessResult run = Bench::runProcess(
        program.argv, false,
        program.env + QList<QByteArray>{"QB_FIRSTFRAME_SETTLE_MS=" + QByteArray::number(settleMs)},
        true);
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    const QList<QByteArray> fields = lines.value(1).trimmed().split(' ');
    if (run.exitCode != 0 || lines.size() != 2 || fields.size() != 2 || fields.at(0) != "settled")
        return -1;
    return fields.at(1).toDouble();
}

double medianRatio(const QVector<double> &a, const QVector<double> &b)
{
    QVector<double> ratios;
    for (int i = 0; i < qMin(a.size(), b.size()); ++i)
        ratios.append(a.at(i) / b.at(i));
    return Bench::median(ratios);
}

// How often the profile in `configHome` records an opening of `book`, and whether it is the
// current book there.
int openings(const QString &configHome, const QString &book)
{
    QSettings settings(configHome + QStringLiteral("/quorvel/quorvel-bramoli.conf"),
                       QSettings::IniFormat);
    if (settings.value(ConfigKeys::ReadingGroup + QLatin1Char('/') + ConfigKeys::CurrentBook)
            .toString() != book)
        return 0;
    settings.beginGroup(ConfigKeys::HistoryGroup);
    int count = 0;
    for (const QString &key : settings.childKeys())
        count += settings.value(key).toString() == book ? 1 : 0;
    return count;
}

QString mib(double kib)
{
    return Bench::fixed(kib / 1024.0, 1) + QStringLiteral(" MiB");
}

} // namespace

int main(int argc, char *argv[])
{
    Bench::useScratchProfile();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--write-profile")) {
        if (args.size() != 4) {
            std::fprintf(stderr, "%s\n", Usage);
            return 2;
        }
        const qint64 bytes = Bench::writeProfile(args.at(1), args.at(2),
                                                 QFileInfo(args.at(3)).absoluteFilePath(), {});
        std::printf("%lld bytes\n", static_cast<long long>(bytes));
        return bytes < 0 ? 1 : 0;
    }
    const bool smoke = Bench::takeFlag(args, QStringLiteral("--smoke"));
    Bench::setRealtimeChildren(Bench::takeFlag(args, QStringLiteral("--realtime")));
    const int runs =
        smoke ? 1 : Bench::takeOption(args, QStringLiteral("--runs"), QStringLiteral("9")).toInt();
    // The first visible window is a mapped one: on an X display (a virtual one will do) the
    // programs also connect to the server and map their windows, as they do for a user.
    const QString platform =
        Bench::takeOption(args, QStringLiteral("--platform"),
                          qEnvironmentVariableIsEmpty("DISPLAY") ? QStringLiteral("offscreen")
                                                                 : QStringLiteral("xcb"));
    // Another build of the reader, to compare with.
    const QByteArray reader = QFile::encodeName(
        Bench::takeOption(args, QStringLiteral("--reader"), QStringLiteral(QB_READER)));
    if (runs < 1 || args.size() > 1 ||
        std::any_of(args.cbegin(), args.cend(),
                    [](const QString &a) { return a.startsWith(QLatin1String("--")); })) {
        std::fprintf(stderr, "%s\n", Usage);
        return 2;
    }

    QTemporaryDir generated;
    const QString path = Bench::bookOrNovel(args.value(0), generated.path(),
                                            smoke ? 64 * 1024 : 8 * 1024 * 1024, "bench_startup");
    if (path.isEmpty())
        return 1;
    const QString bookName = Bench::registerCurrentBook(path);
    // Every opening adds a history entry: afterwards they show that the reader opened it.
    ReaderConfig::Instance()->removeGroup(ConfigKeys::HistoryGroup);
    Bench::warmUp(path);

    // The reader with an empty library reads a settings folder of its own.
    const QString emptyConfig = Bench::scratchDir() + QStringLiteral("/empty-config");
    QDir().mkpath(emptyConfig);

    // The long-time reader, and the same current book with nothing else.
    const QString smallBook = Bench::bookOrNovel(
        QString(), generated.path(), smoke ? 64 * 1024 : 2 * 1000 * 1000, "bench_startup");
    if (smallBook.isEmpty())
        return 1;
    const QString smallName = QFileInfo(smallBook).baseName();
    Bench::HeavyProfile heavy;
    if (smoke) {
        heavy.books = 50;
        heavy.history = 200;
        heavy.bookmarks = 20;
        heavy.statisticsYears = 1;
    }
    const QString heavyConfig = Bench::scratchDir() + QStringLiteral("/heavy-config");
    const QString onlyBookConfig = Bench::scratchDir() + QStringLiteral("/one-book-config");
    const qint64 heavyBytes = Bench::writeProfile(
        heavyConfig, Bench::scratchDir() + QStringLiteral("/library"), smallBook, heavy);
    const qint64 onlyBookBytes =
        Bench::writeProfile(onlyBookConfig, Bench::scratchDir() + QStringLiteral("/no-library"),
                            smallBook, Bench::HeavyProfile{0, 0, 0, 0});
    if (heavyBytes < 0 || onlyBookBytes < 0) {
        std::fprintf(stderr, "bench_startup: cannot write the profiles\n");
        return 1;
    }
    Bench::warmUp(smallBook);
    const int heavyOpeningsBefore = ::openings(heavyConfig, smallName);

    // A temporary folder of their own, too: the reader's single-instance lock lives there, and
    // a reader left running elsewhere by the same user would hold it and keep each start
    // waiting for its answer.
    const QString tmp = Bench::scratchDir() + QStringLiteral("/tmp");
    QDir().mkpath(tmp);
    const QList<QByteArray> common = {
        "QT_PLUGIN_PATH=" QB_PLUGIN_DIR, "QT_QPA_GENERIC_PLUGINS=qbfirstframe",
        "QT_QPA_PLATFORM=" + platform.toLocal8Bit(), "TMPDIR=" + QFile::encodeName(tmp)};
    QList<Program> programs = {
        {QStringLiteral("yardstick: DTK main window with a text view"), {QB_MINWINDOW}, common},
        {QStringLiteral("the yardstick showing 12 KB of the novel's text"),
         {QB_MINWINDOW, QFile::encodeName(smallBook)},
         common},
        {QStringLiteral("reader, empty library"),
         {reader},
         common + QList<QByteArray>{"XDG_CONFIG_HOME=" + QFile::encodeName(emptyConfig)}},
        {QStringLiteral("reader, current book %1").arg(Bench::formatBytes(QFileInfo(path).size())),
         {reader},
         common},
        {QStringLiteral("reader, only the current book %1")
             .arg(Bench::formatBytes(QFileInfo(smallBook).size())),
         {reader},
         common + QList<QByteArray>{"XDG_CONFIG_HOME=" + QFile::encodeName(onlyBookConfig)}},
        {QStringLiteral("reader, heavy profile, current book %1")
             .arg(Bench::formatBytes(QFileInfo(smallBook).size())),
         {reader},
         common + QList<QByteArray>{"XDG_CONFIG_HOME=" + QFile::encodeName(heavyConfig)}},
    };

    Bench::print(QStringLiteral("Start-up to the first window painted, and the "
                                "resident memory then (median of %1 paired runs, %2 platform)")
                     .arg(runs)
                     .arg(platform));
    Bench::print(QStringLiteral("  heavy profile: %1 books, %2 history entries, %3 bookmarks, %4 "
                                "years of reading statistics (settings file %5; with only the "
                                "current book %6)")
                     .arg(heavy.books)
                     .arg(heavy.history)
                     .arg(heavy.bookmarks)
                     .arg(heavy.statisticsYears)
                     .arg(Bench::formatBytes(heavyBytes), Bench::formatBytes(onlyBookBytes)));
    if (Bench::realtimeChildren())
        Bench::print(QStringLiteral("(the programs run under SCHED_FIFO: figures of an otherwise "
                                    "idle machine)"));
    // One start each first, so that every timed one finds the libraries in the page cache.
    for (Program &program : programs)
        startOnce(program);
    for (Program &program : programs) {
        program.wallMs.clear();
        program.cpuMs.clear();
    }
    for (int run = 0; run < runs; ++run) {
        for (Program &program : programs)
            startOnce(program);
    }

    bool ok = true;
    for (const Program &program : qAsConst(programs)) {
        if (program.failures > 0 || program.wallMs.isEmpty()) {
            Bench::print(QStringLiteral("  %1: no first frame (%2 failed starts)")
                             .arg(program.label)
                             .arg(program.failures));
            ok = false;
            continue;
        }
        Bench::print(QStringLiteral("  %1 %2 ms   cpu %3 ms   resident %4")
                         .arg(program.label, -52)
                         .arg(Bench::fixed(Bench::median(program.wallMs)), 8)
                         .arg(Bench::fixed(Bench::median(program.cpuMs)), 8)
                         .arg(mib(Bench::median(program.rssKiB)), 10));
    }
    if (!ok)
        return 1;
    const Program &yardstick = programs.at(0);
    const Program &yardstickText = programs.at(1);
    const Program &empty = programs.at(2);
    const Program &light = programs.at(3);
    const Program &onlyBook = programs.at(4);
    const Program &heavyStart = programs.at(5);
    auto ratioLine = [](const QString &what, const Program &a, const Program &b,
                        const QString &goal) {
        Bench::print(QStringLiteral("  ratio %1 %2 (cpu %3)%4")
                         .arg(what, -52)
                         .arg(Bench::fixed(medianRatio(a.wallMs, b.wallMs), 2),
                              Bench::fixed(medianRatio(a.cpuMs, b.cpuMs), 2),
                              goal.isEmpty() ? QString() : QStringLiteral("   goal: ") + goal));
    };
    ratioLine(QStringLiteral("heavy profile / yardstick"), heavyStart, yardstick,
              QStringLiteral("<= 1.3"));
    ratioLine(QStringLiteral("heavy profile / only the current book"), heavyStart, onlyBook,
              QStringLiteral("<= 1.1"));
    ratioLine(QStringLiteral("light profile, large current book / yardstick"), light, yardstick,
              QStringLiteral("<= 1.3"));
    ratioLine(QStringLiteral("   only the smaller current book / yardstick"), onlyBook, yardstick,
              QString());
    ratioLine(QStringLiteral("   empty library / yardstick"), empty, yardstick, QString());
    ratioLine(QStringLiteral("   yardstick showing text / yardstick"), yardstickText, yardstick,
              QString());
    ratioLine(QStringLiteral("   only the smaller current book / yardstick showing text"), onlyBook,
              yardstickText, QString());
    // The same programs once more, each left running a while after its first frame (untimed):
    // what they hold once the start is over (the reader stores the opening then, for one).
    const int settleMs = smoke ? 300 : 1500;
    QHash<const Program *, QVector<double>> settled;
    for (int run = 0; run < (smoke ? 1 : 3); ++run) {
        for (const Program &program : qAsConst(programs))
            settled[&program].append(settledOnce(program, settleMs));
    }
    auto settledKiB = [&](const Program &p) {
        const QVector<double> values = settled.value(&p);
        return std::any_of(values.cbegin(), values.cend(), [](double v) { return v < 0; })
                   ? -1.0
                   : Bench::median(values);
    };
    auto memoryLine = [&](const QString &what, const Program &p) {
        const double above = Bench::median(p.rssKiB) - Bench::median(yardstick.rssKiB);
        const double settledAbove = settledKiB(p) - settledKiB(yardstick);
        Bench::print(QStringLiteral("  resident memory, %1 %2 above the yardstick at the first "
                                    "frame, %3 %4 s later   goal: <= 10 MiB")
                         .arg(what, -34)
                         .arg(mib(above), 10)
                         .arg(mib(settledAbove))
                         .arg(Bench::fixed(settleMs / 1000.0, 1)));
        if (settledKiB(p) < 0 || settledKiB(yardstick) < 0)
            ok = false;
    };
    memoryLine(QStringLiteral("large current book open:"), light);
    memoryLine(QStringLiteral("heavy profile:"), heavyStart);
    memoryLine(QStringLiteral("the yardstick showing text:"), yardstickText);
    if (!ok) {
        Bench::print(QStringLiteral("  a program did not report its settled memory"));
        return 1;
    }

    // Each start adds an opening of the book to its profile's history (the light profile's was
    // emptied before the runs) and leaves it the current book.
    const QString lightConfig =
        QFileInfo(QFileInfo(ReaderConfig::Instance()->fileName()).absolutePath()).absolutePath();
    const bool lightOpened = ::openings(lightConfig, bookName) > 0;
    const bool heavyOpened = ::openings(heavyConfig, smallName) > heavyOpeningsBefore;
    const bool onlyBookOpened = ::openings(onlyBookConfig, smallName) > 0;
    const auto yesNo = [](bool yes) { return yes ? QStringLiteral("yes") : QStringLiteral("NO"); };
    Bench::print(QStringLiteral("  the reader opened the book: %1; in the heavy profile: %2; with "
                                "only the book: %3")
                     .arg(yesNo(lightOpened), yesNo(heavyOpened), yesNo(onlyBookOpened)));
    const bool opened = lightOpened && heavyOpened && onlyBookOpened;
    return opened ? 0 : 1;
}
