// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

#include "core/export/bookexport.h"

#include <atomic>

class QProgressDialog;
class QThread;
class QWidget;

// "Export as EPUB…" for a book of the library: asks where to save it, writes it on a thread of
// its own while a progress dialog with Cancel stands over the window, then says how it ended.
// The caller gives the book as the reader shows it (its pages, codec, transforms, typesetting).
class EpubExport : public QObject
{
    Q_OBJECT

public:
    explicit EpubExport(QWidget *parent);
    // A running export is cancelled, and waited for: it leaves no file behind.
    ~EpubExport() override;

    // The command's caption, also the save dialog's.
    static QString caption();

    // Asks where to save `book` and starts writing it there. False when the user gave no file,
    // or while an earlier export still runs.
    bool start(const BookExport &book);
    bool isRunning() const { return m_thread != nullptr; }

signals:
    // Once the user has been told how it ended.
    void finished(EpubResult::Status status);

private:
    void showProgress(int done, int total);
    void threadFinished();

    QWidget *m_parent;
    QThread *m_thread = nullptr;
    QPointer<QProgressDialog> m_progress;
    std::atomic<bool> m_cancel{false};
    EpubResult m_result;
    QString m_bookName;
    QString m_target;
};

Q_DECLARE_METATYPE(EpubResult::Status)
