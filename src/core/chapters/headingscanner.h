// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTextCodec>
#include <QtGlobal>

#include "core/chapters/headingrules.h"

#include <array>
#include <vector>

class QFile;
enum class AfterMark : quint8;

// Finds the heading lines of an open file, appending their titles and first bytes. Gives
// exactly what reading the file line by line in text mode and testing every line would give,
// but reads the file in large blocks and decodes only the lines that hold the encoded 第.
// A large file is cut into parts at line starts, each scanned on a thread of its own.
// UTF-16 files are read a code unit at a time instead: their lines end at U+000A, and every
// line that holds 第 is decoded as it is.
class HeadingScanner
{
public:
    // `wideScan`: whether the byte search may use the processor's widest variant. `rule`: which
    // lines are headings.
    HeadingScanner(QFile &file, QTextCodec *codec, const QString &bookName, QList<QString> &titles,
                   QList<qint64> &positions, bool wideScan,
                   HeadingRule rule = HeadingRule::Standard);
    HeadingScanner(const HeadingScanner &) = delete;
    HeadingScanner &operator=(const HeadingScanner &) = delete;

    // Scans from the file's current position to its end, reading `blockSize` bytes a step, on
    // at most `threads` threads, in parts of at least `minPartBytes` bytes.
    void run(qint64 blockSize, int threads, qint64 minPartBytes);
    // How many parts run() cuts `bytes` into for a file read with pread, and how many bytes it
    // reads a step for a given `blockSize`.
    static int partCount(qint64 bytes, int threads, qint64 minPartBytes);
    static qint64 stepBytes(qint64 blockSize) { return qMax<qint64>(blockSize, 16); }
    // After run(): whether some heading was found only by the wider rule (behind a label).
    bool foundLabelled() const { return m_foundLabelled; }

private:
    using ByteSet = std::array<bool, 256>;

    // Another part of the same scan: what the first one found out about the book, and lists
    // of its own.
    HeadingScanner(const HeadingScanner &first, QList<QString> &titles, QList<qint64> &positions);

    void scanLines(qint64 from, qint64 limit, qint64 blockSize);
    void scanPart(qint64 from, qint64 limit, qint64 blockSize);
    qint64 readAt(qint64 position, char *to, qint64 count);
    char *buffer(qint64 blockSize);
    const char *nextCandidate(const char *p, const char *end) const;
    bool findNameLead();
    bool mayBeHeading(const char *raw, qint64 length, qint64 hit) const;
    bool labelFits(const char *raw, qint64 markAt) const;
    bool mayFollowMark(const uchar *after, const uchar *end);
    bool numberFollowsMark(const char *raw, qint64 length, qint64 hit);
    AfterMark afterMarkDoubleByte(const uchar *p, const uchar *end);
    QString decode(const char *bytes, int size);
    bool readMore(char *to, qint64 count, qint64 *got);
    void considerLine(qint64 start, const char *raw, qint64 length, qint64 hit = -1);
    void considerTitle(qint64 start, QString line);
    qint64 skipLongLine(char *data, qint64 capacity, qint64 &have, qint64 bufferStart, bool &eof);
    void runUtf16(qint64 blockSize);

    QFile &m_file;
    // The file's descriptor, read with pread so that parts read it side by side; -1 when the
    // file has none, and then it is read through m_file by one part alone.
    const int m_fd;
    QTextCodec *m_codec;
    const QString &m_bookName;
    QList<QString> *m_titles; // where the part being scanned puts what it finds
    QList<qint64> *m_positions;
    const HeadingRule m_rule;
    // GBK, GB18030 and Big5: the white space beyond ASCII, as encoded.
    const QList<QByteArray> m_wideSpaces;
    const ByteSet m_spaceBytes;
    const qint64 m_nonSpaceLimit;
    // In the wider rule: at most this many bytes that are not white space stand before the 第
    // of a heading (the book name and the label).
    const qint64 m_labelReach;
    QByteArray m_mark;
    bool m_everyLine = false;
    const bool m_wideScan;
    bool m_utf8 = false;
    bool m_utf16 = false;
    // GBK and Big5: characters of one or two bytes, read by ICU; GB18030 also of four.
    bool m_doubleByte = false;
    // The encoded first character of the book name, when only those bytes decode to it.
    QByteArray m_nameLead;
    bool m_nameLeadKnown = false;
    // GBK and Big5: what each character does after 第, by its bytes, found when first met.
    std::vector<AfterMark> m_afterMark;
    // GBK and Big5 go through ICU, which opens a converter for every call without a state.
    QTextCodec::ConverterState m_doubleByteState;
    // GBK books: GB18030, which decodes a line holding no byte 0x80 as the book's codec does;
    // with a state of this scanner's own it keeps one converter for all such lines. Null for
    // other encodings.
    QTextCodec *m_lineCodec = nullptr;
    QTextCodec::ConverterState m_lineState;
    qint64 m_readPosition = 0;
    QByteArray m_buffer;
    bool m_foundLabelled = false;
};
