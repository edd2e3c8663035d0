// SPDX-License-Identifier: GPL-3.0-or-later
// A page turn in the main window against the size of the settings file: the "nextpage" action
// triggered until the new page is in the view and laid out, with an empty reading history and
// with 1,000, 10,000 and 100,000 history entries and a tenth as many bookmarks. Every turn
// stores the new position; the settings file, which holds it, is written after the turn, off
// its frame, and that write is timed apart (flushed after each timed turn). The store alone is
// timed too, and its write, and, for comparison, the same store through a QSettings object of
// its own on a copy of the file that nothing holds parsed (how every store went before the
// configuration kept the file parsed), with the access that follows each.
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTextDocument>

#include "app/application.h"
#include "benchsupport.h"
#include "gui/menus/commandregistry.h"
#include "gui/window/mainwindow.h"
#include "core/settings/readerconfig.h"
#include "gui/reading/textcontent.h"

#include <algorithm>
#include <cstdio>

namespace
{

const char *const Usage = "usage: bench_pageturn [--smoke] [--turns N] [--sizes N,N,...] [FILE]\n"
                          "Sizes are history entries; each comes with a tenth as many bookmarks.";

void layOut(QTextEdit *edit)
{
    edit->document()->documentLayout()->documentSize();
    QApplication::processEvents();
}

// A reading history of `history` openings of a few books, a second apart, and `history / 10`
// bookmarks, as the reader stores them.
void fillRecords(int history, const QString &book)
{
    QSettings settings(QStringLiteral("quorvel"), QStringLiteral("quorvel-bramoli"));
    settings.remove(ConfigKeys::HistoryGroup);
    settings.remove(ConfigKeys::BookmarkGroup);
    const QDateTime start =
        QDateTime::fromString(QStringLiteral("20200101080000"), ConfigKeys::TimestampFormat);
    const QStringList books = {book, QStringLiteral("青山记"), QStringLiteral("长河落日"),
                               QStringLiteral("second book")};
    settings.beginGroup(ConfigKeys::HistoryGroup);
    for (int i = 0; i < history; ++i)
        settings.setValue(start.addSecs(i).toString(ConfigKeys::TimestampFormat),
                          books.at(i % books.size()));
    settings.endGroup();
    settings.beginGroup(ConfigKeys::BookmarkGroup);
    for (int i = 0; i < history / 10; ++i)
        settings.setValue(books.at(i % books.size()) + QStringLiteral("_第%1章 风起_%1").arg(i),
                          start.addSecs(i).toString(ConfigKeys::TimestampFormat));
    settings.endGroup();
}

struct SizeFigures {
    int history = 0;
    qint64 fileBytes = 0;
    double turnMs = 0;
    double turnWriteMs = 0;
    double storeMs = 0;
    double storeWriteMs = 0;
    double storeUnheldMs = 0;
    double accessAfterUnheldMs = 0;
    double accessAfterMs = 0;
    int changed = 0;
    int turns = 0;
};

// The store of a position as a turn makes it, and the access after it; and in turn with each,
// the same through a QSettings object of its own on a copy of the settings file that nothing
// holds parsed, as every access went before. Interleaved, so that a busy moment of the machine
// weighs on both alike.
void timeStores(const QString &book, int stores, SizeFigures &figures)
{
    const QString copyOrganization = QStringLiteral("quorvel-unheld");
    const QString original =
        QSettings(QStringLiteral("quorvel"), QStringLiteral("quorvel-bramoli")).fileName();
    const QString copy = QSettings(copyOrganization, QStringLiteral("quorvel-bramoli")).fileName();
    QFile::remove(copy);
    QDir().mkpath(QFileInfo(copy).absolutePath());
    QFile::copy(original, copy);
    ReaderConfig *config = ReaderConfig::Instance();
    QVector<double> store, write, after, storeUnheld, afterUnheld;
    for (int i = 0; i < stores; ++i) {
        store.append(Bench::timeMs([&] { config->setBookPosition(book, i); }));
        after.append(Bench::timeMs([&] { config->darkMode(); }));
        write.append(Bench::timeMs([&] { config->flush(); }));
        storeUnheld.append(Bench::timeMs([&] {
            QSettings settings(copyOrganization, QStringLiteral("quorvel-bramoli"));
            settings.beginGroup(ConfigKeys::ReadingGroup);
            settings.setValue(book, i);
        }));
        afterUnheld.append(Bench::timeMs([&] {
            QSettings settings(copyOrganization, QStringLiteral("quorvel-bramoli"));
            settings.beginGroup(ConfigKeys::ReadingGroup);
            settings.value(ConfigKeys::DarkMode);
        }));
    }
    figures.storeMs = Bench::median(store);
    figures.storeWriteMs = Bench::median(write);
    figures.accessAfterMs = Bench::median(after);
    figures.storeUnheldMs = Bench::median(storeUnheld);
    figures.accessAfterUnheldMs = Bench::median(afterUnheld);
}

} // namespace

