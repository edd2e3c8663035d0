// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "bookbrowser.h"
#include "literalpaging.h"
#include "novelgen.h"

// Reaches the engine's block scan directly, without settings, at any block size. The tests
// scan each file twice: with the widest search, reading ahead on a second thread, and with the
// narrower search, reading by itself (as when no thread can be started).
struct BookBrowserTestAccess {
    // Runs the scan with the given settings and returns its table. A file that can't be opened
    // gives an empty table, without even the "First Page" entry, so it can't be mistaken for a
    // book with no headings.
    static PageTable scan(const QString &fileName, QTextCodec *codec, const QString &bookName,
                          qint64 blockSize, bool wideScan = true)
    {
        PageTable table;
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return table;
        // The scan is handed lists that already hold this entry, because the line-by-line table
        // starts with it too and the two are compared whole.
        table.titles.append(QStringLiteral("First Page"));
        table.positions.append(0);
        // The three settings are static and shared by every scan in the process, so they are put
        // back afterwards. The early return above comes before they are touched and has nothing to
        // restore.
        const qint64 saved = BookBrowser::_pagingBlockSize;
        const bool savedWide = BookBrowser::_pagingWideScan;
        const bool savedReadAhead = BookBrowser::_pagingReadAhead;
        BookBrowser::_pagingBlockSize = blockSize;
        BookBrowser::_pagingWideScan = wideScan;
        // One flag drives both settings, so wide search without read-ahead, or the reverse, is not
        // a combination these tests run.
        BookBrowser::_pagingReadAhead = wideScan;
        BookBrowser::_scanHeadings(file, codec, bookName, table.titles, table.positions);
        BookBrowser::_pagingBlockSize = saved;
        BookBrowser::_pagingWideScan = savedWide;
        BookBrowser::_pagingReadAhead = savedReadAhead;
        return table;
    }
};

namespace
{

// Qt owns the codecs that codecForName() returns; callers must not delete them.
QTextCodec *utf8()
{
    return QTextCodec::codecForName("UTF-8");
}
// Tests with a local variable named gbk have to call this as ::gbk(), since the local hides it.
QTextCodec *gbk()
{
    return QTextCodec::codecForName("GBK");
}

// The text ends at its first null character, so U+0000 can't be part of a fixture. Expected titles
// are also written with u8(): the bytes turn back into a QString when put in a QStringList.
QByteArray u8(const char16_t *text)
{
    return QString::fromUtf16(text).toUtf8();
}
QByteArray gb(const char16_t *text)
{
    return gbk()->fromUnicode(QString::fromUtf16(text));
}

// The block sizes each fixture is scanned with: tiny ones put every byte of a small file
// next to a block edge, the default one reads the file in one go.
const qint64 BlockSizes[] = {16, 17, 31, 64, 1000, 4 * 1024 * 1024};

// A line that starts `offset` bytes before a multiple of text mode's 16 KiB chunk.
QByteArray padTo(qint64 chunkOffset, const QByteArray &line)
{
    // The filler is complete lines without 第, so it adds no heading and `line` starts a line of
    // its own. padTo(4, ...) fills 16380 bytes: 419 lines of 39 bytes make 16341, then 38 times
    // 'y' and a '\n'.
    QByteArray bytes;
    const qint64 fill = 16384 - chunkOffset;
    // Stopping 40 bytes short with steps of 39 leaves 2 to 40 bytes, so the closing line always
    // has room for at least one 'y' and its '\n'.
    while (bytes.size() < fill - 40)
        bytes += QByteArray(38, 'x') + '\n';
    bytes += QByteArray(int(fill - bytes.size() - 1), 'y') + '\n';
    return bytes + line;
}

} // namespace

// Checks the block scan against literalPaging(), the slow line-by-line reading that serves as the
// reference. Hand-written fixtures pin the reference itself down first; generated, random and
// exhaustive inputs then ask for the same table from both. Titles and byte positions must agree
// exactly, whatever the block size.
class TestPaging : public QObject
{
    Q_OBJECT

private slots:
    void fixtures_data();
    void fixtures();
    void markAtEveryBlockOffset();
    void generatedNovels_data();
    void generatedNovels();
    void randomBytes_data();
    void randomBytes();
    void leadingBytes_data();
    void leadingBytes();

private:
    QString write(const QByteArray &bytes);
    void compareWithLiteral(const QString &path, QTextCodec *codec, const QString &bookName,
                            const PageTable &literal);

