// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <functional>

// Helpers shared by the benchmark programs. Figures are compared only with baselines
// measured in the same run; nothing here judges an absolute time.
namespace Bench
{

// Points HOME and the XDG directories at a private temporary directory and the settings
// file there, so that a benchmark never touches the user's own library or settings. Call it
// first thing in main, before any application object exists.
void useScratchProfile();
QString scratchDir();
// useScratchProfile(), and for a benchmark that shows the window: the reader's own texts
// whatever the machine's locale, and the offscreen platform unless another one is asked for.
void useWindowProfile();

// The book file given on the command line, or else a generated novel of about `bytes` in
// `dir`; a null string, with the reason on standard error, when there is none to use.
QString bookOrNovel(const QString &given, const QString &dir, qint64 bytes, const char *program);

// Organisation and application names as the reader has them, then the book file added to
// the library and made the current book. Returns the book name.
QString registerCurrentBook(const QString &path);

// A long-time reader's settings file in `configHome` (the folder XDG_CONFIG_HOME names), as the
// reader stores it: `books` books in the library (small files made in `libraryDir`) and the book
// at `currentPath`, the current one; a position and a place in the page for a third of them;
// `history` openings a minute apart; `bookmarks` bookmarks; and reading statistics of
// `statisticsYears` years of daily reading, three books at a time. Returns the settings file's
// size in bytes, or -1 when the profile could not be written.
struct HeavyProfile {
    int books = 5000;
    int history = 20000;
    int bookmarks = 2000;
    int statisticsYears = 5;
};
qint64 writeProfile(const QString &configHome, const QString &libraryDir,
                    const QString &currentPath, const HeavyProfile &records);

// Reads the whole file once, so that every timed run finds it in the page cache.
void warmUp(const QString &path);

// Milliseconds of one call.
double timeMs(const std::function<void()> &f);

// Wall-clock and CPU milliseconds of one call or one process. The machine is shared, so
// the CPU time (user + system) is given beside the wall time: it hardly moves when other
// work competes for the cores.
struct Timing {
    double wallMs = 0;
    double cpuMs = 0;
    // Keeps the fastest of each, independently.
    void keepBest(const Timing &other, bool first);
};
Timing timeCall(const std::function<void()> &f);
// The best of `runs` calls, in milliseconds.
double bestOfMs(int runs, const std::function<void()> &f);
double median(QVector<double> values);

// One line of the report on standard output, UTF-8, flushed at once so that a slow run shows
// its progress; and a number with a fixed count of decimals for it.
void print(const QString &line);
QString fixed(double value, int decimals = 1);

double megabytesPerSecond(qint64 bytes, double ms);
QString formatBytes(qint64 bytes);

// Peak resident memory of this process so far, in KiB (VmHWM).
qint64 peakResidentKiB();

struct ProcessResult {
    int exitCode = -1;
    QByteArray out; // standard output, unless it went to /dev/null
    // From wait4. A forked child starts as a copy of this process and the kernel counts
    // that copy too, so this is the child's own peak only if it grew past ours: see
    // peakMemoryMain for a figure of its own.
    qint64 maxRssKiB = 0;
    Timing time;
};

// With `on`, the processes runProcess starts run under SCHED_FIFO (priority 10) when this
// process may ask for it: other work on a shared machine then cannot stretch their times. Each
// timed process runs a fraction of a second, so nothing else waits for long.
void setRealtimeChildren(bool on);
// Whether the last process started got the real-time scheduling it was asked for.
bool realtimeChildren();

// Runs argv[0] (looked up in PATH) with raw byte arguments, so that a GBK pattern reaches
// grep untouched. `extraEnv` entries ("NAME=value") are added to the environment, replacing
// any of the same name.
// With `discardErrors`, its standard error goes to /dev/null too.
ProcessResult runProcess(const QList<QByteArray> &argv, bool discardOutput,
                         const QList<QByteArray> &extraEnv = {}, bool discardErrors = false);

// The peak resident memory of a program on its own: `PROGRAM --peak-memory-of CMD ARGS...`
// runs CMD with its output and errors thrown away and prints "peak KiB exitcode". Call it first
// thing in main, before anything is allocated: CMD is forked from this small process, whose own
// size stays below CMD's peak. Returns -1 when the arguments ask for something else.
int peakMemoryMain(int argc, char *argv[]);
// Runs CMD through `self --peak-memory-of`; the peak in KiB, or -1.
qint64 peakMemoryOf(const QByteArray &self, const QList<QByteArray> &command);

// Looks for "--name value" in the arguments and removes both; `fallback` when missing.
QString takeOption(QStringList &args, const QString &name, const QString &fallback = QString());
bool takeFlag(QStringList &args, const QString &name);

// Size of the page table in memory: list slots, string headers and UTF-16 payloads.
qint64 pageTableBytes(const QList<QString> &titles, const QList<qint64> &positions);

} // namespace Bench
