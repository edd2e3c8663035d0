// SPDX-License-Identifier: GPL-3.0-or-later
#include "benchsupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "novelgen.h"
#include "core/settings/readerconfig.h"
#include "core/stats/readingstatistics.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace Bench
{

namespace
{

// The directory is created on the first call, under the temp path in force at that moment, and
// each later call returns the same pointer. Once ProfileCleanup has deleted it the pointer is
// dead, so nothing that runs later at exit may call this.
QTemporaryDir *profileDir()
{
    static QTemporaryDir *dir =
        new QTemporaryDir(QDir::tempPath() + QStringLiteral("/quorvel-bench-XXXXXX"));
    return dir;
}

// Destroyed at exit so the scratch profile goes away with the process.
struct ProfileCleanup {
    ~ProfileCleanup() { delete profileDir(); }
};

} // namespace

// Has to run before the program reads its settings. The variables are changed in this process's
// own environment, so children started through runProcess() inherit the scratch folders too.
void useScratchProfile()
{
    // Being static, it is built on the first call and destroyed at exit. scratchDir() alone does
    // not arrange the removal.
    static ProfileCleanup cleanup;
    const QString root = profileDir()->path();
    const char *const names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                 "XDG_RUNTIME_DIR"};
    for (const char *name : names) {
        const QString dir = root + QLatin1Char('/') + QString::fromLatin1(name).toLower();
        QDir().mkpath(dir);
        // XDG_RUNTIME_DIR is expected to be accessible to its owner only, and Qt complains about
        // other permissions; the other folders simply get the same.
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, QFile::encodeName(dir));
    }
    // The literal must match the folder the loop made for XDG_CONFIG_HOME, whose name is the
    // variable's in lower case.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       root + QStringLiteral("/xdg_config_home"));
}

QString scratchDir()
{
    return profileDir()->path();
}