    QTemporaryDir m_dir;
    // Counts up through all tests and rows, so no file name is used twice in m_dir.
    int m_files = 0;
};

// Returns the path of a new file holding the bytes, or an empty string when opening or writing
// fails; callers check for that before they scan.
QString TestPaging::write(const QByteArray &bytes)
{
    const QString path = m_dir.filePath(QStringLiteral("book%1.txt").arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Scans the file twelve times: six block sizes in each of two modes. A failed check returns from
// this function only, not from the test that called it, so callers make it their last step.
void TestPaging::compareWithLiteral(const QString &path, QTextCodec *codec, const QString &bookName,
                                    const PageTable &literal)
{
    for (const bool wide : {true, false}) {
        for (const qint64 blockSize : BlockSizes) {
            const PageTable fast =
                BookBrowserTestAccess::scan(path, codec, bookName, blockSize, wide);
            // Names the combination that failed, which the row name alone would not tell.
            const QByteArray where =
                "block size " + QByteArray::number(blockSize) +
                (wide ? ", widest search, read ahead" : ", narrower search, read by itself");
            QVERIFY2(fast.titles == literal.titles, where);
            QVERIFY2(fast.positions == literal.positions, where);
        }
    }
}

// Each position is the byte offset of the heading's line. Most are written as sums of line
// lengths, so a changed fixture line needs its sum changed as well.
void TestPaging::fixtures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("bookName");
    // What the line-by-line reading finds, apart from "First Page" at 0.
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<qint64>>("positions");

    using P = QList<qint64>;
    const QString U = QStringLiteral("UTF-8");
    const QString G = QStringLiteral("GBK");
    // The offsets below rest on these lengths in UTF-8: h1 and h2 take 16 bytes each and body 33,
    // so 17 and 34 with '\n', 18 and 35 with "\r\n".
    const QByteArray h1 = u8(u"第一章 开端");
    const QByteArray h2 = u8(u"第二章 风起");
    const QByteArray body = u8(u"　　他第一次来到这里。");

    QTest::newRow("empty file") << QByteArray() << U << QString() << QStringList() << P();
    QTest::newRow("one line end only")
        << QByteArray("\n") << U << QString() << QStringList() << P();
    // "序\n" takes 4 bytes, so the first heading is at 4; its 17 bytes lead to 21, and the 34 of
    // the body line to the second heading at 55.
    QTest::newRow("LF") << (u8(u"序\n") + h1 + '\n' + body + '\n' + h2 + '\n' + body) << U
                        << QString() << QStringList{u8(u"第一章 开端"), u8(u"第二章 风起")}
                        << P{4, 21 + 34};
    QTest::newRow("CRLF positions at the heading's first byte")
        << (u8(u"序\r\n") + h1 + "\r\n" + body + "\r\n" + h2 + "\r\n") << U << QString()
        << QStringList{u8(u"第一章 开端"), u8(u"第二章 风起")} << P{5, 5 + 18 + 35};
    QTest::newRow("first line a heading")
        << (h1 + '\n' + body) << U << QString() << QStringList{u8(u"第一章 开端")} << P{0};
    QTest::newRow("no line end at all")
        << h1 << U << QString() << QStringList{u8(u"第一章 开端")} << P{0};
    // The mark is missing from the title, but the position stays 0: the page starts at the line's
    // first byte, not at the heading.
    QTest::newRow("byte-order mark") << (QByteArray("\xEF\xBB\xBF") + h1 + '\n' + body) << U
                                     << QString() << QStringList{u8(u"第一章 开端")} << P{0};
    // The mark is dropped here too, since each line is decoded on its own and this one begins with
    // it.
    QTest::newRow("byte-order mark in front of a later line")
        << (body + '\n' + "\xEF\xBB\xBF" + h2 + '\n') << U << QString()
        << QStringList{u8(u"第二章 风起")} << P{34};
    // Text mode reads up to '\n' only and drops a '\r' it reads past its chunk: the whole
    // file is one line, read from an empty chunk.
    QTest::newRow("only CR line ends") << (h1 + '\r' + body.repeated(5) + '\r' + h2 + '\r') << U
                                       << QString() << QStringList() << P();
    // With no '\n' the file is a single line starting at 0. Both '\r' fall in the first chunk and
    // vanish, which joins 风 to the heading.
    QTest::newRow("only CR line ends, short")
        << u8(u"第三章\r风\r") << U << QString() << QStringList{u8(u"第三章风")} << P{0};
    QTest::newRow("CR CR LF") << (body + "\r\r\n" + h1 + "\r\r\n" + body) << U << QString()
                              << QStringList{u8(u"第一章 开端")} << P{36};
    // The first line loses its '\r', and the bytes E7 AC AC come together as 第.
    QTest::newRow("'\\r' dropped inside the mark")
        << (QByteArray("\xE7\r\xAC\xAC") + u8(u"四章")) << U << QString()
        << QStringList{u8(u"第四章")} << P{0};
    // The same bytes after another line keep the '\r', so no 第 is formed and nothing is found.
    QTest::newRow("'\\r' kept inside the mark")
        << (body + '\n' + "\xE7\r\xAC\xAC" + u8(u"四章")) << U << QString() << QStringList() << P();
    QTest::newRow("'\\r' kept inside a title")
        << (body + '\n' + u8(u"第五章\r夜")) << U << QString() << QStringList{u8(u"第五章\r夜")}
        << P{34};
    // The line starts at 16380 and its '\r' is at 16390, past the edge at 16384, so it is dropped
    // from the title.
    QTest::newRow("'\\r' in a title past the chunk edge")
        << padTo(4, u8(u"第六章 \r远\n")) << U << QString() << QStringList{u8(u"第六章 远")}
        << P{16380};
    // Here the line starts at 16372 and the '\r' is at 16381, still before the edge, so it stays.
    QTest::newRow("'\\r' in a title before the chunk edge")
        << padTo(12, u8(u"第六章\r远\n")) << U << QString() << QStringList{u8(u"第六章\r远")}
        << P{16372};
    // The edge cuts 第 itself: two of its bytes are before 16384 and the third is after.
    QTest::newRow("heading across the chunk edge")
        << padTo(2, h1 + '\n') << U << QString() << QStringList{u8(u"第一章 开端")} << P{16382};
    QTest::newRow("book name cut")
        << (u8(u"Foo 第一章 开端\nFOO 第二章 风起\n")) << U << QStringLiteral("Foo")
        << QStringList{u8(u"第一章 开端")} << P{0};
    // Cutting the name comes before the heading test. "第一部" alone leaves nothing and "第一部分" leaves
    // only 分, so neither counts, though both start with the mark.
    QTest::newRow("book name holding 第")
        << u8(u"第一部\n第一部 第二章 风\n　第一部第三章\n第一部分\n") << U
        << QString::fromUtf16(u"第一部") << QStringList{u8(u"第二章 风"), u8(u"第三章")}
        << P{10, 34};
    // Equal titles are not merged: each occurrence is a page with a position of its own.
    QTest::newRow("repeated heading")
        << (h1 + '\n' + body + '\n' + h1 + '\n') << U << QString()
        << QStringList{u8(u"第一章 开端"), u8(u"第一章 开端")} << P{0, 51};
    // The position is 34, where the white space starts, though the mark itself comes 303 bytes
    // later. With the small blocks, the line's start has left the block by the time the mark is
    // seen.
    QTest::newRow("heading after a line of white space longer than a block")
        << (body + '\n' + QByteArray(300, ' ') + u8(u"　第七章 长\n") + body) << U << QString()
        << QStringList{u8(u"第七章 长")} << P{34};
    QTest::newRow("long line holding 第")
        << (QByteArray(5000, 'a') + h1 + '\n' + h2) << U << QString()
        << QStringList{u8(u"第二章 风起")} << P{5000 + 17};
    // 20000 + 2 + 20000 bytes and the '\n' put the heading at 40003: a '\r' dropped from the text
    // still counts in the file's offsets.
    QTest::newRow("long line with '\\r' past text mode's chunk")
        << (QByteArray(20000, 'a') + "\r\r" + QByteArray(20000, 'b') + "\n" + h2) << U << QString()
        << QStringList{u8(u"第二章 风起")} << P{40003};
    // GBK takes two bytes a character: 4 for the first line, 13 for the heading's and 10 for the
    // body's give 4 and 27.
    QTest::newRow("GBK") << (gb(u"序\r\n第一章 开端\r\n　　正文\r\n第二章\r\n")) << G << QString()
                         << QStringList{u8(u"第一章 开端"), u8(u"第二章")} << P{4, 4 + 13 + 10};
    // D0 B5 and DA A1 are two characters; the B5 DA between them is not 第.
    QTest::newRow("GBK mark bytes across two characters")
        << (QByteArray("\xD0\xB5\xDA\xA1") + gb(u"一章\n") + gb(u"第二章\n")) << G << QString()
        << QStringList{u8(u"第二章")} << P{9};
    QTest::newRow("GBK '\\r' joining the mark") << (QByteArray("\xB5\r\xDA") + gb(u"三章\n")) << G
                                                << QString() << QStringList{u8(u"第三章")} << P{0};
    // The lone lead byte at the end of the file adds nothing to the title.
    QTest::newRow("GBK cut character at the end")
        << (gb(u"序\n第一章") + "\xB5") << G << QString() << QStringList{u8(u"第一章")} << P{3};
    // A line is passed over from its first bytes unless, after white space, 第 or the book
    // name's first character comes.
    QTest::newRow("white space of every width before the mark")
        << u8(u"\t\v\f 第一章\n\u00a0\u1680\u2000\u200a第二章\n\u2028\u2029\u202f\u205f"
              u"\u0085　第三章\n")
        << U << QString() << QStringList{u8(u"第一章"), u8(u"第二章"), u8(u"第三章")}
        << P{0, 14, 35};
    // Four of these lines start with a character that is not white space and so are no headings.
    // U+FEFF is none either, but at the front of a line it is the byte-order mark, which decoding
    // drops.
    QTest::newRow("not white space before the mark")
        << u8(u"\u200b第一章\n\u180e第二章\n\ufeff第三章\n\u3001第四章\n\x1f第五章\n") << U
        << QString() << QStringList{u8(u"第三章")} << P{26};
    // Order decides: after a space the byte-order mark is an ordinary character and hides the
    // heading, in front of the space it is dropped and the space is trimmed.
    QTest::newRow("byte-order mark after white space")
        << (body + '\n' + " \xEF\xBB\xBF" + h1 + '\n' + "\xEF\xBB\xBF " + h2 + '\n') << U
        << QString() << QStringList{u8(u"第二章 风起")} << P{34 + 21};
    // The whole name must be there. 青 or 山 alone stays in front of the mark, so those two lines
    // are no headings.
    QTest::newRow("book name after white space, then white space")
        << u8(u"　青山　第一章\n青第二章\n\u3000青山第三章 青\n山第四章\n") << U
        << QString::fromUtf16(u"青山") << QStringList{u8(u"第一章"), u8(u"第三章 青")} << P{0, 35};
    QTest::newRow("book name of one ASCII letter")
        << u8(u"A 第1章\nB第2章\n") << U << QStringLiteral("A") << QStringList{u8(u"第1章")}
        << P{0};
    // The bytes FF and 80 are both invalid in UTF-8 and decode to U+FFFD, which equals the book
    // name here and is cut. The search therefore can't look only for the name's own encoded bytes.
    QTest::newRow("book name starting with a character UTF-8 replaces")
        << (QByteArray("\xFF") + h1 + '\n' + "\x80" + h2 + '\n') << U
        << QString::fromUtf16(u"\ufffd") << QStringList{u8(u"第一章 开端"), u8(u"第二章 风起")}
        << P{0, 18};
    // The first three lines take 5, 4 and 4 bytes, so the headings are at 13 and 27. A character
    // cut short before the line end must not spill into the next line.
    QTest::newRow("CRLF after white space, a cut character or a heading")
        << (u8(u"　\r\n") + "\xE7\xAC\r\n" + "\xE7\r\r\n" + u8(u"　第二章\r\n第三章\r\r\n")) << U
        << QString() << QStringList{u8(u"第二章"), u8(u"第三章")} << P{13, 27};
    QTest::newRow("GBK cut character before CRLF")
        << (QByteArray("\xB5\r\n\xB5\xDA\r\n") + gb(u"第四章\r\n")) << G << QString()
        << QStringList{u8(u"第四章")} << P{7};
    QTest::newRow("GBK white space before the mark")
        << (gb(u"　 第一章\n\t\f第二章\n") + "\xA1\xA2" + gb(u"第三章\n")) << G << QString()
        << QStringList{u8(u"第一章"), u8(u"第二章")} << P{0, 10};
    QTest::newRow("GBK book name")
        << gb(u"　青山　第一章\n山第二章\n　青第三章\n") << G << QString::fromUtf16(u"青山")
        << QStringList{u8(u"第一章")} << P{0};
    // A GBK lead byte right before '\n' must not take the line end as its second byte, or the
    // heading on the next line would be lost.
    QTest::newRow("GBK cut character before the line end, then a heading")
        << (gb(u"序") + "\xB5\n\xB5\n" + gb(u"第一章\n") + "\x81\n\xFF\n" + gb(u"第二章")) << G
        << QString() << QStringList{u8(u"第一章"), u8(u"第二章")} << P{6, 17};
}

void TestPaging::fixtures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, codec);
    QFETCH(QString, bookName);
    QFETCH(QStringList, titles);
    QFETCH(QList<qint64>, positions);

    const QString path = write(bytes);
    QVERIFY(!path.isEmpty());
    QTextCodec *textCodec = QTextCodec::codecForName(codec.toLatin1());
    // The reference is checked against the hand-written table before the block scan is compared
    // with it, so a failure shows which of the two readings is wrong.
    const PageTable literal = literalPaging(path, textCodec, bookName);
    QStringList expectedTitles{QStringLiteral("First Page")};
    for (const QString &title : titles)
        expectedTitles.append(title);
    QCOMPARE(QStringList(literal.titles), expectedTitles);
    QCOMPARE(literal.positions, QList<qint64>{0} + positions);
    compareWithLiteral(path, textCodec, bookName, literal);
}