int main(int argc, char *argv[])
{
    Bench::useWindowProfile();
    Application app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool smoke = Bench::takeFlag(args, QStringLiteral("--smoke"));
    const int turns =
        smoke ? 3
              : Bench::takeOption(args, QStringLiteral("--turns"), QStringLiteral("25")).toInt();
    QList<int> sizes;
    for (const QString &n :
         Bench::takeOption(args, QStringLiteral("--sizes"),
                           smoke ? QStringLiteral("0,500") : QStringLiteral("0,1000,10000,100000"))
             .split(QLatin1Char(',')))
        sizes.append(n.toInt());
    if (turns < 1 || args.size() > 1 ||
        std::any_of(args.cbegin(), args.cend(),
                    [](const QString &a) { return a.startsWith(QLatin1String("--")); })) {
        std::fprintf(stderr, "%s\n", Usage);
        return 2;
    }

    QTemporaryDir dir;
    const QString path = Bench::bookOrNovel(args.value(0), dir.path(),
                                            smoke ? 64 * 1024 : 2 * 1000 * 1000, "bench_pageturn");
    if (path.isEmpty())
        return 1;
    const QString book = Bench::registerCurrentBook(path);
    Bench::warmUp(path);

    Bench::print(QStringLiteral("Page turn against the size of the settings file (\"nextpage\" "
                                "triggered until the new page is laid out; medians of %1 turns)")
                     .arg(turns));
    // A store syncs the file to its disk: what that costs depends on the file system.
    const QString settingsDir =
        QFileInfo(
            QSettings(QStringLiteral("quorvel"), QStringLiteral("quorvel-bramoli")).fileName())
            .absolutePath();
    Bench::print(QStringLiteral("== %1, %2; settings file on %3 (%4)")
                     .arg(QFileInfo(path).fileName(), Bench::formatBytes(QFileInfo(path).size()),
                          QString::fromLatin1(QStorageInfo(settingsDir).fileSystemType()),
                          QStorageInfo(settingsDir).rootPath()));
    QList<SizeFigures> all;
    bool ok = true;
    for (const int history : qAsConst(sizes)) {
        SizeFigures figures;
        figures.history = history;
        figures.turns = turns;
        fillRecords(history, book);
        ReaderConfig::Instance()->setBookPosition(book, 0);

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
            std::fprintf(stderr, "bench_pageturn: the window has no \"nextpage\" action or no "
                                 "page view\n");
            delete window;
            return 1;
        }
        layOut(view);
        ReaderConfig *config = ReaderConfig::Instance();
        config->flush();
        QVector<double> times, writes;
        QString previous = view->text();
        for (int i = 0; i < turns; ++i) {
            times.append(Bench::timeMs([&] {
                next->trigger();
                layOut(view);
            }));
            if (view->text() != previous)
                ++figures.changed;
            previous = view->text();
            // The write the turn left for later, which must have stored its page.
            if (!config->hasPendingWrite()) {
                Bench::print(QStringLiteral("    the turn was written before its frame"));
                ok = false;
            }
            writes.append(Bench::timeMs([&] { config->flush(); }));
            if (config->bookPosition(book) !=
                QSettings(QStringLiteral("quorvel"), QStringLiteral("quorvel-bramoli"))
                    .value(ConfigKeys::ReadingGroup + QLatin1Char('/') + book)
                    .toInt()) {
                Bench::print(QStringLiteral("    the page turned to is not in the file"));
                ok = false;
            }
        }
        delete window;
        figures.turnMs = Bench::median(times);
        figures.turnWriteMs = Bench::median(writes);

        timeStores(book, qMin(turns, 15), figures);
        figures.fileBytes =
            QFileInfo(
                QSettings(QStringLiteral("quorvel"), QStringLiteral("quorvel-bramoli")).fileName())
                .size();
        Bench::print(
            QStringLiteral("  %1 history entries, %2 bookmarks (file %3): window opened in %4 ms")
                .arg(history)
                .arg(history / 10)
                .arg(Bench::formatBytes(figures.fileBytes))
                .arg(Bench::fixed(openMs)));
        Bench::print(
            QStringLiteral("    turn %1 ms, its write after the frame %2 ms; the store "
                           "alone %3 ms, its write %4 ms, access after it %5 ms;"
                           " without the file held parsed: store %6 ms, access after it "
                           "%7 ms")
                .arg(Bench::fixed(figures.turnMs, 2), Bench::fixed(figures.turnWriteMs, 2),
                     Bench::fixed(figures.storeMs, 2), Bench::fixed(figures.storeWriteMs, 2),
                     Bench::fixed(figures.accessAfterMs, 2), Bench::fixed(figures.storeUnheldMs, 2),
                     Bench::fixed(figures.accessAfterUnheldMs, 2)));
        // Every turn must have shown another page, or the figure measures nothing.
        if (figures.changed != turns) {
            Bench::print(QStringLiteral("    only %1 of %2 turns changed the page")
                             .arg(figures.changed)
                             .arg(turns));
            ok = false;
        }
        all.append(figures);
    }
    if (!all.isEmpty() && all.first().turnMs > 0) {
        QStringList ratios;
        for (const SizeFigures &f : qAsConst(all))
            ratios.append(QStringLiteral("%1: %2").arg(f.history).arg(
                Bench::fixed(f.turnMs / all.first().turnMs, 1)));
        Bench::print(QStringLiteral("  turn against the turn with an empty history: ") +
                     ratios.join(QStringLiteral(", ")));
    }
    return ok ? 0 : 1;
}
