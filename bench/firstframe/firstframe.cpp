// SPDX-License-Identifier: GPL-3.0-or-later
// A Qt "generic" plugin for the start-up benchmark. Loaded into any Qt program through
// QT_QPA_GENERIC_PLUGINS=qbfirstframe, it waits for the first top-level window to be exposed,
// lets the program paint it (the rest of that turn of the event loop), then prints
// "firstframe NANOSECONDS RSS" (CLOCK_MONOTONIC, and the resident memory in KiB at that moment)
// on standard output and ends the process as a quit would, but without its teardown: once the
// program has done what it does when it is about to quit (the reader writes the settings it
// deferred past the first frame then), the process ends. With QB_FIRSTFRAME_SETTLE_MS=N it lets
// the program run on for N milliseconds after that line, prints "settled RSS" and ends then: what
// the program holds once its start is over, not only at its first frame.
// So the reader and the yardstick window are timed alike, without a line of code in either.
#include <QCoreApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <time.h>
#include <unistd.h>

namespace
{

class FirstFrame : public QObject
{
public:
    explicit FirstFrame(QObject *parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Expose) {
            auto *window = qobject_cast<QWindow *>(watched);
            if (window && window->type() == Qt::Window) {
                m_seen = true;
                // Queued behind the expose, whose handling paints the window.
                QTimer::singleShot(0, this, [] { report(); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // VmRSS of /proc/self/status, read with the C library: nothing of Qt's runs any more.
    static long long residentKiB()
    {
        long long kib = -1;
        if (FILE *status = std::fopen("/proc/self/status", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, status)) {
                if (std::sscanf(line, "VmRSS: %lld kB", &kib) == 1)
                    break;
            }
            std::fclose(status);
        }
        return kib;
    }

    static void end()
    {
        // Connected after the program's own handlers, which run first.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         [] { _exit(0); });
        QCoreApplication::quit();
        // Nothing to leave when no event loop runs.
        if (QThread::currentThread()->loopLevel() == 0)
            _exit(0);
    }

    static void report()
    {
        timespec now = {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long rss = residentKiB();
        std::printf("firstframe %lld %lld\n",
                    static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, rss);
        std::fflush(stdout);
        const int settle = qEnvironmentVariableIntValue("QB_FIRSTFRAME_SETTLE_MS");
        if (settle <= 0) {
            end();
            return;
        }
        QTimer::singleShot(settle, [] {
            std::printf("settled %lld\n", residentKiB());
            std::fflush(stdout);
            end();
        });
    }
    bool m_seen = false;
};

class FirstFramePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "firstframe.json")
public:
    QObject *create(const QString &key, const QString &) override
    {
        if (key.compare(QLatin1String("qbfirstframe"), Qt::CaseInsensitive) != 0)
            return nullptr;
        auto *watcher = new FirstFrame(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watcher);
        return watcher;
    }
};

} // namespace

#include "firstframe.moc"
