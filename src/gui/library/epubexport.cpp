// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/library/epubexport.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QThread>
#include <QWidget>

#include "gui/dialogs/modalseam.h"

// Runs one EPUB export at a time on a worker thread and reports its end to the user. start() asks
// for the target, opens the progress dialog and starts the thread; progress returns as queued
// calls to showProgress(), and threadFinished() clears up, shows the outcome and emits finished().
// A non-null m_thread marks a running export. The worker shares m_cancel and m_result with this
// object, so the thread must have ended before m_result is read.
EpubExport::EpubExport(QWidget *parent) : QObject(parent), m_parent(parent)
{
    qRegisterMetaType<EpubResult::Status>();
}

EpubExport::~EpubExport()
{
    if (m_thread) {
        m_cancel = true;
        // The worker still uses m_cancel and m_result, so the members must not go before it ends.
        m_thread->wait();
        delete m_thread;
    }
    delete m_progress;
}

QString EpubExport::caption()
{
    return tr("Export as EPUB…");
}

bool EpubExport::start(const BookExport &book)
{
    if (m_thread)
        return false;
    // Beside the book by default, under the book's name.
    const QString suggested =
        QFileInfo(book.path).absoluteDir().filePath(book.bookName + QLatin1String(".epub"));
    QString target =
        ModalSeam::saveFileName(m_parent, caption(), suggested, tr("EPUB books (*.epub)"));
    if (target.isEmpty())
        return false;
    // "Novel.EPUB" stays as it is; "Novel" becomes "Novel.epub".
    if (!target.endsWith(QLatin1String(".epub"), Qt::CaseInsensitive))
        target += QLatin1String(".epub");
    m_bookName = book.bookName;
    m_target = target;
    m_cancel = false;
    m_result = EpubResult();

    // At least 1: a range from 0 to 0 would show as a busy indicator.
    m_progress = new QProgressDialog(tr("Exporting “%1”…").arg(book.bookName), tr("Cancel"), 0,
                                     qMax(1, book.pageTitles.size()), m_parent);
    m_progress->setObjectName(QStringLiteral("epubExportProgress"));
    m_progress->setWindowTitle(caption());
    m_progress->setWindowModality(Qt::WindowModal);
    // Reaching the maximum must not reset or hide the dialog; threadFinished() deletes it.
    m_progress->setAutoReset(false);
    m_progress->setAutoClose(false);
    m_progress->setMinimumDuration(0);
    m_progress->setValue(0);
    connect(m_progress, &QProgressDialog::canceled, this, [this] { m_cancel = true; });
    m_progress->show();

    // The book is copied into the thread; progress comes back through this object's queue, and
    // is dropped if the object is gone by then.
    m_thread = QThread::create([this, book, target] {
        m_result = exportBookAsEpub(
            book, target,
            [this](int done, int total) {
                QMetaObject::invokeMethod(
                    this, [this, done, total] { showProgress(done, total); }, Qt::QueuedConnection);
            },
            &m_cancel);
    });
    connect(m_thread, &QThread::finished, this, &EpubExport::threadFinished);
    m_thread->start();
    return true;
}

void EpubExport::showProgress(int done, int total)
{
    if (!m_progress)
        return;
    m_progress->setMaximum(total);
    m_progress->setValue(done);
}

void EpubExport::threadFinished()
{
    // QThread emits finished() just before the thread ends, so wait for the end before the delete.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    delete m_progress;
    const EpubResult result = m_result;
    // Any other status shows no message; the signal below still goes out.
    if (result.status == EpubResult::Written)
        ModalSeam::information(
            m_parent, caption(),
            tr("“%1” was exported to %2.").arg(m_bookName, QDir::toNativeSeparators(m_target)));
    else if (result.status == EpubResult::Failed)
        ModalSeam::warning(m_parent, caption(), result.error);
    emit finished(result.status);
}
