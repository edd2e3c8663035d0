// SPDX-License-Identifier: GPL-3.0-or-later
// Importing a directory of many small books into a library that holds many: the main window's
// "Import Directory..." command, timed until it returns with the last row opened. Baseline from
// the same run: the same books stored as the import stored them before, one write at a time
// through a QSettings object of its own (what addBook did for each book), into a copy of the
// same settings file that nothing holds parsed. The library the import stores must be the one
// the books give added one by one.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMap>
#include <QSettings>

#include "app/application.h"
#include "benchsupport.h"
#include "gui/library/librarypanel.h"
#include "gui/window/mainwindow.h"
#include "gui/dialogs/modalseam.h"
#include "novelgen.h"
#include "core/settings/readerconfig.h"

#include <algorithm>
#include <cstdio>

namespace
{

const char *const Usage =
    "usage: bench_import [--smoke] [--library N] [--import N] [--baseline-books N]\n"
    "--baseline-books limits the one-write-per-book baseline to the first N books (0: all).";

QStringList writeBooks(const QString &dir, const QString &prefix, int count,
                       const QByteArray &bytes)
{
    QDir().mkpath(dir);
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path =
            dir + QStringLiteral("/%1%2.txt").arg(prefix).arg(i, 5, 10, QLatin1Char('0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QStringList();
        paths.append(path);
    }
    return paths;
}

// The baseline's copy of the settings file goes by another organisation name.
const QString Reader = QStringLiteral("quorvel");
const QString Baseline = QStringLiteral("quorvel-one-by-one");

// The library as stored, by book name.
QMap<QString, QString> storedLibrary(const QString &organization)
{
    QSettings settings(organization, QStringLiteral("quorvel-bramoli"));
    settings.beginGroup(ConfigKeys::LibraryGroup);
    QMap<QString, QString> library;
    for (const QString &key : settings.allKeys())
        library.insert(key, settings.value(key).toString());
    return library;
}

QString settingsFile(const QString &organization)
{
    return QSettings(organization, QStringLiteral("quorvel-bramoli")).fileName();
}

} // namespace

int main(int argc, char *argv[])
{
    Bench::useWindowProfile();
    Application app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool smoke = Bench::takeFlag(args, QStringLiteral("--smoke"));
    const int libraryBooks =
        Bench::takeOption(args, QStringLiteral("--library"), QStringLiteral("1000")).toInt();
    const int importBooks =
        Bench::takeOption(args, QStringLiteral("--import"), QStringLiteral("5000")).toInt();
    int baselineBooks =
        Bench::takeOption(args, QStringLiteral("--baseline-books"), QStringLiteral("0")).toInt();
    if (libraryBooks < 1 || importBooks < 1 || baselineBooks < 0 || !args.isEmpty()) {
        std::fprintf(stderr, "%s\n", Usage);
        return 2;
    }
    const int library = smoke ? 20 : libraryBooks;
    const int imported = smoke ? 50 : importBooks;
    if (baselineBooks == 0 || baselineBooks > imported)
        baselineBooks = imported;

    // Small books: one generated text of a few chapters, in every file.
    NovelSpec spec;
    spec.targetBytes = 4 * 1024;
    const QByteArray text = generateNovel(spec);
    const QString root = Bench::scratchDir();
    const QStringList shelved =
        writeBooks(root + QStringLiteral("/shelf"), QStringLiteral("old"), library, text);
    const QString importDir = root + QStringLiteral("/new books");
    const QStringList incoming = writeBooks(importDir, QStringLiteral("new"), imported, text);
    if (shelved.isEmpty() || incoming.isEmpty()) {
        std::fprintf(stderr, "bench_import: cannot write the books\n");
        return 1;
    }

    // The library before the import, the first book current; and a copy of that settings
    // file for the baseline.
    Bench::registerCurrentBook(shelved.first());
    ReaderConfig::Instance()->addBooks(shelved);
    const QString copy = settingsFile(Baseline);
    QDir().mkpath(QFileInfo(copy).absolutePath());
    QFile::copy(settingsFile(Reader), copy);

    auto *window = new MainWindow;
    window->show();
    QApplication::processEvents();
    auto *list = window->findChild<QListWidget *>();
    ModalSeam::replacements.existingDirectory = [importDir](QWidget *, const QString &,
                                                            const QString &) { return importDir; };
    const double importMs = Bench::timeMs([&] { window->library()->importDirectory(); });
    const int rows = list ? list->count() : 0;
    const bool lastOpen = list && list->currentRow() == rows - 1 &&
                          window->windowTitle() == QFileInfo(incoming.last()).baseName();
    delete window;
    const QMap<QString, QString> importedLibrary = storedLibrary(Reader);

    // What the books give added one by one.
    QMap<QString, QString> expected;
    for (const QString &path : shelved + incoming)
        expected.insert(QFileInfo(path).baseName(), path);

    // The baseline: one settings write per book, into the copy, as addBook wrote it before.
    const QStringList baselinePaths = incoming.mid(0, baselineBooks);
    const double baselineMs = Bench::timeMs([&] {
        for (const QString &path : baselinePaths) {
            const QFileInfo info(path);
            if (!info.exists() || info.baseName().isEmpty())
                continue;
            QSettings settings(Baseline, QStringLiteral("quorvel-bramoli"));
            settings.beginGroup(ConfigKeys::LibraryGroup);
            settings.setValue(info.baseName(), path);
        }
    });
    const bool baselineAgrees =
        baselineBooks < imported || storedLibrary(Baseline) == importedLibrary;

    Bench::print(QStringLiteral("Importing a directory of %1 small books into a library "
                                "of %2 (\"Import Directory...\" until the last row is open)")
                     .arg(imported)
                     .arg(library));
    Bench::print(
        QStringLiteral("  import, one write of the library       %1 ms   target: <= 2000 ms")
            .arg(Bench::fixed(importMs), 9));
    Bench::print(QStringLiteral("  one write per book (before), %1 books %2 ms   %3 ms per book")
                     .arg(baselineBooks)
                     .arg(Bench::fixed(baselineMs), 9)
                     .arg(Bench::fixed(baselineMs / baselineBooks, 2)));
    if (baselineBooks == imported)
        Bench::print(QStringLiteral("  ratio one write per book / import %1")
                         .arg(Bench::fixed(baselineMs / importMs, 1)));
    const bool stored = importedLibrary == expected;
    Bench::print(QStringLiteral("  rows %1, last row open: %2; library stored as one by one: %3%4")
                     .arg(rows)
                     .arg(lastOpen ? QStringLiteral("yes") : QStringLiteral("NO"))
                     .arg(stored && baselineAgrees ? QStringLiteral("yes") : QStringLiteral("NO"))
                     .arg(baselineBooks == imported ? QStringLiteral(" (equal to the baseline's)")
                                                    : QString()));
    return rows == library + imported && lastOpen && stored && baselineAgrees ? 0 : 1;
}