// A heading behind a run of white space: with 16-byte blocks, a short line and a line longer
// than two blocks see the mark at every offset from a block edge. The second heading has a
// '\r' inside its mark, which text mode drops only from a line that starts a 16 KiB chunk.
void TestPaging::markAtEveryBlockOffset()
{
    // One whole text-mode chunk, a single line of 16384 bytes; its tail is used below as filler.
    const QByteArray chunk = QByteArray(16383, 'a') + '\n';
    // The first mark is at byte 2 + pad, so 48 steps take it three times through every offset of a
    // 16-byte block.
    for (int pad = 0; pad < 48; ++pad) {
        const QByteArray spaces(pad, ' ');
        // "a\n", the spaces and the 14 bytes of the first heading's line are taken off the filler,
        // so the second heading's line starts at exactly 16384 for every pad. Change the first
        // line and the 14 must follow.
        const QByteArray bytes = "a\n" + spaces + u8(u"第七章 长\n") + chunk.mid(2 + pad + 14) +
                                 spaces + "\xE7\xAC\r\xAC" + u8(u"八章\n");
        const QString path = write(bytes);
        QVERIFY(!path.isEmpty());
        const PageTable literal = literalPaging(path, utf8(), QString());
        QCOMPARE(literal.positions, (QList<qint64>{0, 2, 16384}));
        for (const bool wide : {true, false}) {
            const PageTable fast = BookBrowserTestAccess::scan(path, utf8(), QString(), 16, wide);
            QCOMPARE(fast.titles, literal.titles);
            QCOMPARE(fast.positions, literal.positions);
        }
    }
}

