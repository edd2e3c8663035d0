// SPDX-License-Identifier: GPL-3.0-or-later
// A page turn in the main window in either Chinese script: the "nextpage" or "prevpage" action
// triggered, until the new page is in the view and laid out. The window opens a library of one book
// (a file given as argument, or a generated one) in a scratch profile; prints the median and the
// spread of N turns forward with a reader's pause, as written and then converted to traditional
// Chinese, and N turns back with no pause (a key held down) converted and then as written; how many
// pages were converted for them (a page no longer wanted is not); and what the conversion alone
// costs of a turn.
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>

#include "app/application.h"
#include "benchsupport.h"
#include "core/script/chineseconverter.h"
#include "gui/menus/commandregistry.h"
#include "gui/window/mainwindow.h"
#include "gui/reading/textcontent.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace
{

constexpr unsigned long ReaderPauseMs = 150;

void layOut(QTextEdit *edit)
{
    edit->document()->documentLayout()->documentSize();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char *argv[])
{
    Bench::useWindowProfile();
    Application app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool smoke = Bench::takeFlag(args, QStringLiteral("--smoke"));
    int turns =
        smoke ? 3
              : Bench::takeOption(args, QStringLiteral("--turns"), QStringLiteral("50")).toInt();
    if (turns < 1 || args.size() > 1 ||
        std::any_of(args.cbegin(), args.cend(),
                    [](const QString &a) { return a.startsWith(QLatin1String("--")); })) {
        std::fprintf(stderr, "usage: bench_scriptturn [--smoke] [--turns N] [FILE]\n");
        return 2;
    }

    QTemporaryDir dir;
    const QString path = Bench::bookOrNovel(
        args.value(0), dir.path(), smoke ? 160 * 1024 : 2 * 1000 * 1000, "bench_scriptturn");
    if (path.isEmpty())
        return 1;
    Bench::registerCurrentBook(path);
    Bench::warmUp(path);

    MainWindow *window = nullptr;
    const double openMs = Bench::timeMs([&] {
        window = new MainWindow;
        window->resize(1000, 700);
        window->show();
        QApplication::processEvents();
    });
    auto *next = window->commands()->action(QStringLiteral("nextpage"));
    auto *view = window->findChild<TextContent *>();
    if (!next || !view) {
        std::fprintf(stderr,
                     "bench_scriptturn: the window has no \"nextpage\" action or no page view\n");
        delete window;
        return 1;
    }
    layOut(view);

    QAction *previousPage = window->commands()->action(QStringLiteral("prevpage"));
    auto *traditional = window->findChild<QAction *>(QStringLiteral("script_traditional"));
    auto *asWritten = window->findChild<QAction *>(QStringLiteral("script_aswritten"));
    if (!previousPage || !traditional || !asWritten) {
        std::fprintf(stderr, "bench_scriptturn: the window has no \"prevpage\" action or no "
                             "\"script_traditional\" or \"script_aswritten\" entry\n");
        delete window;
        return 1;
    }

    int changed = 0;
    QStringList pagesShown;
    // `turns` turns with `action`, a reader's pause before each or none (a key held down).
    auto turnPages = [&](QAction *action, bool pause) {
        QVector<double> times;
        QString previous = view->text();
        for (int i = 0; i < turns; ++i) {
            // The pause is untimed: what the window does meanwhile (converting the next page
            // ahead) counts as done by the next turn.
            if (pause) {
                QThread::msleep(smoke ? 1 : ReaderPauseMs);
                QApplication::processEvents();
            }
            times.append(Bench::timeMs([&] {
                action->trigger();
                layOut(view);
            }));
            if (view->text() != previous)
                ++changed;
            previous = view->text();
            pagesShown.append(previous);
        }
        std::sort(times.begin(), times.end());
        return times;
    };
    // Conversions done from the first turn of a run until the work it left behind is done.
    auto conversionsOf = [&](const std::function<QVector<double>()> &run, QVector<double> *times) {
        const quint64 before = ChineseConverter::convertedTexts();
        *times = run();
        view->aheadThread()->waitForDone();
        return ChineseConverter::convertedTexts() - before;
    };

    const QVector<double> times = turnPages(next, true);
    // The same turns on the following pages, shown in traditional Chinese; the tables are
    // loaded when the script is chosen, before the first turn.
    traditional->trigger();
    layOut(view);
    view->aheadThread()->waitForDone();
    QVector<double> convertedTimes;
    const quint64 forwardConversions =
        conversionsOf([&] { return turnPages(next, true); }, &convertedTimes);
    // Back over them with no pause: each page turned to is converted as it is shown, and the
    // page just left is not wanted again.
    pagesShown.clear();
    QVector<double> backTimes;
    const quint64 backConversions =
        conversionsOf([&] { return turnPages(previousPage, false); }, &backTimes);
    const QStringList backPages = pagesShown;
    // The baseline of those: back over the pages before them, as written.
    asWritten->trigger();
    layOut(view);
    const QVector<double> writtenBackTimes = turnPages(previousPage, false);
    delete window;

    // The conversion alone, of the pages turned back to.
    QVector<double> conversions;
    qint64 convertedChars = 0;
    for (const QString &text : backPages) {
        convertedChars += text.size();
        conversions.append(
            Bench::timeMs([&] { ChineseConverter::convert(text, TextScript::Traditional); }));
    }
    std::sort(conversions.begin(), conversions.end());

    auto against = [](const QVector<double> &run, const QVector<double> &baseline) {
        const double difference = Bench::median(run) - Bench::median(baseline);
        return (difference >= 0 ? QStringLiteral("+") : QString()) + Bench::fixed(difference, 2);
    };
    auto spread = [](const QVector<double> &run) {
        return QStringLiteral("median %1 ms, fastest %2 ms, slowest %3 ms")
            .arg(Bench::fixed(Bench::median(run), 2), Bench::fixed(run.first(), 2),
                 Bench::fixed(run.last(), 2));
    };
    Bench::print(QStringLiteral("Page turn in the main window (\"nextpage\" or \"prevpage\" "
                                "triggered until the new page is laid out)"));
    Bench::print(QStringLiteral("== %1, %2")
                     .arg(QFileInfo(path).fileName(), Bench::formatBytes(QFileInfo(path).size())));
    Bench::print(
        QStringLiteral("  window opened with the book in %1 ms").arg(Bench::fixed(openMs, 1)));
    Bench::print(QStringLiteral("  %1 turns forward as written (a reader's pause of %2 ms between "
                                "them, untimed): %3")
                     .arg(turns)
                     .arg(smoke ? 1 : ReaderPauseMs)
                     .arg(spread(times)));
    Bench::print(QStringLiteral("  %1 turns forward shown in traditional Chinese, the same pause: "
                                "%2 (median %3 ms against the turns as written); %4 pages "
                                "converted, the next page ahead included")
                     .arg(turns)
                     .arg(spread(convertedTimes), against(convertedTimes, times))
                     .arg(forwardConversions));
    Bench::print(QStringLiteral("  %1 turns back with no pause, as written: %2")
                     .arg(turns)
                     .arg(spread(writtenBackTimes)));
    Bench::print(QStringLiteral("  %1 turns back with no pause, in traditional Chinese: %2 (median "
                                "%3 ms against the turns as written); %4 pages converted (the "
                                "page turned back to first is the one just left)")
                     .arg(turns)
                     .arg(spread(backTimes), against(backTimes, writtenBackTimes))
                     .arg(backConversions));
    Bench::print(QStringLiteral("  the conversion alone of the pages turned back to: median %1 ms "
                                "a page (pages of %2 characters on average), slowest %3 ms")
                     .arg(Bench::fixed(Bench::median(conversions), 2))
                     .arg(convertedChars / turns)
                     .arg(Bench::fixed(conversions.last(), 2)));
    // Every turn must have shown another page, or the figure measures nothing; and no page is
    // converted that was neither shown nor next to be.
    bool sound = true;
    if (changed != 4 * turns) {
        Bench::print(
            QStringLiteral("  only %1 of %2 turns changed the page").arg(changed).arg(4 * turns));
        sound = false;
    }
    if (forwardConversions > quint64(turns) + 1 || backConversions > quint64(turns)) {
        Bench::print(QStringLiteral("  more pages converted than shown"));
        sound = false;
    }
    return sound ? 0 : 1;
}
