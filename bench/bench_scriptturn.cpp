// SPDX-License-Identifier: GPL-3.0-or-later
// A page turn in the main window in either Chinese script: the "nextpage" action triggered, until
// the new page is in the view and laid out. The window opens a library of one book (a file given as
// argument, or a generated one) in a scratch profile; prints the median and the spread of N turns,
// with the book shown as written and then converted to traditional Chinese (and what the conversion
// alone costs of a turn).
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>

#include "app/application.h"
#include "benchsupport.h"
#include "core/script/chineseconverter.h"
#include "gui/window/mainwindow.h"
#include "gui/reading/textcontent.h"

#include <algorithm>
#include <cstdio>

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
    auto *next = window->findChild<QAction *>(QStringLiteral("nextpage"));
    auto *view = window->findChild<TextContent *>();
    if (!next || !view) {
        std::fprintf(stderr,
                     "bench_scriptturn: the window has no \"nextpage\" action or no page view\n");
        delete window;
        return 1;
    }
    layOut(view);

    int changed = 0;
    auto turnPages = [&]() {
        QVector<double> times;
        QString previous = view->text();
        for (int i = 0; i < turns; ++i) {
            // A reader's pause between turns, untimed: what the window does meanwhile
            // (converting the next page ahead) counts as done by the next turn.
            QThread::msleep(smoke ? 1 : ReaderPauseMs);
            QApplication::processEvents();
            times.append(Bench::timeMs([&] {
                next->trigger();
                layOut(view);
            }));
            if (view->text() != previous)
                ++changed;
            previous = view->text();
        }
        std::sort(times.begin(), times.end());
        return times;
    };
    const QVector<double> times = turnPages();

    // The same turns on the following pages, shown in traditional Chinese; the tables are
    // loaded when the script is chosen, before the first turn.
    auto *traditional = window->findChild<QAction *>(QStringLiteral("script_traditional"));
    if (!traditional) {
        std::fprintf(stderr, "bench_scriptturn: the window has no \"script_traditional\" entry\n");
        delete window;
        return 1;
    }
    traditional->trigger();
    layOut(view);
    const QVector<double> convertedTimes = turnPages();
    // The conversion alone, of the pages just turned to.
    QVector<double> conversions;
    qint64 convertedChars = 0;
    for (int i = 0; i < turns; ++i) {
        QAction *previousPage = window->findChild<QAction *>(QStringLiteral("prevpage"));
        previousPage->trigger();
        const QString text = view->text();
        convertedChars += text.size();
        conversions.append(
            Bench::timeMs([&] { ChineseConverter::convert(text, TextScript::Traditional); }));
    }
    std::sort(conversions.begin(), conversions.end());
    delete window;

    Bench::print(
        QStringLiteral("Target 4: page turn in the main window (\"nextpage\" triggered until the "
                       "new page is laid out)"));
    Bench::print(QStringLiteral("== %1, %2")
                     .arg(QFileInfo(path).fileName(), Bench::formatBytes(QFileInfo(path).size())));
    Bench::print(
        QStringLiteral("  window opened with the book in %1 ms").arg(Bench::fixed(openMs, 1)));
    Bench::print(QStringLiteral("  %1 turns (a reader's pause of %5 ms between them, untimed): "
                                "median %2 ms, fastest %3 ms, slowest %4 ms")
                     .arg(turns)
                     .arg(Bench::fixed(Bench::median(times), 2), Bench::fixed(times.first(), 2),
                          Bench::fixed(times.last(), 2))
                     .arg(smoke ? 1 : ReaderPauseMs));
    const double difference = Bench::median(convertedTimes) - Bench::median(times);
    Bench::print(
        QStringLiteral("  %1 turns shown in traditional Chinese: median %2 ms, fastest "
                       "%3 ms, slowest %4 ms (median %5%6 ms against the turns as "
                       "written)")
            .arg(turns)
            .arg(Bench::fixed(Bench::median(convertedTimes), 2),
                 Bench::fixed(convertedTimes.first(), 2), Bench::fixed(convertedTimes.last(), 2),
                 difference >= 0 ? QStringLiteral("+") : QString(), Bench::fixed(difference, 2)));
    Bench::print(QStringLiteral("  the conversion alone: median %1 ms a page (pages of %2 "
                                "characters on average), slowest %3 ms")
                     .arg(Bench::fixed(Bench::median(conversions), 2))
                     .arg(convertedChars / turns)
                     .arg(Bench::fixed(conversions.last(), 2)));
    // Every turn must have shown another page, or the figure measures nothing.
    if (changed != 2 * turns) {
        Bench::print(
            QStringLiteral("  only %1 of %2 turns changed the page").arg(changed).arg(2 * turns));
        return 1;
    }
    return 0;
}