// Three seeds, two encodings, two line ends, with and without a book name: 24 rows, and two more
// for long lines.
void TestPaging::generatedNovels_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("gbk");
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<QString>("bookName");
    QTest::addColumn<bool>("longLines");

    const QString name = QString::fromUtf16(u"青山");
    for (quint32 seed = 1; seed <= 3; ++seed) {
        for (const bool gbk : {false, true}) {
            for (const bool crlf : {false, true}) {
                const QByteArray row = QByteArray("seed ") + QByteArray::number(seed) +
                                       (gbk ? " GBK" : " UTF-8") + (crlf ? " CRLF" : " LF");
                QTest::newRow(row.constData()) << seed << gbk << crlf << QString() << false;
                QTest::newRow((row + " named").constData()) << seed << gbk << crlf << name << false;
            }
        }
    }
    // The seed needs the u suffix, because a value's type must match its quint32 column exactly.
    QTest::newRow("long lines UTF-8") << 7u << false << false << name << true;
    QTest::newRow("long lines GBK CRLF") << 8u << true << true << QString() << true;
}

// Three tables have to agree: the one the generator kept while writing, the line-by-line one, and
// the block scan's in each block size and mode.
void TestPaging::generatedNovels()
{
    QFETCH(quint32, seed);
    QFETCH(bool, gbk);
    QFETCH(bool, crlf);
    QFETCH(QString, bookName);
    QFETCH(bool, longLines);

    NovelSpec spec;
    spec.seed = seed;
    spec.gbk = gbk;
    spec.crlf = crlf;
    spec.bookName = bookName;
    spec.longLines = longLines;
    // The long lines add megabytes of their own, so those rows ask for less other text.
    spec.targetBytes = longLines ? 64 * 1024 : 256 * 1024;
    NovelInfo info;
    const QString path = m_dir.filePath(QStringLiteral("novel%1.txt").arg(++m_files));
    QVERIFY(writeNovel(path, spec, &info));
    QTextCodec *codec = gbk ? ::gbk() : utf8();

    const PageTable literal = literalPaging(path, codec, bookName);
    // mid(1) skips "First Page", which the generator's table does not have.
    QCOMPARE(literal.titles.mid(1), info.titles);
    QCOMPARE(literal.positions.mid(1), info.positions);
    for (const qint64 blockSize : {qint64(4096), qint64(65536), qint64(4 * 1024 * 1024)}) {
        for (const bool wide : {true, false}) {
            const PageTable fast =
                BookBrowserTestAccess::scan(path, codec, bookName, blockSize, wide);
            QCOMPARE(fast.titles, literal.titles);
            QCOMPARE(fast.positions, literal.positions);
        }
    }
}