// Call it before the QApplication is constructed, which is when Qt picks its platform plugin. A
// platform already chosen in the environment is kept.
void useWindowProfile()
{
    useScratchProfile();
    // Figures should not depend on the translation the machine's locale would pick.
    qputenv("LC_ALL", "C");
    qunsetenv("LANGUAGE");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Returns an empty string after printing the reason when the novel cannot be written or the path
// is not a regular file; a directory is refused as well. Callers only need to test isEmpty().
QString bookOrNovel(const QString &given, const QString &dir, qint64 bytes, const char *program)
{
    QString path = given;
    if (path.isEmpty()) {
        NovelSpec spec;
        spec.targetBytes = bytes;
        path = QDir(dir).filePath(QStringLiteral("novel.txt"));
        if (!writeNovel(path, spec)) {
            std::fprintf(stderr, "%s: cannot write %s\n", program, qPrintable(path));
            return QString();
        }
    }
    if (!QFileInfo(path).isFile()) {
        std::fprintf(stderr, "%s: %s: not a file\n", program, qPrintable(path));
        return QString();
    }
    return path;
}

QString registerCurrentBook(const QString &path)
{
    // A QSettings built without names derives its file from these two, so they are set before the
    // configuration is first asked for here. They also match the quorvel/quorvel-bramoli.conf that
    // writeProfile() writes.
    QCoreApplication::setOrganizationName(QStringLiteral("quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-bramoli"));
    ReaderConfig *config = ReaderConfig::Instance();
    config->addBook(path);
    // baseName() stops at the first dot: "saga.part1.txt" is registered as "saga", and callers
    // must look for the book under that name.
    const QString name = QFileInfo(path).baseName();
    config->setCurrentBook(name);
    config->setBookPosition(name, 0);
    return name;
}

// Returns the size of the settings file, or -1 when a folder, book, settings or statistics file
// could not be written. With all counts at zero the profile holds just the current book.
qint64 writeProfile(const QString &configHome, const QString &libraryDir,
                    const QString &currentPath, const HeavyProfile &records)
{
    const QString file = configHome + QStringLiteral("/quorvel/quorvel-bramoli.conf");
    // QSettings would merge new keys into an existing file, and entries of an earlier profile
    // would survive.
    QFile::remove(file);
    if (!QDir().mkpath(libraryDir))
        return -1;
    // Names as downloads have them: a title in Chinese, some with a series number.
    QStringList names;
    for (int i = 0; i < records.books; ++i) {
        const QString name = QStringLiteral("长篇小说%1卷").arg(i, 4, 10, QLatin1Char('0'));
        const QString path = QDir(libraryDir).filePath(name + QStringLiteral(".txt"));
        QFile book(path);
        // Stub books from an earlier call are reused. They hold two short lines each, so the
        // weight of the profile lies in its number of entries and not in text.
        if (!book.exists()) {
            if (!book.open(QIODevice::WriteOnly))
                return -1;
            book.write(QStringLiteral("第一章 开端\n　　一行正文。\n").toUtf8());
        }
        names.append(name);
    }
    const QString current = QFileInfo(currentPath).baseName();
    const QDateTime start =
        QDateTime::fromString(QStringLiteral("20200101080000"), ConfigKeys::TimestampFormat);
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.beginGroup(ConfigKeys::LibraryGroup);
        for (const QString &name : qAsConst(names))
            settings.setValue(name, QDir(libraryDir).filePath(name + QStringLiteral(".txt")));
        settings.setValue(current, currentPath);
        settings.endGroup();
        settings.beginGroup(ConfigKeys::ReadingGroup);
        settings.setValue(ConfigKeys::CurrentBook, current);
        settings.setValue(current, 3);
        // Every third book has been started. Book 42, for example, gets 2 here (42 % 40) and
        // "2:294" in the offset group below (42 * 7 = 294); both loops must use the same step and
        // remainder to agree.
        for (int i = 0; i < names.size(); i += 3)
            settings.setValue(names.at(i), i % 40);
        settings.endGroup();
        settings.beginGroup(ConfigKeys::OffsetGroup);
        for (int i = 0; i < names.size(); i += 3)
            settings.setValue(names.at(i), QStringLiteral("%1:%2").arg(i % 40).arg(i * 7 % 9000));
        settings.endGroup();
        settings.beginGroup(ConfigKeys::HistoryGroup);
        // Keys are a minute apart because setValue() on an equal key would replace the earlier
        // entry. Every seventh entry is the current book, the rest are scattered: with 50 books,
        // entry 8 names book 8 * 13 % 50 = 4.
        for (int i = 0; i < records.history; ++i)
            settings.setValue(start.addSecs(60LL * i).toString(ConfigKeys::TimestampFormat),
                              i % 7 == 0 || names.isEmpty() ? current
                                                            : names.at(i * 13 % names.size()));
        settings.endGroup();
        settings.beginGroup(ConfigKeys::BookmarkGroup);
        for (int i = 0; i < records.bookmarks; ++i) {
            const QString book = names.isEmpty() ? current : names.at(i * 17 % names.size());
            settings.setValue(
                ReaderConfig::bookmarkKey(book, i % 40, QStringLiteral("第%1章 风起").arg(i % 40)),
                start.addSecs(3600LL * i).toString(ConfigKeys::TimestampFormat));
        }
        settings.endGroup();
        // setValue() changes only memory; a failure to write the file shows in status() after the
        // sync.
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return -1;
    }
    const QString statistics =
        QFileInfo(file).absolutePath() + QStringLiteral("/") + ReadingStatistics::FileName;
    // Removed even when no statistics are wanted, so that a lighter profile does not keep those of
    // a heavier one.
    QFile::remove(statistics);
    if (records.statisticsYears > 0 && !names.isEmpty()) {
        ReadingStatistics reading(statistics, QStringLiteral("bench"));
        const QDate first = QDate(2021, 1, 1);
        int page = 0;
        for (QDate day = first; day < first.addYears(records.statisticsYears);
             day = day.addDays(1)) {
            const int week = int(first.daysTo(day) / 7);
            for (int book = 0; book < 3; ++book) {
                // The three books change weekly: with 50 books, week 10 reads numbers 10, 27 and
                // 44. Each gets 20 pages a day, and the page number runs on across books and days,
                // so no page is counted twice.
                const QString &name = names.at((week + book * 17) % names.size());
                reading.addSeconds(name, day, 1800 + book * 300);
                for (int i = 0; i < 20; ++i)
                    reading.countPage(name, day, page++, 4000);
            }
        }
        if (!reading.flush())
            return -1;
    }
    return QFileInfo(file).size();
}

// Reads the file to its end so that its contents are in the page cache and the first timed run
// does not pay for the disk. A file that cannot be opened is passed over silently.
void warmUp(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray block(1 << 20, Qt::Uninitialized);
    while (file.read(block.data(), block.size()) > 0) {
    }
}

