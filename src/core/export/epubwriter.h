// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>

// The typesetting of an exported book, as its plain stylesheet sets it. No font is named or
// embedded: the e-reader shows the text in its own CJK font.
struct EpubStyle {
    double indent = 2.0;      // first line of a paragraph, in characters (em)
    int paragraphSpacing = 2; // pixels above and below a paragraph, as the reader spaces them
    double lineHeight = 1.5;  // a factor of the font size
};

// What the package says of the book.
struct EpubMetadata {
    QString title;      // dc:title
    QString language;   // dc:language and every document's xml:lang: "zh-CN" or "zh-TW"
    QString identifier; // the unique identifier, a URN (identifierFor)
    QDateTime modified; // dcterms:modified; the time of writing when not valid
};

// One XHTML document of the book: a chapter, or a further part of a chapter too long for one
// document.
struct EpubDocument {
    QString title; // its heading and its entry in the tables of contents
    QString text;  // one paragraph per line; blank lines are dropped, lines are trimmed
    // A further part of the document before it: the same title in its head, no heading of
    // its own and no entry in the tables of contents.
    bool continued = false;
};

struct EpubResult {
    enum Status { Written, Cancelled, Failed };
    Status status = Failed;
    QString error; // for Failed: one sentence the user can act on, translated
};

// Writes an EPUB 3 file (with an NCX for older readers) through libzip. The documents are asked
// for one at a time while the archive is written, so only one is held in memory whatever the
// size of the book. The archive is written under a temporary name beside the target and renamed
// over it once complete: a cancelled or failed export leaves no file behind, and an earlier file
// of the same name stays as it was.
class EpubWriter
{
    Q_DECLARE_TR_FUNCTIONS(EpubWriter)

public:
    // Fills `document` with the next document, in order; false with `error` set (translated)
    // when it cannot be had, which ends the export.
    using NextDocument = std::function<bool(EpubDocument &document, QString *error)>;
    // Documents written so far, of all.
    using Progress = std::function<void(int done, int total)>;

    EpubWriter(const EpubMetadata &metadata, const EpubStyle &style);

    // zlib's level for the documents, 1 (fastest) to 9 (smallest).
    void setCompressionLevel(int level) { m_level = qBound(1, level, 9); }

    // Writes `documentCount` documents (at least one) asked of `next` in order. `cancel` is
    // looked at before each document; once it is set, the export stops and removes what it
    // wrote.
    EpubResult write(const QString &target, int documentCount, const NextDocument &next,
                     const Progress &progress = Progress(),
                     const std::atomic<bool> *cancel = nullptr) const;

    // A name-based (version 5) UUID URN made from the book's fingerprint: the same book gives the
    // same identifier in every export, so an e-reader knows a new export as the same book.
    static QString identifierFor(const QString &fingerprint);

    // Appends `text` to `out` as UTF-8 XML character data: markup characters become entity
    // references, and what XML or HTML text may not hold (control characters other than the
    // tab, noncharacters such as U+FFFE) is dropped; a surrogate without its pair becomes U+FFFD.
    static void appendEscaped(QByteArray &out, const QChar *begin, const QChar *end);
    static QByteArray escaped(const QString &text);

private:
    EpubMetadata m_metadata;
    EpubStyle m_style;
    int m_level = 1;
};
