// SPDX-License-Identifier: GPL-3.0-or-later
// A page turn as the reader sees it: from the press of the next-page key (a key event for Right
// delivered to the main window, as the platform delivers a user's) to the first frame that shows
// the new page, that is the end of the window's repaint in which the page view was painted after
// its text changed; Qt paints every dirty widget of a window and then flushes its backing store
// to the screen within that one repaint, on the offscreen platform and on xcb alike. Pages of
// about 2 KB, 20 KB, 200 KB and 2 MB of text (a generated book whose chapters have those sizes),
// as written and in traditional Chinese, with a new reader's settings (one book, no history)
// and a long-time reader's (5,000 books, 20,000 history entries, 2,000 bookmarks). Prints the
// medians of N turns against the goals, and where the time of a turn goes: measured within the
// turn (before the page text is set: the store of the position and the page read; the page set:
// cleaning, conversion, the document built, set and laid out as far as the view does it then;
// after it; the wait for the repaint; the paint; the flush) and each step apart on the same pages;
// and for a long page shown its beginning first, when the whole page is in the view.
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>

#include "app/application.h"
#include "benchsupport.h"
#include "core/book/bookbrowser.h"
#include "core/settings/readerconfig.h"
#include "gui/reading/pagedocument.h"
#include "gui/reading/pagetext.h"
#include "gui/reading/shownbook.h"
#include "gui/reading/textcontent.h"
#include "gui/window/mainwindow.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{

const char *const Usage = "usage: bench_pageframe [--smoke] [--turns N]";

constexpr unsigned long ReaderPauseMs = 150;

// Lines of a simplified Chinese novel: most characters differ in traditional Chinese.
const char *const Lines[] = {
    "　　这个国家的时候，说话的人们都从东边来，带着书与剑，问长问短，没有一个愿意离开。",
    "　　他们在门前停下，听见远处传来马车的声音，风吹过树林，叶子落满了整条街道。",
    "　　“你为什么还在这里？”她问道，眼里带着几分担忧，手里紧紧握着那封旧信。",
    "　　长夜过后，城里的钟声响起，师父把剑交给他，说这条路只能一个人走完。",
};

// A book of chapters of about `sizes[i]` bytes each, `counts[i]` of them, in that order, after
// a few lines before the first heading (page 0); returns the page where each size begins.
QVector<int> writeBook(const QString &path, const QVector<int> &sizes, const QVector<int> &counts)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QStringLiteral("风起云涌\n作者：无名\n\n").toUtf8());
    QVector<int> first;
    int chapter = 0;
    for (int s = 0; s < sizes.size(); ++s) {
        first.append(chapter + 1);
        for (int c = 0; c < counts.at(s); ++c) {
            ++chapter;
            QByteArray text = QStringLiteral("第%1章 风起云涌\n").arg(chapter).toUtf8();
            for (int line = 0; text.size() < sizes.at(s); ++line)
                text += QByteArray(Lines[(line + chapter) % 4]) + '\n';
            file.write(text);
        }
    }
    return first;
}

// The settings of a new reader (only the book) or of a long-time one, in place of the process's
// own: anything still to be written of the last profile is written first.
bool useProfile(const QString &bookPath, const QString &libraryDir,
                const Bench::HeavyProfile &records)
{
    ReaderConfig *config = ReaderConfig::Instance();
    config->flush();
    const QString configHome =
        QFileInfo(QFileInfo(config->fileName()).absolutePath()).absolutePath();
    return Bench::writeProfile(configHome, libraryDir, bookPath, records) >= 0;
}

// Processes events for about `ms` milliseconds: a reader's pause, in which whatever the window
// does after a turn (laying the rest of the page out, preparing the next one) gets done.
void pause(unsigned long ms)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    } while (timer.elapsed() < qint64(ms));
}

// Watches the window's repaints and the page view's paints, timing them, and notes the first
// repaint after the page text changed that painted the view.
class FrameWatch : public QObject
{
public:
    FrameWatch(QWidget *window, TextContent *view) : m_window(window), m_viewport(view->viewport())
    {
        window->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        connect(view, &TextContent::pageTextAboutToChange, this,
                [this] { aboutToChange = m_clock.nsecsElapsed(); });
        // A long page shown its beginning first is laid out anew when it is whole.
        connect(view, &TextContent::pageRelaidOut, this, [this] {
            if (changed >= 0 && whole < 0)
                whole = m_clock.nsecsElapsed();
        });
        connect(view, &TextContent::pageTextChanged, this, [this] {
            changed = m_clock.nsecsElapsed();
            m_changedSincePaint = true;
        });
        m_clock.start();
    }