namespace
{
bool realtimeWanted = false;
bool realtimeGranted = false;
} // namespace

void setRealtimeChildren(bool on)
{
    realtimeWanted = on;
    if (on) {
        // Asked of this process once: what it may do, its children may.
        sched_param param = {};
        param.sched_priority = 10;
        realtimeGranted = sched_setscheduler(0, SCHED_FIFO, &param) == 0;
        // The measuring process goes straight back to normal scheduling; each child raises itself
        // in runProcess(). SCHED_OTHER accepts only priority 0, hence the reset.
        if (realtimeGranted) {
            param.sched_priority = 0;
            sched_setscheduler(0, SCHED_OTHER, &param);
        }
    }
}

bool realtimeChildren()
{
    return realtimeWanted && realtimeGranted;
}

double timeMs(const std::function<void()> &f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Wall and CPU time are kept independently, so the result can combine two runs: 10/4 ms and 9/5 ms
// give 9/4 ms. `first` takes the values whatever is stored.
void Timing::keepBest(const Timing &other, bool first)
{
    if (first || other.wallMs < wallMs)
        wallMs = other.wallMs;
    if (first || other.cpuMs < cpuMs)
        cpuMs = other.cpuMs;
}

namespace
{
// Counts the calling thread only: work that a timed function hands to other threads shows in its
// wall time but not here.
double threadCpuMs()
{
    timespec ts = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double toMs(const timeval &tv)
{
    return double(tv.tv_sec) * 1e3 + double(tv.tv_usec) / 1e3;
}
} // namespace

Timing timeCall(const std::function<void()> &f)
{
    QElapsedTimer timer;
    // The CPU clock is read outside the wall timer at both ends, so reading it does not add to the
    // wall time.
    const double cpuStart = threadCpuMs();
    timer.start();
    f();
    Timing t;
    t.wallMs = double(timer.nsecsElapsed()) / 1e6;
    t.cpuMs = threadCpuMs() - cpuStart;
    return t;
}

double bestOfMs(int runs, const std::function<void()> &f)
{
    double best = 0;
    // Runs at least once, even for a count of zero or less.
    for (int i = 0; i < qMax(runs, 1); ++i) {
        const double ms = timeMs(f);
        if (i == 0 || ms < best)
            best = ms;
    }
    return best;
}

// Takes a copy because it sorts. An even count gives the mean of the middle two: 4, 1, 3, 2 gives
// 2.5. No values give 0.
double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

void print(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

double megabytesPerSecond(qint64 bytes, double ms)
{
    return ms > 0 ? double(bytes) / 1e6 / (ms / 1000.0) : 0;
}

// Units are powers of ten: 65536 bytes read "65.5 KB".
QString formatBytes(qint64 bytes)
{
    if (bytes >= 1000 * 1000)
        return QString::number(double(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
    if (bytes >= 1000)
        return QString::number(double(bytes) / 1e3, 'f', 1) + QStringLiteral(" KB");
    return QString::number(bytes) + QStringLiteral(" B");
}

qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // VmHWM is the high-water mark of the whole process so far, so it never falls after a
        // large step.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts argv[0], collects its output unless discarded, and waits for its end. If argv is empty,
// or the pipe or fork fails, the result comes back as constructed.
ProcessResult runProcess(const QList<QByteArray> &argv, bool discardOutput,
                         const QList<QByteArray> &extraEnv, bool discardErrors)
{
    ProcessResult result;
    if (argv.isEmpty())
        return result;
    // Everything the child needs is prepared before fork: after it only async-signal-safe
    // calls are allowed.
    QVector<char *> args;
    for (const QByteArray &arg : argv)
        args.append(const_cast<char *>(arg.constData()));
    args.append(nullptr);
    // The extra entries replace those of the same name.
    QList<QByteArray> envStrings;
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        const int equals = entry.indexOf('=');
        // The name keeps its "=", so an extra QT_QPA_PLATFORMTHEME=x does not displace
        // QT_QPA_PLATFORM. The old entry has to go because getenv() would find it first.
        const QByteArray name = equals < 0 ? entry : entry.left(equals + 1);
        const bool replaced = std::any_of(extraEnv.cbegin(), extraEnv.cend(),
                                          [&](const QByteArray &x) { return x.startsWith(name); });
        if (!replaced)
            envStrings.append(entry);
    }
    envStrings += extraEnv;
    // These pointers lead into envStrings, which must stay unchanged until the fork.
    QVector<char *> env;
    for (const QByteArray &entry : envStrings)
        env.append(const_cast<char *>(entry.constData()));
    env.append(nullptr);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);

    int pipeFds[2] = {-1, -1};
    if (!discardOutput && pipe2(pipeFds, O_CLOEXEC) != 0) {
        close(devNull);
        return result;
    }
    QElapsedTimer timer;
    timer.start();
    const bool realtime = realtimeChildren();
    const pid_t pid = fork();
    if (pid == 0) {
        if (realtime) {
            sched_param param = {};
            param.sched_priority = 10;
            sched_setscheduler(0, SCHED_FIFO, &param);
        }
        dup2(discardOutput ? devNull : pipeFds[1], STDOUT_FILENO);
        if (discardErrors)
            dup2(devNull, STDERR_FILENO);
        execvpe(args.at(0), args.data(), env.data());
        // exit() would run the static destructors copied from the parent, ProfileCleanup among
        // them, and delete the scratch profile still in use.
        _exit(127);
    }
    close(devNull);
    if (pid < 0) {
        if (!discardOutput) {
            close(pipeFds[0]);
            close(pipeFds[1]);
        }
        return result;
    }
    if (!discardOutput) {
        // While the parent holds a write end, read() never reports the end of the output. Reading
        // comes before waiting, since a child that fills the pipe blocks until someone empties it.
        close(pipeFds[1]);
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n > 0)
                result.out.append(buffer, int(n));
            else if (n == 0 || errno != EINTR)
                break;
        }
        close(pipeFds[0]);
    }
    int status = 0;
    struct rusage usage = {};
    // wait4() reports the usage of this one child, where RUSAGE_CHILDREN would mix in those before
    // it.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.time.wallMs = double(timer.nsecsElapsed()) / 1e6;
    result.time.cpuMs = toMs(usage.ru_utime) + toMs(usage.ru_stime);
    // A child killed by a signal gives -1, which no normal exit code can equal.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.maxRssKiB = usage.ru_maxrss;
    return result;
}

// For the start of main(): -1 means the arguments are not for this mode and the program goes on as
// usual; any other value is its exit code. Prints the command's peak memory in KiB and its exit
// code, as in "51200 0".
int peakMemoryMain(int argc, char *argv[])
{
    if (argc < 3 || std::strcmp(argv[1], "--peak-memory-of") != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    if (pid < 0)
        return 1;
    int status = 0;
    struct rusage usage = {};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    std::printf("%ld %d\n", usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}

// `self` must be a program whose main() calls peakMemoryMain(). The detour matters because on
// Linux a forked child's peak includes the memory it shared with its parent before exec; the small
// helper keeps the caller's own size out of the figure.
qint64 peakMemoryOf(const QByteArray &self, const QList<QByteArray> &command)
{
    const ProcessResult run =
        runProcess(QList<QByteArray>{self, "--peak-memory-of"} + command, false);
    const QList<QByteArray> fields = run.out.trimmed().split(' ');
    if (run.exitCode != 0 || fields.size() != 2 || fields.at(1) != "0")
        return -1;
    return fields.at(0).toLongLong();
}

// Removes the option and its value, so what remains in `args` is positional or unknown. An option
// without a value stays in the list, where callers that check the leftovers can reject it.
QString takeOption(QStringList &args, const QString &name, const QString &fallback)
{
    const int i = args.indexOf(name);
    if (i < 0 || i + 1 >= args.size())
        return fallback;
    const QString value = args.at(i + 1);
    args.erase(args.begin() + i, args.begin() + i + 2);
    return value;
}

bool takeFlag(QStringList &args, const QString &name)
{
    return args.removeAll(name) > 0;
}

// An estimate: on 64-bit, one title of 10 characters with its position takes 2 * 8 + 24 + 22 = 62
// bytes.
qint64 pageTableBytes(const QList<QString> &titles, const QList<qint64> &positions)
{
    // QList keeps one pointer-sized slot per item (a QString or, on 64-bit, the qint64 in
    // place); each title has a 24-byte header and its UTF-16 text with a terminating null.
    qint64 bytes = qint64(titles.size() + positions.size()) * qint64(sizeof(void *));
    for (const QString &title : titles)
        bytes += 24 + (title.size() + 1) * 2;
    return bytes;
}

} // namespace Bench
