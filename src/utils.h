// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

class QTextCodec;

// Decides between UTF-8 and GBK for a book file from a sample of its first bytes; a file that
// starts with a UTF-16 byte-order mark is UTF-16, and a file decided GBK whose text reads as
// Big5 is Big5. Returns null when the file is missing or unreadable.
QTextCodec *GetCorrectTextCodec(const QString &fileName, int maxSize);

// The encodings that can be chosen for a book, by the names the settings store them under:
// "UTF-8", "GBK", "Big5" and "UTF-16".
QStringList chosenEncodings();
// The codec of an encoding chosen for a book; for "UTF-16" the file's byte-order mark gives the
// byte order, little-endian without one. Any other name, the empty one too, decides as
// GetCorrectTextCodec. Null when the file is missing or unreadable.
QTextCodec *GetChosenTextCodec(const QString &fileName, const QString &encoding, int maxSize);

// The name of a book codec as the program shows it: "UTF-8", "GBK", "Big5", "UTF-16LE",
// "UTF-16BE", or "none" for null. Big5 books are read with the Hong Kong superset of Big5.
QString encodingName(const QTextCodec *codec);

// What decides between GBK and Big5, both of which read most Big5 byte pairs: the text each
// encoding makes of the sample. Big5 only when the Big5 reading is clean, the GBK reading is
// strewn with user-defined and invalid characters, and the Big5 reading holds clearly more of
// the most common Chinese characters.
struct Big5Evidence {
    struct Reading {
        int characters = 0; // its non-ASCII characters
        int broken = 0;     // of them: replacement and private-use characters
        int common = 0;     // of them: among the most common characters of either script
    };
    Reading big5;
    Reading gbk;
    bool isBig5() const;
};
Big5Evidence weighBig5(const QByteArray &sample);

// Chapter heading test: 第, up to eleven numerals or blanks, then a unit word. The Chinese
// numerals and the unit words, as the sets of the test hold them:
extern const char16_t *const TocNumerals;
extern const char16_t *const TocFilters;
bool is_digit(QChar c);
// Whether `c` is a unit word that closes a heading number (章, 卷, 回 ...).
bool is_toc_filter(QChar c);
bool is_toc_item(const QString &line);
// A heading behind a label on the same line, such as 正文 第一回 or 上卷 第一章: after leading
// white space a label of at most eight characters without 第, white space, then a line that
// is_toc_item accepts. is_toc_item's own headings are not included.
bool is_labelled_toc_item(const QString &line);

// Which lines start a page: headings alone, or headings with or without a label.
enum class HeadingRule { Standard, Labels };
bool is_heading(const QString &line, HeadingRule rule);

// Web search and translation engines.
QStringList searchEngines();
QStringList translateEngines();
QString searchEngineChineseName(const QString &engine);
QString translateEngineChineseName(const QString &engine);
QString serachEngineName(const QString &chineseName);
QString translateEngineName(const QString &chineseName);
void startWebSearch(const QString &text, const QString &engine);
void startWebTranslate(const QString &text, const QString &engine);

// The URL startWebSearch/startWebTranslate would open, empty when nothing would be opened.
QString webSearchUrl(const QString &text, const QString &engine);
QString webTranslateUrl(const QString &text, const QString &engine);
