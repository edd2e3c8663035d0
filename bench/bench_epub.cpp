// SPDX-License-Identifier: GPL-3.0-or-later
// EPUB export against `zip -1` compressing the same text: for each book file, the book paged as
// the reader pages it, then, in interleaved warm runs (best of each), `zip -1` on the file and
// the export of every page to an EPUB through libzip. Prints both times, the ratio (target: at
// most 3) and the growth of this process's peak memory during the export, which stays near the
// size of one document however large the book. The first book's export is then checked by
// EPUBCheck where it is installed (not in the smoke run).
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>

#include "benchsupport.h"
#include "core/book/bookbrowser.h"
#include "core/book/readingsession.h"
#include "core/encoding/bookencoding.h"
#include "core/export/bookexport.h"

#include <algorithm>
#include <cstdio>

namespace
{

const char *const Usage = "usage: bench_epub [--smoke] [--runs N] [--no-check] [FILE...]\n"
                          "Without files it generates a novel in a temporary directory.";

// The defaults hold for a full run. In main, `--smoke` forces one run and no check, whatever the
// other options say.
struct Options {
    bool smoke = false;
    bool check = true;
    int runs = 2;
};

// EPUBCheck's verdict on `epub`, as its summary line gives it; empty when it is not installed.
QString validate(const QString &epub)
{
    const QString command = QStandardPaths::findExecutable(QStringLiteral("epubcheck"));
    QString jar = command.isEmpty() ? QString() : QFileInfo(command).canonicalFilePath();
    if (!jar.endsWith(QLatin1String(".jar")) &&
        QFileInfo::exists(QStringLiteral("/usr/share/java/epubcheck.jar")))
        jar = QStringLiteral("/usr/share/java/epubcheck.jar");
    const QString java = QStandardPaths::findExecutable(QStringLiteral("java"));
    QList<QByteArray> argv;
    // EPUBCheck follows the reading order by recursion, one call per document: a book of
    // 20,000 chapters overflows Java's default stack, and the check then reports no errors
    // without having finished. Given a stack to match, it goes through.
    if (jar.endsWith(QLatin1String(".jar")) && !java.isEmpty())
        argv = {QFile::encodeName(java), "-Xss512m", "-jar", QFile::encodeName(jar)};
    else if (!command.isEmpty())
        argv = {QFile::encodeName(command)};
    else
        return QString();
    argv.append(QFile::encodeName(epub));
    Bench::ProcessResult result;
    const double ms = Bench::timeMs([&] { result = Bench::runProcess(argv, false, {}, false); });
    static const QRegularExpression summary(QStringLiteral("Messages: [^\n]*"));
    const QString out = QString::fromLocal8Bit(result.out);
    const QString line = summary.match(out).captured(0);
    return QStringLiteral("%1 (%2 s)")
        .arg(line.isEmpty() ? out.trimmed() : line, Bench::fixed(ms / 1000.0));
}

// Measures one book and prints its figures. `outDir` receives the archive and the EPUB, both under
// fixed names, so two books cannot be measured there at once. Returns false when the book cannot
// be read, zip fails or an export fails, which main turns into the exit code.
bool benchFile(const QString &path, const Options &options, const QString &outDir, bool check)
{
    const QFileInfo info(path);
    const qint64 size = info.size();
    // This has to come before the paging, since the session below is opened without being given
    // the path.
    Bench::registerCurrentBook(path);
    Bench::warmUp(path);
    BookExport book;
    // Paging fills everything the export needs, and is timed apart so that it stays out of the
    // comparison with zip.
    const double pagingMs = Bench::timeMs([&] {
        const auto browser = ReadingSession::open(QString());
        book.bookName = browser->bookName;
        book.path = path;
        book.codec = browser->textCodec;
        book.pageTitles = browser->pageTitles;
        book.pagePositions = browser->pagePositions;
    });
    // A missing codec is taken as the sign that the book was not read. It must be caught here,
    // because the lines below use the codec.
    if (!book.codec) {
        std::fprintf(stderr, "bench_epub: %s: cannot read it\n", qPrintable(path));
        return false;
    }
    Bench::print(QStringLiteral("== %1: %2, %3, %4 pages (paged in %5 ms, not counted)")
                     .arg(info.fileName(), Bench::formatBytes(size), encodingName(book.codec))
                     .arg(book.pageTitles.size())
                     .arg(Bench::fixed(pagingMs)));

    const QString zipPath = outDir + QStringLiteral("/baseline.zip");
    const QString epubPath = outDir + QStringLiteral("/export.epub");
    // `-1` is zip's fastest level, `-q` keeps it quiet, and `-j` stores the file without its
    // directories.
    const QList<QByteArray> zipArgs = {
        "zip", "-1", "-q", "-j", QFile::encodeName(zipPath), QFile::encodeName(path)};
    Bench::Timing zipTime, exportTime;
    EpubResult result;
    qint64 growthKiB = 0;
    bool ok = true;
    // Interleaved, so that a slow moment of the machine hits both alike.
    for (int run = 0; run < options.runs; ++run) {
        // Tells keepBest that there is no earlier time to compare with.
        const bool first = run == 0;
        QFile::remove(zipPath); // zip adds to an archive that exists
        const Bench::ProcessResult zip = Bench::runProcess(zipArgs, true);
        if (zip.exitCode != 0) {
            std::fprintf(stderr, "bench_epub: zip -1 failed (is zip installed?)\n");
            return false;
        }
        zipTime.keepBest(zip.time, first);

        // Peak memory never falls, so the growth is the peak after the export less the peak before
        // it. A later run that stays below the earlier peak adds 0, and for that reason the
        // largest growth is kept, not the last.
        const qint64 before = Bench::peakResidentKiB();
        exportTime.keepBest(Bench::timeCall([&] { result = exportBookAsEpub(book, epubPath); }),
                            first);
        growthKiB = qMax(growthKiB, Bench::peakResidentKiB() - before);
        // One failed export marks the whole book as failed, even if later runs succeed.
        ok = ok && result.status == EpubResult::Written;
    }
    if (!ok) {
        std::fprintf(stderr, "bench_epub: the export failed: %s\n", qPrintable(result.error));
        return false;
    }
    const qint64 zipSize = QFileInfo(zipPath).size();
    const qint64 epubSize = QFileInfo(epubPath).size();
    Bench::print(QStringLiteral("  zip -1: %1 ms (cpu %2 ms) %3 MB/s, %4")
                     .arg(Bench::fixed(zipTime.wallMs), Bench::fixed(zipTime.cpuMs),
                          Bench::fixed(Bench::megabytesPerSecond(size, zipTime.wallMs), 0),
                          Bench::formatBytes(zipSize)));
    // formatBytes takes bytes, so the growth is multiplied by 1024: 2048 KiB is passed as 2097152.
    Bench::print(QStringLiteral("  export: %1 ms (cpu %2 ms) %3 MB/s, %4, peak memory +%5")
                     .arg(Bench::fixed(exportTime.wallMs), Bench::fixed(exportTime.cpuMs),
                          Bench::fixed(Bench::megabytesPerSecond(size, exportTime.wallMs), 0),
                          Bench::formatBytes(epubSize), Bench::formatBytes(growthKiB * 1024)));
    Bench::print(QStringLiteral("    ratio export / zip -1: %1 (cpu %2)   target: <= 3")
                     .arg(Bench::fixed(exportTime.wallMs / zipTime.wallMs, 2),
                          Bench::fixed(exportTime.cpuMs / zipTime.cpuMs, 2)));
    // The check reads the EPUB left by the last run, so it has to precede the removal below, and
    // it stays outside the timed part.
    if (check) {
        const QString verdict = validate(epubPath);
        Bench::print(
            QStringLiteral("  epubcheck: %1")
                .arg(verdict.isEmpty() ? QStringLiteral("not installed, not checked") : verdict));
    }
    QFile::remove(zipPath);
    QFile::remove(epubPath);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    Bench::useScratchProfile();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    Options options;
    options.smoke = Bench::takeFlag(args, QStringLiteral("--smoke"));
    // The flag is taken before `smoke` is tested. The other way round, `--smoke --no-check` would
    // leave `--no-check` in the list, and the test below would reject it as unknown.
    options.check = !Bench::takeFlag(args, QStringLiteral("--no-check")) && !options.smoke;
    options.runs = Bench::takeOption(args, QStringLiteral("--runs"), QStringLiteral("2")).toInt();
    if (options.smoke)
        options.runs = 1;
    // Known options have been taken out by now, so whatever still starts with two dashes is
    // unknown and the rest are book files. A run count that is not a number converts to 0 and is
    // refused as well.
    if (options.runs < 1 || std::any_of(args.cbegin(), args.cend(), [](const QString &a) {
            return a.startsWith(QLatin1String("--"));
        })) {
        std::fprintf(stderr, "%s\n", Usage);
        return 2;
    }

    // Holds the generated novel and the output of every book, and is deleted with its contents
    // when main returns.
    QTemporaryDir dir;
    if (args.isEmpty()) {
        // The generated book is asked for at 524288 bytes in a smoke run and at 200000000
        // otherwise.
        const QString novel = Bench::bookOrNovel(
            QString(), dir.path(), options.smoke ? 512 * 1024 : 200 * 1000 * 1000, "bench_epub");
        if (novel.isEmpty())
            return 1;
        args.append(novel);
    }
    Bench::print(
        QStringLiteral("EPUB export of every page against zip -1 on the same file (best of "
                       "%1 interleaved warm runs)")
            .arg(options.runs));
    bool ok = true;
    // benchFile stands on the left of `&&`, so the remaining books are still measured after one
    // has failed.
    for (int i = 0; i < args.size(); ++i)
        ok = benchFile(args.at(i), options, dir.path(), options.check && i == 0) && ok;
    return ok ? 0 : 1;
}
