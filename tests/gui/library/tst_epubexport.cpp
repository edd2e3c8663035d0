// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>
#include <QWidget>
#include <QtTest>

#include "../../core/export/epubfile.h"
#include "gui/dialogs/modalseam.h"
#include "gui/library/epubexport.h"

#include <memory>

// The export command as the library runs it, driven through the modal seam: the save dialog's
// answer, the progress dialog's Cancel, and the message that says how it ended.
class TestEpubExport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() before and cleanup() after each test function, so no folder, window or
    // recorded message carries over from one test to the next.
    void init();
    void cleanup();

    void exportsWhereTheUserChose();
    void noFileChosen();
    void cancel();
    void failure();

private:
    // Writes the bytes to the book's file, then finds the pages by scanning for headings. If the
    // file can't be written it returns a default BookExport, which the check on codec in
    // exportsWhereTheUserChose() is there to catch.
    BookExport book(const QByteArray &bytes);

    struct Message {
        QString kind;
        QString title;
        QString text;
    };
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_window;
    QList<Message> m_messages;
    QStringList m_saveRequest; // caption, suggested file, filter
    // init() leaves this as it was, so a test that reaches the save dialog sets or clears it
    // before calling start().
    QString m_answer;          // what the save dialog returns
};

void TestEpubExport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_window = std::make_unique<QWidget>();
    m_window->show();
    m_messages.clear();
    m_saveRequest.clear();
    // The replacements are global and their lambdas hold this, so they stay in force until
    // cleanup() assigns a default set.
    ModalSeam::replacements.saveFileName = [this](QWidget *, const QString &caption,
                                                  const QString &dir, const QString &filter) {
        m_saveRequest = QStringList{caption, dir, filter};
        return m_answer;
    };
    ModalSeam::replacements.information = [this](QWidget *, const QString &title,
                                                 const QString &text) {
        m_messages.append({QStringLiteral("information"), title, text});
    };
    ModalSeam::replacements.warning = [this](QWidget *, const QString &title, const QString &text) {
        m_messages.append({QStringLiteral("warning"), title, text});
    };
}

void TestEpubExport::cleanup()
{
    ModalSeam::replacements = ModalSeam::Replacements();
    m_window.reset();
    m_dir.reset();
}

// The book as the library would hand it over: its pages as paging found them.
BookExport TestEpubExport::book(const QByteArray &bytes)
{
    BookExport book;
    book.bookName = QStringLiteral("青山");
    book.path = m_dir->filePath(QStringLiteral("青山.txt"));
    QFile file(book.path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return BookExport();
    book.codec = QTextCodec::codecForName("UTF-8");
    book.pageTitles = {QStringLiteral("First Page")};
    book.pagePositions = {0};
    // Positions are byte offsets, not characters. In the text of exportsWhereTheUserChose() the
    // first line takes 9 + 1 bytes and the first chapter 17 + 16, which gives {0, 10, 43}. A text
    // that opens with a heading gives {0, 0, ...}, so its first page is empty.
    int start = 0;
    while ((start = bytes.indexOf("第", start)) >= 0) {
        const int end = bytes.indexOf('\n', start);
        book.pageTitles.append(QString::fromUtf8(bytes.mid(start, end - start)));
        book.pagePositions.append(start);
        // The search goes on from the line's end; from its start it would find the same heading
        // for ever.
        start = end;
    }
    return book;
}

void TestEpubExport::exportsWhereTheUserChose()
{
    BookExport given = book("青山记\n第一章 入山\n山路很长。\n第二章 下山\n天黑了。\n");
    QVERIFY(given.codec);
    QList<QThread *> threads;
    // Called while the book is written, off the GUI thread. The list has no lock, so the test
    // reads it only once finished has arrived.
    given.pageText = [&threads](const QString &text) {
        threads.append(QThread::currentThread());
        return text;
    };
    m_answer = m_dir->filePath(QStringLiteral("带走")); // the dialog may leave out the suffix
    EpubExport exporter(m_window.get());
    QSignalSpy finished(&exporter, &EpubExport::finished);
    QVERIFY(exporter.start(given));

    // The suggestion is the book's own path with .txt replaced by .epub.
    QCOMPARE(m_saveRequest, (QStringList{QStringLiteral("Export as EPUB…"),
                                         m_dir->filePath(QStringLiteral("青山.epub")),
                                         QStringLiteral("EPUB books (*.epub)")}));
    // The window stays the user's while the book is written: a progress dialog over it.
    QVERIFY(exporter.isRunning());
    auto *progress = m_window->findChild<QProgressDialog *>(QStringLiteral("epubExportProgress"));
    QVERIFY(progress);
    QVERIFY(progress->isVisible());
    QCOMPARE(progress->windowModality(), Qt::WindowModal);
    QCOMPARE(progress->labelText(), QStringLiteral("Exporting “青山”…"));
    // The refused call must also stay silent: exactly one message is expected at the end.
    QVERIFY(!exporter.start(given)); // one at a time

    // Waiting this way keeps the event loop running, which the test has not done since start();
    // the dialog had to be visible without it.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QCOMPARE(finished.at(0).at(0).value<EpubResult::Status>(), EpubResult::Written);
    QVERIFY(!exporter.isRunning());
    QVERIFY(!m_window->findChild<QProgressDialog *>());
    // Without this check an empty list would let the loop below pass having tested nothing.
    QVERIFY(!threads.isEmpty());
    for (QThread *thread : qAsConst(threads))
        QVERIFY(thread != QThread::currentThread());

    // The answer was 带走, so the exporter has to add the suffix itself.
    const QString written = m_dir->filePath(QStringLiteral("带走.epub"));
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.at(0).kind, QStringLiteral("information"));
    QCOMPARE(m_messages.at(0).title, QStringLiteral("Export as EPUB…"));
    QCOMPARE(m_messages.at(0).text,
             QStringLiteral("“青山” was exported to %1.").arg(QDir::toNativeSeparators(written)));
    EpubFile epub;
    QVERIFY2(epub.open(written), qPrintable(epub.error()));
    QCOMPARE(epub.title, QStringLiteral("青山"));
    // The text before the first heading and the two chapters make three documents.
    QCOMPARE(epub.spineDocuments().size(), 3);
}