    void arm()
    {
        aboutToChange = changed = repaintStart = frame = whole = -1;
        paintNs = 0;
        m_changedSincePaint = false;
    }
    qint64 now() const { return m_clock.nsecsElapsed(); }

    qint64 aboutToChange = -1;
    qint64 changed = -1;
    qint64 repaintStart = -1;
    qint64 frame = -1; // the end of the first repaint that painted the new page
    qint64 paintNs = 0;
    qint64 whole = -1; // a long page shown whole after its beginning

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The event is delivered here, inside the filter, to see where its handling ends.
        if (watched == m_window && event->type() == QEvent::UpdateRequest && !m_inRepaint) {
            m_inRepaint = true;
            m_paintedNewPage = false;
            const qint64 start = now();
            QCoreApplication::sendEvent(watched, event);
            const qint64 end = now();
            m_inRepaint = false;
            if (m_paintedNewPage && frame < 0) {
                repaintStart = start;
                frame = end;
            }
            return true;
        }
        if (watched == m_viewport && event->type() == QEvent::Paint && !m_inPaint) {
            m_inPaint = true;
            const qint64 start = now();
            QCoreApplication::sendEvent(watched, event);
            const qint64 took = now() - start;
            m_inPaint = false;
            if (m_changedSincePaint && m_inRepaint && frame < 0) {
                m_changedSincePaint = false;
                m_paintedNewPage = true;
                paintNs = took;
            }
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
    // Compared, never called: events still come while the window takes its children down.
    QObject *m_viewport;
    QElapsedTimer m_clock;
    bool m_inRepaint = false;
    bool m_inPaint = false;
    bool m_changedSincePaint = false;
    bool m_paintedNewPage = false;
};

struct Parts {
    QVector<double> total, before, set, after, wait, paint, flush;
    QVector<double> store, read, convert, build, setHtml, fullLayout;
    QVector<double> whole; // key to the whole of a long page in the view
    QVector<double> chars;
    int changed = 0;
    int framed = 0;
};

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

QString med(const QVector<double> &v, int decimals = 2)
{
    return v.isEmpty() ? QStringLiteral("-") : Bench::fixed(Bench::median(v), decimals);
}

} // namespace

