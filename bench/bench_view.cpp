// SPDX-License-Identifier: GPL-3.0-or-later
// Showing a chapter: pageContent + TextContent::setText + the view's layout, for pages of
// 10 KB, 1 MB and 20 MB, against QTextEdit::setPlainText of the same text and the same
// layout, in the same run. Both views are shown at the same size on the offscreen platform.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>

#include "benchsupport.h"
#include "core/book/bookbrowser.h"
#include "storedbook.h"
#include "novelgen.h"
#include "gui/reading/textcontent.h"

#include <cstdio>

namespace
{

// Lays the whole document out at the view's width, as showing it needs, then lets the view
// handle what that queued (scroll bar range, repaint).
void layOut(QTextEdit *edit)
{
    edit->document()->documentLayout()->documentSize();
    QApplication::processEvents();
}

// A page of about `bytes` bytes: a generated book without headings, cut at a line end.
QByteArray pageBytes(qint64 bytes, quint32 seed)
{
    NovelSpec spec;
    spec.seed = seed;
    spec.headings = false;
    spec.targetBytes = bytes;
    QByteArray text = generateNovel(spec);
    const int cut = text.lastIndexOf('\n', int(bytes) - 1);
    if (cut > 0)
        text.truncate(cut + 1);
    return text;
}

struct Figures {
    double read = 0, setText = 0, layout = 0, total = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    Bench::useScratchProfile();
    // Figures are taken off screen, so a desktop's compositor does not take part in them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool smoke = Bench::takeFlag(args, QStringLiteral("--smoke"));
    const int runs =
        smoke ? 1 : Bench::takeOption(args, QStringLiteral("--runs"), QStringLiteral("10")).toInt();
    if (runs < 1 || !args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_view [--smoke] [--runs N]\n");
        return 2;
    }

    QTemporaryDir dir;
    const QSize viewSize(900, 700);
    TextContent view;
    view.resize(viewSize);
    view.show();
    QTextEdit plain;
    plain.setFont(view.font());
    plain.resize(viewSize);
    plain.show();
    QApplication::processEvents();

    struct Size {
        const char *label;
        qint64 bytes;
        int runs;
    };
    const QList<Size> sizes = smoke
                                  ? QList<Size>{{"10 KB", 10 * 1000, 1}, {"100 KB", 100 * 1000, 1}}
                                  : QList<Size>{{"10 KB", 10 * 1000, runs},
                                                {"1 MB", 1000 * 1000, qMax(1, runs / 3)},
                                                {"20 MB", 20 * 1000 * 1000, qMax(1, runs / 5)}};

    Bench::print(
        QStringLiteral("Showing a page (pageContent + TextContent::setText + layout) against"
                       " QTextEdit::setPlainText + layout of the same text; view %1x%2, best of N")
            .arg(viewSize.width())
            .arg(viewSize.height()));
    bool ok = true;
    for (const Size &size : sizes) {
        const QString path = dir.filePath(QStringLiteral("page-%1.txt").arg(size.bytes));
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(pageBytes(size.bytes, 1)) < 0) {
                std::fprintf(stderr, "bench_view: cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
        Bench::registerCurrentBook(path);
        Bench::warmUp(path);
        StoredBook book{QString()};
        if (!book.textCodec || book.pageTitles.size() != 1) {
            std::fprintf(stderr, "bench_view: %s did not open as one page\n", qPrintable(path));
            return 1;
        }

        Figures best;
        double plainSet = 0, plainLayout = 0, plainTotal = 0;
        QString text;
        for (int run = 0; run < size.runs; ++run) {
            // Each run starts from an empty view, as a page turn replaces the whole page.
            view.setText(QString());
            plain.clear();
            layOut(&view);
            layOut(&plain);

            Figures f;
            f.read = Bench::timeMs([&] { text = book.pageContent(0); });
            f.setText = Bench::timeMs([&] { view.setText(text); });
            f.layout = Bench::timeMs([&] { layOut(&view); });
            f.total = f.read + f.setText + f.layout;
            if (run == 0 || f.total < best.total)
                best = f;

            const double set = Bench::timeMs([&] { plain.setPlainText(text); });
            const double lay = Bench::timeMs([&] { layOut(&plain); });
            if (run == 0 || set + lay < plainTotal) {
                plainSet = set;
                plainLayout = lay;
                plainTotal = set + lay;
            }
        }
        ok = ok && !text.isEmpty() && view.text() == text;
        Bench::print(QStringLiteral("== page of %1 (%2 bytes, %3 characters), best of %4")
                         .arg(QString::fromLatin1(size.label))
                         .arg(QFileInfo(path).size())
                         .arg(text.size())
                         .arg(size.runs));
        Bench::print(QStringLiteral("  ours:     %1 ms  (pageContent %2 + setText %3 + layout %4)")
                         .arg(Bench::fixed(best.total, 2), 10)
                         .arg(Bench::fixed(best.read, 2), Bench::fixed(best.setText, 2),
                              Bench::fixed(best.layout, 2)));
        Bench::print(QStringLiteral("  baseline: %1 ms  (QTextEdit::setPlainText %2 + layout %3)")
                         .arg(Bench::fixed(plainTotal, 2), 10)
                         .arg(Bench::fixed(plainSet, 2), Bench::fixed(plainLayout, 2)));
        Bench::print(QStringLiteral("  ratio ours / QTextEdit::setPlainText  %1")
                         .arg(Bench::fixed(best.total / plainTotal, 2)));
    }
    return ok ? 0 : 1;
}
