// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include "core/export/epubwriter.h"
#include "core/script/chineseconverter.h"

#include <atomic>
#include <functional>
#include <memory>

class CleanedText;
class TextCleaner;

class QTextCodec;

// A book as the reader shows it: its file, the codec it is read with, its pages as paging found
// them (BookBrowser's pageTitles and pagePositions), and what the reader does to the text it
// shows.
struct BookExport {
    QString bookName; // the book's title in the e-reader
    QString path;
    QTextCodec *codec = nullptr;
    QList<QString> pageTitles;
    QList<qint64> pagePositions;
    // What the reader shows of a page's text and of a title (the script conversion, and the
    // cleaning rules); the text as written where they are empty. Called on the thread that
    // exports, once per document or title.
    std::function<QString(const QString &)> pageText;
    std::function<QString(const QString &)> titleText;
    // The script the transforms convert to. When the book is shown as written, its language
    // is told from its own characters (chineseLanguageTag).
    TextScript::Script script = TextScript::AsWritten;
    EpubStyle style;
};

// Gives `book` the reader's transforms: the cleaning rules of `cleaner` (those for this book),
// then the script `script`; none where they change nothing. `stopped`, when given, hears of
// every rule the cleaning had to stop (on the exporting thread).
void showAsTheReaderDoes(BookExport &book, std::shared_ptr<const TextCleaner> cleaner,
                         TextScript::Script script,
                         std::function<void(const CleanedText &)> stopped = nullptr);

// A page longer than this many bytes of the file is exported as several documents, cut at line
// ends, so that a book without headings (one page of all its bytes) is never held whole in
// memory and an e-reader never has to lay out a document of hundreds of megabytes.
constexpr qint64 EpubPartBytes = 1024 * 1024;

// Writes the book to `target` as an EPUB: one document per page (the first page only when it
// holds text), each page read from the file and decoded with the book's codec, its heading line
// shown as the document's heading. `progress` gets documents written of all.
EpubResult exportBookAsEpub(const BookExport &book, const QString &target,
                            const EpubWriter::Progress &progress = EpubWriter::Progress(),
                            const std::atomic<bool> *cancel = nullptr);

// "zh-TW" for text written in traditional characters, else "zh-CN": whichever script more of
// the text's characters belong to only, among a few hundred of the most common characters that
// the two scripts write differently. Text in neither script, and a tie, count as simplified.
QString chineseLanguageTag(const QString &text);