int main(int argc, char *argv[])
{
    Bench::useWindowProfile();
    Application app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool smoke = Bench::takeFlag(args, QStringLiteral("--smoke"));
    const int turnsWanted =
        smoke ? 2
              : Bench::takeOption(args, QStringLiteral("--turns"), QStringLiteral("15")).toInt();
    if (turnsWanted < 1 || !args.isEmpty()) {
        std::fprintf(stderr, "%s\n", Usage);
        return 2;
    }

    struct Size {
        int bytes;
        QString name;
        double goalMs;
        int turns;
    };
    // The longest pages take long to generate and to turn: fewer turns of them.
    QVector<Size> sizes = {{2 * 1024, QStringLiteral("2 KB"), 1000.0 / 60, turnsWanted},
                           {20 * 1024, QStringLiteral("20 KB"), 1000.0 / 60, turnsWanted},
                           {200 * 1024, QStringLiteral("200 KB"), 50, qMax(1, turnsWanted * 3 / 5)},
                           {2000 * 1024, QStringLiteral("2 MB"), 250, qMax(1, turnsWanted / 3)}};
    if (smoke) {
        sizes[2].bytes = 40 * 1024;
        sizes[2].name = QStringLiteral("40 KB");
        // Long enough for the view to show its beginning first.
        sizes[3].bytes = 400 * 1024;
        sizes[3].name = QStringLiteral("400 KB");
    }
    constexpr double CeilingMs = 250;

    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("pages.txt"));
    QVector<int> sizeBytes, counts;
    for (const Size &s : qAsConst(sizes)) {
        sizeBytes.append(s.bytes);
        counts.append(s.turns + 1);
    }
    const QVector<int> firstPages = writeBook(path, sizeBytes, counts);
    if (firstPages.size() != sizes.size()) {
        std::fprintf(stderr, "bench_pageframe: cannot write %s\n", qPrintable(path));
        return 1;
    }
    const QString book = Bench::registerCurrentBook(path);
    Bench::warmUp(path);

    Bench::print(QStringLiteral("Page turn to the first frame (Right pressed in the main window "
                                "until the repaint that painted the new page has been flushed; "
                                "platform %1)")
                     .arg(QGuiApplication::platformName()));
    Bench::print(QStringLiteral("== %1, %2; goals: 2 KB and 20 KB pages within 16.7 ms, 200 KB "
                                "within 50 ms, none above 250 ms")
                     .arg(QFileInfo(path).fileName(), Bench::formatBytes(QFileInfo(path).size())));

    struct Profile {
        QString name;
        int books, history, bookmarks;
    };
    const QList<Profile> profiles = {
        {QStringLiteral("light profile (one book, no history)"), 0, 0, 0},
        smoke ? Profile{QStringLiteral("heavy profile (50 books, 200 history entries, 20 "
                                       "bookmarks)"),
                        50, 200, 20}
              : Profile{QStringLiteral("heavy profile (5,000 books, 20,000 history entries, 2,000 "
                                       "bookmarks, 5 years of reading statistics)"),
                        5000, 20000, 2000}};
    const QStringList scripts = {QStringLiteral("script_aswritten"),
                                 QStringLiteral("script_traditional")};

    bool sound = true;
    QStringList unmet;
    for (const Profile &profile : profiles) {
        if (!useProfile(
                path, QDir(dir.path()).filePath(QStringLiteral("library")),
                {profile.books, profile.history, profile.bookmarks, profile.books > 0 ? 5 : 0})) {
            std::fprintf(stderr, "bench_pageframe: cannot write the settings\n");
            return 1;
        }
        const qint64 settingsBytes =
            QFileInfo(
                QSettings(QStringLiteral("quorvel"), QStringLiteral("quorvel-bramoli")).fileName())
                .size();
        Bench::print(QStringLiteral("-- %1, settings file %2")
                         .arg(profile.name, Bench::formatBytes(settingsBytes)));
        for (const QString &scriptName : scripts) {
            const bool traditional = scriptName == QLatin1String("script_traditional");
            for (int s = 0; s < sizes.size(); ++s) {
                const Size &size = sizes.at(s);
                ReaderConfig::Instance()->setBookPosition(book, firstPages.at(s));
                auto *window = new MainWindow;
                window->resize(1000, 700);
                window->show();
                // The page keys are the window's shortcuts: they work in the active window, which
                // on X with no window manager only the program itself can make it.
                window->activateWindow();
                QElapsedTimer activation;
                activation.start();
                while (QApplication::activeWindow() != window && activation.elapsed() < 5000)
                    pause(10);
                pause(ReaderPauseMs);
                auto *view = window->findChild<TextContent *>();
                auto *shown = window->findChild<ShownBook *>();
                auto *script = window->findChild<QAction *>(scriptName);
                if (!view || !shown || !shown->book() || !script) {
                    std::fprintf(stderr,
                                 "bench_pageframe: the window has no page view, no "
                                 "book shown or no \"%s\" entry\n",
                                 qPrintable(scriptName));
                    delete window;
                    return 1;
                }
                if (!script->isChecked())
                    script->trigger();
                pause(ReaderPauseMs);
                view->aheadThread()->waitForDone();
                auto watch = std::make_unique<FrameWatch>(window, view);
                Parts parts;
                QString previous = view->text();
                for (int i = 0; i < size.turns; ++i) {
                    pause(smoke ? 1 : ReaderPauseMs);
                    watch->arm();
                    const qint64 start = watch->now();
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
                    QCoreApplication::sendEvent(window, &press);
                    const qint64 handled = watch->now();
                    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
                    QCoreApplication::sendEvent(window, &release);
                    QElapsedTimer limit;
                    limit.start();
                    while (watch->frame < 0 && limit.elapsed() < 20000)
                        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                    // A long page shows its beginning first: the whole page follows in the view.
                    while (view->isShowingBeginning() && limit.elapsed() < 20000)
                        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                    if (watch->frame >= 0 && watch->whole >= 0)
                        parts.whole.append(ms(watch->whole - start));
                    if (view->text() != previous)
                        ++parts.changed;
                    previous = view->text();
                    if (watch->frame < 0 || watch->aboutToChange < 0 || watch->changed < 0)
                        continue;
                    ++parts.framed;
                    parts.total.append(ms(watch->frame - start));
                    parts.before.append(ms(watch->aboutToChange - start));
                    parts.set.append(ms(watch->changed - watch->aboutToChange));
                    parts.after.append(ms(handled - watch->changed));
                    parts.wait.append(ms(watch->repaintStart - handled));
                    parts.paint.append(ms(watch->paintNs));
                    parts.flush.append(ms(watch->frame - watch->repaintStart) - ms(watch->paintNs));
                    parts.chars.append(previous.size());

                    // The steps apart, on the page just shown, after the turn.
                    const int page = shown->book()->currentPage;
                    parts.store.append(Bench::timeMs(
                        [&] { ReaderConfig::Instance()->setBookPosition(book, page); }));
                    QString text;
                    parts.read.append(
                        Bench::timeMs([&] { text = shown->book()->pageContent(page); }));
                    PageText made;
                    parts.convert.append(Bench::timeMs([&] {
                        made = PageText::make(text, view->cleaner(), view->chineseScript());
                    }));
                    parts.build.append(Bench::timeMs([&] {
                        PageDocument document(made, view->typesetting());
                        QString html;
                        html.reserve(document.htmlSize() + 512);
                        document.appendHtml(html);
                    }));
                    QTextDocument document;
                    document.setDefaultFont(view->document()->defaultFont());
                    parts.setHtml.append(
                        Bench::timeMs([&] { document.setHtml(view->generatedHtml()); }));
                    parts.fullLayout.append(Bench::timeMs([&] {
                        document.documentLayout()->setPaintDevice(view->viewport());
                        document.setTextWidth(view->viewport()->width());
                        document.documentLayout()->documentSize();
                    }));
                }
                watch.reset();
                delete window;

                const QString label =
                    QStringLiteral("%1 pages, %2")
                        .arg(size.name, traditional ? QStringLiteral("traditional")
                                                    : QStringLiteral("as written"));
                if (parts.total.isEmpty()) {
                    Bench::print(QStringLiteral("  %1: no frame showed a new page").arg(label));
                    sound = false;
                    continue;
                }
                const double median = Bench::median(parts.total);
                const double goal = smoke ? CeilingMs : size.goalMs;
                const bool met = median <= goal;
                if (!met)
                    unmet.append(QStringLiteral("%1, %2").arg(label, profile.name));
                QVector<double> sorted = parts.total;
                std::sort(sorted.begin(), sorted.end());
                Bench::print(QStringLiteral("  %1 (%2 characters): key to first frame median %3 "
                                            "ms (fastest %4, slowest %5) of %6 turns; goal %7 ms: "
                                            "%8")
                                 .arg(label)
                                 .arg(qRound(Bench::median(parts.chars)))
                                 .arg(Bench::fixed(median, 2), Bench::fixed(sorted.first(), 2),
                                      Bench::fixed(sorted.last(), 2))
                                 .arg(parts.total.size())
                                 .arg(Bench::fixed(goal, 1),
                                      met ? QStringLiteral("met") : QStringLiteral("NOT MET")));
                Bench::print(QStringLiteral("    in the turn: before the page text (store, page "
                                            "read) %1, page set (cleaning, conversion, document "
                                            "built and set) %2, after it %3, waiting for the "
                                            "repaint %4, paint %5, flush and the rest of the "
                                            "repaint %6")
                                 .arg(med(parts.before), med(parts.set), med(parts.after),
                                      med(parts.wait), med(parts.paint), med(parts.flush)));
                if (!parts.whole.isEmpty())
                    Bench::print(QStringLiteral("    its beginning shown first in %1 of the turns; "
                                                "the whole page in the view after %2 ms")
                                     .arg(parts.whole.size())
                                     .arg(med(parts.whole)));
                Bench::print(QStringLiteral("    apart: store %1, page read %2, cleaning and "
                                            "conversion %3, HTML build %4, setHtml %5, a full "
                                            "layout %6")
                                 .arg(med(parts.store), med(parts.read), med(parts.convert),
                                      med(parts.build), med(parts.setHtml), med(parts.fullLayout)));
                // Every turn must have shown another page in a frame, or nothing was measured.
                if (parts.changed != size.turns || parts.framed != size.turns) {
                    Bench::print(QStringLiteral("    only %1 of %2 turns changed the page, %3 "
                                                "were seen in a frame")
                                     .arg(parts.changed)
                                     .arg(size.turns)
                                     .arg(parts.framed));
                    sound = false;
                }
                if (Bench::median(parts.chars) < size.bytes / 3 / 2) {
                    Bench::print(QStringLiteral("    the pages are shorter than they were made"));
                    sound = false;
                }
            }
        }
    }
    Bench::print(unmet.isEmpty()
                     ? QStringLiteral("  all goals met")
                     : QStringLiteral("  goals not met: ") + unmet.join(QStringLiteral("; ")));
    return sound ? 0 : 1;
}
