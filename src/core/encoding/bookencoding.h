// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTextCodec;

// Decides between UTF-8 and GBK for a book file from a sample of its first bytes; a file that
// starts with a UTF-16 byte-order mark is UTF-16, so is one whose first 4 KiB read as text in
// UTF-16 of one byte order (and not as UTF-8 without zero bytes), and a file decided GBK whose
// text reads as Big5 is Big5. GBK books are read as GB18030 (GbkBookCodec). Returns null when
// the file is missing or unreadable.
QTextCodec *GetCorrectTextCodec(const QString &fileName, int maxSize);

// The encodings that can be chosen for a book, by the names the settings store them under:
// "UTF-8", "GBK", "Big5" and "UTF-16".
QStringList chosenEncodings();
// The codec of an encoding chosen for a book; for "UTF-16" the file's byte-order mark gives the
// byte order, else its text as GetCorrectTextCodec reads it, else little-endian. Any other name,
// the empty one too, decides as GetCorrectTextCodec. Null when the file is missing or unreadable.
QTextCodec *GetChosenTextCodec(const QString &fileName, const QString &encoding, int maxSize);

// The name of a book codec as the program shows it: "UTF-8", "GBK", "Big5", "UTF-16LE",
// "UTF-16BE", or "none" for null. GBK books are read as GB18030, Big5 books with the Hong Kong
// superset of Big5.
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