void TestEpubExport::noFileChosen()
{
    const BookExport given = book("第一章 入山\n山路很长。\n");
    m_answer.clear();
    EpubExport exporter(m_window.get());
    QSignalSpy finished(&exporter, &EpubExport::finished);
    QVERIFY(!exporter.start(given));
    QCOMPARE(m_saveRequest.value(0), QStringLiteral("Export as EPUB…"));
    QVERIFY(!exporter.isRunning());
    QVERIFY(!m_window->findChild<QProgressDialog *>());
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(finished.size(), 0);
    // The book is the one file left, so nothing was written on the way to the refusal.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("青山.txt")});
}

void TestEpubExport::cancel()
{
    BookExport given = book("第一章 入山\n山路很长。\n第二章 下山\n天黑了。\n第三章 归来\n完\n");
    // The first page is held back until the test has pressed Cancel.
    QSemaphore reached;
    // Starts at zero, so the worker blocks in pageText after announcing its page through reached.
    // Both semaphores are declared before the exporter and outlive it.
    QSemaphore proceed;
    given.pageText = [&](const QString &text) {
        reached.release();
        proceed.acquire();
        return text;
    };
    m_answer = m_dir->filePath(QStringLiteral("青山.epub"));
    EpubExport exporter(m_window.get());
    QSignalSpy finished(&exporter, &EpubExport::finished);
    QVERIFY(exporter.start(given));
    // Taking the first page's permit brings the count back to 0, so any permit found later means
    // another page was read.
    QVERIFY(reached.tryAcquire(1, 60000));
    auto *progress = m_window->findChild<QProgressDialog *>(QStringLiteral("epubExportProgress"));
    QVERIFY(progress);
    QPushButton *cancelButton = progress->findChild<QPushButton *>();
    QVERIFY(cancelButton);
    QCOMPARE(cancelButton->text(), QStringLiteral("Cancel"));
    QTest::mouseClick(cancelButton, Qt::LeftButton);
    // Must follow the click: released earlier, the worker could run on before the cancel was made.
    proceed.release(3); // the pages left, were any asked for

    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QCOMPARE(finished.at(0).at(0).value<EpubResult::Status>(), EpubResult::Cancelled);
    QCOMPARE(reached.available(), 0); // no page was read after the cancel
    QVERIFY(m_messages.isEmpty());
    // Hidden files are listed too, so a leftover temporary file with a leading dot would fail the
    // test.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("青山.txt")});
}

void TestEpubExport::failure()
{
    const BookExport given = book("第一章 入山\n山路很长。\n");
    const QString folder = m_dir->filePath(QStringLiteral("gone"));
    // The folder is never created. start() still returns true, and the failure comes later through
    // finished and the warning.
    m_answer = QDir(folder).filePath(QStringLiteral("青山.epub"));
    EpubExport exporter(m_window.get());
    QSignalSpy finished(&exporter, &EpubExport::finished);
    QVERIFY(exporter.start(given));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QCOMPARE(finished.at(0).at(0).value<EpubResult::Status>(), EpubResult::Failed);
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.at(0).kind, QStringLiteral("warning"));
    QCOMPARE(m_messages.at(0).title, QStringLiteral("Export as EPUB…"));
    QCOMPARE(
        m_messages.at(0).text,
        QStringLiteral("The folder “%1” does not exist.").arg(QDir::toNativeSeparators(folder)));
    QVERIFY(!QFileInfo::exists(folder));
}

QTEST_MAIN(TestEpubExport)
#include "tst_epubexport.moc"
