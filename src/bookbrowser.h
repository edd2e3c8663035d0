// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

class QFile;
class QTextCodec;

// The open book: its file, encoding and page table (one page per chapter heading),
// and the reading position, which every accepted move stores in the settings.
class BookBrowser
{
public:
    explicit BookBrowser(const QString &name);
    ~BookBrowser();
    BookBrowser(const BookBrowser &) = delete;
    BookBrowser &operator=(const BookBrowser &) = delete;

    QString pageTitle(int index) const;
    QString pageContent(int index);
    QString pagePreview(int index, int byteCount);

    bool moveNext();
    bool movePrevious();
    bool moveToPage(int index);
    bool moveToRatio(float ratio);

    QString bookName;
    QFile *bookFile = nullptr;
    QTextCodec *textCodec = nullptr;
    QList<QString> pageTitles;
    QList<qint64> pagePositions;
    int currentPage = 0;

private:
    void _bookPaging(const QString &fileName);
    qint64 _getPageLength(int index) const;
};
