// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the time from starting a program to its first window painted. The reader with a
// large current book and the reader with an empty library, against the yardstick
// bench_minwindow (a DTK program that shows a main window with a text view), in paired runs.
// Each program runs with the first-frame plugin (bench/firstframe), which prints the moment
// of its first frame and ends the process, so all are timed alike.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    "[FILE]\n"
    "The platform is xcb when there is an X display, else offscreen.";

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
    int failures = 0;
};

// One start of the program: milliseconds from fork to its first frame, or -1.
double startOnce(Program &program)
{
    const qint64 started = monotonicNs();
    const Bench::ProcessResult run = Bench::runProcess(program.argv, false, program.env, true);
    const QList<QByteArray> fields = run.out.trimmed().split(' ');
    if (run.exitCode != 0 || fields.size() != 2 || fields.at(0) != "firstframe") {
        ++program.failures;
        return -1;
    }
    const double ms = double(fields.at(1).toLongLong() - started) / 1e6;
    program.wallMs.append(ms);
    program.cpuMs.append(run.time.cpuMs);
    return ms;
}

double medianRatio(const QVector<double> &a, const QVector<double> &b)
{
    QVector<double> ratios;
    for (int i = 0; i < qMin(a.size(), b.size()); ++i)
        ratios.append(a.at(i) / b.at(i));
    return Bench::median(ratios);
}

} // namespace

int main(int argc, char *argv[])
{
    Bench::useScratchProfile();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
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
        {QStringLiteral("reader, empty library"),
         {reader},
         common + QList<QByteArray>{"XDG_CONFIG_HOME=" + QFile::encodeName(emptyConfig)}},
        {QStringLiteral("reader, current book %1").arg(Bench::formatBytes(QFileInfo(path).size())),
         {reader},
         common},
    };

    Bench::print(QStringLiteral("Target 2: start-up to the first window painted (median of %1 "
                                "paired runs, %2 platform)")
                     .arg(runs)
                     .arg(platform));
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
        Bench::print(QStringLiteral("  %1 %2 ms   cpu %3 ms")
                         .arg(program.label, -48)
                         .arg(Bench::fixed(Bench::median(program.wallMs)), 8)
                         .arg(Bench::fixed(Bench::median(program.cpuMs)), 8));
    }
    if (!ok)
        return 1;
    const Program &yardstick = programs.at(0);
    Bench::print(
        QStringLiteral("  ratio reader with the book / yardstick %1 (cpu %2)   target: <= 1.5")
            .arg(Bench::fixed(medianRatio(programs.at(2).wallMs, yardstick.wallMs), 2),
                 Bench::fixed(medianRatio(programs.at(2).cpuMs, yardstick.cpuMs), 2)));
    Bench::print(QStringLiteral("  ratio reader, empty library / yardstick %1 (cpu %2)")
                     .arg(Bench::fixed(medianRatio(programs.at(1).wallMs, yardstick.wallMs), 2),
                          Bench::fixed(medianRatio(programs.at(1).cpuMs, yardstick.cpuMs), 2)));

    // The reader opened the book each time: it is the current book and in the history.
    ReaderConfig *config = ReaderConfig::Instance();
    bool opened = config->currentBook() == bookName;
    int openings = 0;
    for (const QString &key : config->allKeys(ConfigKeys::HistoryGroup))
        openings += config->readingHistoryItem(key) == bookName ? 1 : 0;
    opened = opened && openings > 0;
    Bench::print(QStringLiteral("  the reader opened the book: %1")
                     .arg(opened ? QStringLiteral("yes") : QStringLiteral("NO")));
    return opened ? 0 : 1;
}