void TestPaging::randomBytes_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("gbk");
    // Odd seeds give UTF-8 files and even ones GBK, twelve of each.
    for (quint32 seed = 1; seed <= 24; ++seed)
        QTest::newRow(QByteArray::number(seed).constData()) << seed << (seed % 2 == 0);
}

// Files made of the pieces that make paging hard, in random order: marks, whole and cut
// headings, '\r' in every role, white space of both widths, the book name, long runs that
// cross text mode's 16 KiB chunk.
void TestPaging::randomBytes()
{
    QFETCH(quint32, seed);
    QFETCH(bool, gbk);

    QTextCodec *codec = gbk ? ::gbk() : utf8();
    // The name starts with 第, so the same bytes may open a book name or a heading.
    const QString bookName = QString::fromUtf16(u"第一部");
    const auto enc = [codec](const char16_t *text) {
        return codec->fromUnicode(QString::fromUtf16(text));
    };
    // '\n' is listed three times to be drawn more often and keep many lines short. The two halves
    // of 第 are pieces too: drawn one after the other they form the mark, drawn apart they are
    // broken characters.
    const QList<QByteArray> pieces = {
        enc(u"第"),
        enc(u"第一章"),
        enc(u"第12回 夜"),
        enc(u"一章"),
        enc(u"章"),
        enc(u"　"),
        enc(u"第一部"),
        enc(u"风起云涌"),
        "\n",
        "\n",
        "\n",
        "\r",
        "\r\n",
        "\r\r",
        " ",
        "\t",
        enc(u"第").left(1),
        enc(u"第").mid(1),
        "\xEF\xBB\xBF",
        "abc",
        "\xB5",
        "\xDA",
    };
    // Seeded from the row, so a failing file can be made again by running that row.
    QRandomGenerator random(seed);
    QByteArray bytes;
    // At least 1, so the file is never empty; the largest targets span more than four 16 KiB
    // chunks.
    const int target = int(random.bounded(1, 70000));
    while (bytes.size() < target) {
        // About one draw in 200 adds a run of up to 19999 bytes, longer than a chunk. Spaces may
        // still lead to a heading, a run of 'z' makes the line ordinary text.
        if (random.bounded(200) == 0)
            bytes += QByteArray(int(random.bounded(1, 20000)), random.bounded(2) ? ' ' : 'z');
        else
            bytes += pieces.at(int(random.bounded(pieces.size())));
    }
    const QString path = write(bytes);
    QVERIFY(!path.isEmpty());
    // No table is known beforehand for random bytes, so all that is asked is that both readings
    // agree.
    compareWithLiteral(path, codec, bookName, literalPaging(path, codec, bookName));
}

void TestPaging::leadingBytes_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("bookName");
    for (const char *codec : {"UTF-8", "GBK"}) {
        // No name, a name of two characters, one of a single ASCII byte, and one that is itself
        // white space.
        for (const char16_t *name : {u"", u"青山", u"A", u"\u3000"}) {
            const QString bookName = QString::fromUtf16(name);
            const QByteArray row = QByteArray(codec) + ", book name \"" + bookName.toUtf8() + '"';
            QTest::newRow(row.constData()) << QString::fromLatin1(codec) << bookName;
        }
    }
}

// Headings behind every one- and two-byte sequence, every three-byte sequence of the leads
// that UTF-8 white space uses, and every white-space character: whichever way the decoder
// reads the bytes in front, the paging has to agree with the line-by-line reading.
void TestPaging::leadingBytes()
{
    QFETCH(QString, codec);
    QFETCH(QString, bookName);

    QTextCodec *textCodec = QTextCodec::codecForName(codec.toLatin1());
    const QByteArray heading = textCodec->fromUnicode(QString::fromUtf16(u"第一章"));
    const QByteArray wide = textCodec->fromUnicode(QString::fromUtf16(u"　"));
    const QByteArray name = textCodec->fromUnicode(bookName);
    QList<QByteArray> fronts;
    // 256 single bytes and 65536 pairs. They include '\n' and '\r', so some fronts end a line or
    // put a '\r' before the heading.
    for (int a = 0; a < 256; ++a) {
        fronts.append(QByteArray(1, char(a)));
        for (int b = 0; b < 256; ++b)
            fronts.append(QByteArray(1, char(a)) + char(b));
    }
    if (codec == QLatin1String("UTF-8")) {
        for (const int lead : {0xe1, 0xe2, 0xe3}) {
            for (int b = 0x80; b < 0xc0; ++b) {
                for (int c = 0x80; c < 0xc0; ++c)
                    fronts.append(QByteArray(1, char(lead)) + char(b) + char(c));
            }
        }
    }
    // Taken from QChar::isSpace() instead of a written list, so the test covers whatever white
    // space Qt itself knows.
    for (uint c = 1; c <= 0x10ffff; ++c) {
        if (QChar::isSpace(c))
            fronts.append(textCodec->fromUnicode(QString::fromUcs4(&c, 1)));
    }
    QByteArray bytes;
    for (const QByteArray &front : qAsConst(fronts)) {
        // Each front is tried directly before the heading, before white space and the name,
        // between white space and the name, and alone on a line. The bare heading after that last
        // one shows whether the front swallowed its line end.
        bytes += front + heading + '\n';
        bytes += front + wide + name + heading + '\n';
        bytes += wide + front + name + ' ' + heading + '\n';
        bytes += front + "\n" + heading + '\n';
    }
    const QString path = write(bytes);
    QVERIFY(!path.isEmpty());
    const PageTable literal = literalPaging(path, textCodec, bookName);
    // The bare heading gives every front at least one title, and "First Page" comes on top. Fewer
    // would mean that the reference lost headings, and agreeing with it would prove nothing.
    QVERIFY(literal.titles.size() > fronts.size());
    // One scan in the widest mode is enough here, as the file is larger than a block and its lines
    // also meet block edges.
    const PageTable fast = BookBrowserTestAccess::scan(path, textCodec, bookName, 1024 * 1024);
    QCOMPARE(fast.titles, literal.titles);
    QCOMPARE(fast.positions, literal.positions);
}

// Creates a QCoreApplication but needs no display.
QTEST_GUILESS_MAIN(TestPaging)
#include "tst_paging.moc"
