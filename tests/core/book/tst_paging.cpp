// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "core/book/bookbrowser.h"
#include "core/encoding/gbkbookcodec.h"
#include "literalpaging.h"
#include "novelgen.h"

// Reaches the engine's block scan directly, without settings, at any block size. The tests
// scan each file twice: with the widest search on four threads, the file cut into parts
// wherever the bytes fall, and with the narrower search on one thread in one part (as when no
// thread can be started). `threads` asks for that many threads instead (eight parts each).
struct BookBrowserTestAccess {
    static PageTable scan(const QString &fileName, QTextCodec *codec, const QString &bookName,
                          qint64 blockSize, bool wideScan = true,
                          HeadingRule rule = HeadingRule::Standard, int threads = 0)
    {
        PageTable table;
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return table;
        table.titles.append(QStringLiteral("First Page"));
        table.positions.append(0);
        const qint64 saved = BookBrowser::_pagingBlockSize;
        const bool savedWide = BookBrowser::_pagingWideScan;
        const int savedParts = BookBrowser::_pagingThreads;
        const qint64 savedPartBytes = BookBrowser::_pagingMinPartBytes;
        BookBrowser::_pagingBlockSize = blockSize;
        BookBrowser::_pagingWideScan = wideScan;
        BookBrowser::_pagingThreads = threads > 0 ? threads : wideScan ? 4 : 1;
        BookBrowser::_pagingMinPartBytes = 1;
        BookBrowser::_scanHeadings(file, codec, bookName, table.titles, table.positions, rule);
        BookBrowser::_pagingBlockSize = saved;
        BookBrowser::_pagingWideScan = savedWide;
        BookBrowser::_pagingThreads = savedParts;
        BookBrowser::_pagingMinPartBytes = savedPartBytes;
        return table;
    }
};

namespace
{

QTextCodec *utf8()
{
    return QTextCodec::codecForName("UTF-8");
}
QTextCodec *gbk()
{
    return QTextCodec::codecForName("GBK");
}
QTextCodec *big5()
{
    return QTextCodec::codecForName("Big5-HKSCS");
}
// What GBK books are read with: GB18030, and the euro sign of Windows' GBK.
QTextCodec *gbkBook()
{
    return GbkBookCodec::instance();
}
// A codec by the name the tables give; the GBK books' codec is known to Qt once made.
QTextCodec *codecNamed(const QString &name)
{
    return name == QLatin1String(gbkBook()->name()) ? gbkBook()
                                                    : QTextCodec::codecForName(name.toLatin1());
}

QByteArray u8(const char16_t *text)
{
    return QString::fromUtf16(text).toUtf8();
}
QByteArray gb(const char16_t *text)
{
    return gbk()->fromUnicode(QString::fromUtf16(text));
}
QByteArray b5(const char16_t *text)
{
    return big5()->fromUnicode(QString::fromUtf16(text));
}
QByteArray gq(const char16_t *text)
{
    return gbkBook()->fromUnicode(QString::fromUtf16(text));
}
QString str(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// The byte where each line starts: line ends are '\n' bytes, or U+000A code units from the
// start of the file when `unit` is 2 (UTF-16 of either byte order).
QList<qint64> lineStarts(const QByteArray &bytes, int unit)
{
    QList<qint64> starts{0};
    for (int i = 0; i + unit <= bytes.size(); i += unit) {
        const bool lineFeed = unit == 1 ? bytes.at(i) == '\n'
                                        : (bytes.at(i) == '\n' && bytes.at(i + 1) == '\0') ||
                                              (bytes.at(i) == '\0' && bytes.at(i + 1) == '\n');
        if (lineFeed)
            starts.append(i + unit);
    }
    return starts;
}

// Positions in one encoding of a text as the same lines' positions in another.
QList<qint64> mapLines(const QList<qint64> &positions, const QList<qint64> &from,
                       const QList<qint64> &to)
{
    QList<qint64> mapped;
    for (const qint64 position : positions) {
        const int line = from.indexOf(position);
        mapped.append(line >= 0 && line < to.size() ? to.at(line) : -1);
    }
    return mapped;
}

// The block sizes each fixture is scanned with: tiny ones put every byte of a small file
// next to a block edge, the default one reads the file in one go.
const qint64 BlockSizes[] = {16, 17, 31, 64, 1000, 4 * 1024 * 1024};

// A line that starts `offset` bytes before a multiple of text mode's 16 KiB chunk.
QByteArray padTo(qint64 chunkOffset, const QByteArray &line)
{
    QByteArray bytes;
    const qint64 fill = 16384 - chunkOffset;
    while (bytes.size() < fill - 40)
        bytes += QByteArray(38, 'x') + '\n';
    bytes += QByteArray(int(fill - bytes.size() - 1), 'y') + '\n';
    return bytes + line;
}

} // namespace

class TestPaging : public QObject
{
    Q_OBJECT

private slots:
    void fixtures_data();
    void fixtures();
    void markAtEveryBlockOffset();
    void generatedNovels_data();
    void generatedNovels();
    void gbkBooksPageAsBefore_data();
    void gbkBooksPageAsBefore();
    void randomBytes_data();
    void randomBytes();
    void leadingBytes_data();
    void leadingBytes();
    void otherEncodings_data();
    void otherEncodings();
    void generatedInOtherEncodings_data();
    void generatedInOtherEncodings();
    void labelledHeadings_data();
    void labelledHeadings();

private:
    // Pages `text` written in `codec` and compares the scan with the line-by-line reading of
    // the same text in UTF-8: the same titles, at the same lines.
    void compareWithUtf8(const QString &text, QTextCodec *codec, const QString &bookName,
                         HeadingRule rule);

private:
    QString write(const QByteArray &bytes);
    void compareWithLiteral(const QString &path, QTextCodec *codec, const QString &bookName,
                            const PageTable &literal);

    QTemporaryDir m_dir;
    int m_files = 0;
};

QString TestPaging::write(const QByteArray &bytes)
{
    const QString path = m_dir.filePath(QStringLiteral("book%1.txt").arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TestPaging::compareWithLiteral(const QString &path, QTextCodec *codec, const QString &bookName,
                                    const PageTable &literal)
{
    for (const bool wide : {true, false}) {
        for (const qint64 blockSize : BlockSizes) {
            const PageTable fast =
                BookBrowserTestAccess::scan(path, codec, bookName, blockSize, wide);
            const QByteArray where =
                "block size " + QByteArray::number(blockSize) +
                (wide ? ", widest search, four threads" : ", narrower search, one part");
            QVERIFY2(fast.titles == literal.titles, where);
            QVERIFY2(fast.positions == literal.positions, where);
        }
    }
    // A part starting at every byte of a small file: in a line, in a mark, between '\r' and
    // '\n', just after a line end.
    const int size = int(QFileInfo(path).size());
    if (size > 1 && size <= 400) {
        for (const qint64 blockSize : {16, 1000}) {
            const PageTable fast = BookBrowserTestAccess::scan(
                path, codec, bookName, blockSize, true, HeadingRule::Standard, size / 8 + 1);
            const QByteArray where =
                "block size " + QByteArray::number(blockSize) + ", a part starting at every byte";
            QVERIFY2(fast.titles == literal.titles, where);
            QVERIFY2(fast.positions == literal.positions, where);
        }
    }
}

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
    const QByteArray h1 = u8(u"第一章 开端");
    const QByteArray h2 = u8(u"第二章 风起");
    const QByteArray body = u8(u"　　他第一次来到这里。");

    QTest::newRow("empty file") << QByteArray() << U << QString() << QStringList() << P();
    QTest::newRow("one line end only")
        << QByteArray("\n") << U << QString() << QStringList() << P();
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
    QTest::newRow("byte-order mark") << (QByteArray("\xEF\xBB\xBF") + h1 + '\n' + body) << U
                                     << QString() << QStringList{u8(u"第一章 开端")} << P{0};
    QTest::newRow("byte-order mark in front of a later line")
        << (body + '\n' + "\xEF\xBB\xBF" + h2 + '\n') << U << QString()
        << QStringList{u8(u"第二章 风起")} << P{34};
    // Text mode reads up to '\n' only and drops a '\r' it reads past its chunk: the whole
    // file is one line, read from an empty chunk.
    QTest::newRow("only CR line ends") << (h1 + '\r' + body.repeated(5) + '\r' + h2 + '\r') << U
                                       << QString() << QStringList() << P();
    QTest::newRow("only CR line ends, short")
        << u8(u"第三章\r风\r") << U << QString() << QStringList{u8(u"第三章风")} << P{0};
    QTest::newRow("CR CR LF") << (body + "\r\r\n" + h1 + "\r\r\n" + body) << U << QString()
                              << QStringList{u8(u"第一章 开端")} << P{36};
    QTest::newRow("'\\r' dropped inside the mark")
        << (QByteArray("\xE7\r\xAC\xAC") + u8(u"四章")) << U << QString()
        << QStringList{u8(u"第四章")} << P{0};
    QTest::newRow("'\\r' kept inside the mark")
        << (body + '\n' + "\xE7\r\xAC\xAC" + u8(u"四章")) << U << QString() << QStringList() << P();
    QTest::newRow("'\\r' kept inside a title")
        << (body + '\n' + u8(u"第五章\r夜")) << U << QString() << QStringList{u8(u"第五章\r夜")}
        << P{34};
    QTest::newRow("'\\r' in a title past the chunk edge")
        << padTo(4, u8(u"第六章 \r远\n")) << U << QString() << QStringList{u8(u"第六章 远")}
        << P{16380};
    QTest::newRow("'\\r' in a title before the chunk edge")
        << padTo(12, u8(u"第六章\r远\n")) << U << QString() << QStringList{u8(u"第六章\r远")}
        << P{16372};
    QTest::newRow("heading across the chunk edge")
        << padTo(2, h1 + '\n') << U << QString() << QStringList{u8(u"第一章 开端")} << P{16382};
    QTest::newRow("book name cut")
        << (u8(u"Foo 第一章 开端\nFOO 第二章 风起\n")) << U << QStringLiteral("Foo")
        << QStringList{u8(u"第一章 开端")} << P{0};
    QTest::newRow("book name holding 第")
        << u8(u"第一部\n第一部 第二章 风\n　第一部第三章\n第一部分\n") << U
        << QString::fromUtf16(u"第一部") << QStringList{u8(u"第二章 风"), u8(u"第三章")}
        << P{10, 34};
    QTest::newRow("repeated heading")
        << (h1 + '\n' + body + '\n' + h1 + '\n') << U << QString()
        << QStringList{u8(u"第一章 开端"), u8(u"第一章 开端")} << P{0, 51};
    QTest::newRow("heading after a line of white space longer than a block")
        << (body + '\n' + QByteArray(300, ' ') + u8(u"　第七章 长\n") + body) << U << QString()
        << QStringList{u8(u"第七章 长")} << P{34};
    QTest::newRow("long line holding 第")
        << (QByteArray(5000, 'a') + h1 + '\n' + h2) << U << QString()
        << QStringList{u8(u"第二章 风起")} << P{5000 + 17};
    QTest::newRow("long line with '\\r' past text mode's chunk")
        << (QByteArray(20000, 'a') + "\r\r" + QByteArray(20000, 'b') + "\n" + h2) << U << QString()
        << QStringList{u8(u"第二章 风起")} << P{40003};
    QTest::newRow("GBK") << (gb(u"序\r\n第一章 开端\r\n　　正文\r\n第二章\r\n")) << G << QString()
                         << QStringList{u8(u"第一章 开端"), u8(u"第二章")} << P{4, 4 + 13 + 10};
    // D0 B5 and DA A1 are two characters; the B5 DA between them is not 第.
    QTest::newRow("GBK mark bytes across two characters")
        << (QByteArray("\xD0\xB5\xDA\xA1") + gb(u"一章\n") + gb(u"第二章\n")) << G << QString()
        << QStringList{u8(u"第二章")} << P{9};
    QTest::newRow("GBK '\\r' joining the mark") << (QByteArray("\xB5\r\xDA") + gb(u"三章\n")) << G
                                                << QString() << QStringList{u8(u"第三章")} << P{0};
    QTest::newRow("GBK cut character at the end")
        << (gb(u"序\n第一章") + "\xB5") << G << QString() << QStringList{u8(u"第一章")} << P{3};
    // A line is passed over from its first bytes unless, after white space, 第 or the book
    // name's first character comes.
    QTest::newRow("white space of every width before the mark")
        << u8(u"\t\v\f 第一章\n\u00a0\u1680\u2000\u200a第二章\n\u2028\u2029\u202f\u205f"
              u"\u0085　第三章\n")
        << U << QString() << QStringList{u8(u"第一章"), u8(u"第二章"), u8(u"第三章")}
        << P{0, 14, 35};
    QTest::newRow("not white space before the mark")
        << u8(u"\u200b第一章\n\u180e第二章\n\ufeff第三章\n\u3001第四章\n\x1f第五章\n") << U
        << QString() << QStringList{u8(u"第三章")} << P{26};
    QTest::newRow("byte-order mark after white space")
        << (body + '\n' + " \xEF\xBB\xBF" + h1 + '\n' + "\xEF\xBB\xBF " + h2 + '\n') << U
        << QString() << QStringList{u8(u"第二章 风起")} << P{34 + 21};
    QTest::newRow("book name after white space, then white space")
        << u8(u"　青山　第一章\n青第二章\n\u3000青山第三章 青\n山第四章\n") << U
        << QString::fromUtf16(u"青山") << QStringList{u8(u"第一章"), u8(u"第三章 青")} << P{0, 35};
    QTest::newRow("book name of one ASCII letter")
        << u8(u"A 第1章\nB第2章\n") << U << QStringLiteral("A") << QStringList{u8(u"第1章")}
        << P{0};
    QTest::newRow("book name starting with a character UTF-8 replaces")
        << (QByteArray("\xFF") + h1 + '\n' + "\x80" + h2 + '\n') << U
        << QString::fromUtf16(u"\ufffd") << QStringList{u8(u"第一章 开端"), u8(u"第二章 风起")}
        << P{0, 18};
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
    const QString B = QStringLiteral("Big5-HKSCS");
    QTest::newRow("Big5") << b5(u"序\r\n第一回 渡口\r\n　　正文\r\n第二回\r\n") << B << QString()
                          << QStringList{u8(u"第一回 渡口"), u8(u"第二回")} << P{4, 4 + 13 + 10};
    // 許 is B3 5C and 功 A5 5C: trail bytes that look like ASCII; 十 has two codes, A4 51 and
    // A2 CC, so a line can begin with a book name 十日 that the encoder never writes.
    QTest::newRow("Big5 trail bytes in ASCII's range")
        << b5(u"許功蓋\n許 第一回 \\\n") << B << QString::fromUtf16(u"許")
        << QStringList{u8(u"第一回 \\")} << P{7};
    QTest::newRow("Big5 book name of a character with two codes")
        << (QByteArray("\xA2\xCC") + b5(u"日 第一回\n") + b5(u"十日第二回\n")) << B
        << QString::fromUtf16(u"十日") << QStringList{u8(u"第一回"), u8(u"第二回")} << P{0, 12};
    QTest::newRow("Big5 ideographic space before the mark")
        << (b5(u"　第一回\n") + "\xA1\x41" + b5(u"第二回\n") + "@" + b5(u"第三回\n")) << B
        << QString() << QStringList{u8(u"第一回")} << P{0};
    // A1 B2 and C4 A1 are two characters; the B2 C4 between them is not 第.
    QTest::newRow("Big5 mark bytes across two characters")
        << (QByteArray("\xA1\xB2\xC4\xA1") + b5(u"一回\n") + b5(u"第二回\n")) << B << QString()
        << QStringList{u8(u"第二回")} << P{9};
    QTest::newRow("Big5 cut character before the line end")
        << (QByteArray("\xB2\n\xB2\xC4\r\n") + b5(u"第四回\r\n")) << B << QString()
        << QStringList{u8(u"第四回")} << P{6};
    // What may stand between 第 and the unit word: white space of every width and digits of
    // every script; a line is turned down from its bytes only when something else stands there.
    QTest::newRow("what follows the mark")
        << u8(u"第\u00a0一章\n第\u0663章\n第１２章\n第 3 卷\n第\u3000二回\n第三者\n第一次\n第十\n")
        << U << QString()
        << QStringList{u8(u"第\u00a0一章"), u8(u"第\u0663章"), u8(u"第１２章"), u8(u"第 3 卷"),
                       u8(u"第\u3000二回")}
        << P{0, 12, 21, 34, 44};
    QTest::newRow("GBK what follows the mark")
        << gb(u"第１２章\n第　二回\n第 3 卷\n第三者\n第十\n") << G << QString()
        << QStringList{u8(u"第１２章"), u8(u"第　二回"), u8(u"第 3 卷")} << P{0, 9, 18};
    // A2 CC is Big5's other code for 十.
    QTest::newRow("Big5 numeral of two codes after the mark")
        << (b5(u"第") + "\xA2\xCC" + b5(u"回\n")) << B << QString() << QStringList{u8(u"第十回")}
        << P{0};
    QTest::newRow("GBK cut character before the line end, then a heading")
        << (gb(u"序") + "\xB5\n\xB5\n" + gb(u"第一章\n") + "\x81\n\xFF\n" + gb(u"第二章")) << G
        << QString() << QStringList{u8(u"第一章"), u8(u"第二章")} << P{6, 17};

    // GBK books are read as GB18030: characters of four bytes, and the euro sign both as
    // Windows writes it (0x80) and as GB18030 does (A2 E3).
    const QString K = QString::fromLatin1(gbkBook()->name());
    QTest::newRow("GB18030 four-byte characters and euro signs in titles")
        << (gq(u"序\n第一章 𠀀😀ḿ€\n正文\n第二章 价") + "\x80\n") << K << QString()
        << QStringList{str(u"第一章 𠀀😀ḿ€"), str(u"第二章 价€")} << P{3, 28};
    QTest::newRow("GB18030 four-byte white space around the mark")
        << gq(u"\u00a0第一章\n第\u2003二章\n\u205f\u3000第三章\u00a0\n") << K << QString()
        << QStringList{str(u"第一章"), str(u"第\u2003二章"), str(u"第三章")} << P{0, 11, 22};
    // 81 30 81 30 is U+0080: its bytes 0x30 are no digits.
    QTest::newRow("GB18030 four-byte sequences after the mark")
        << (gq(u"第𠀀章\n第一𠀀章\n") + "\xB5\xDA\x81\x30\x81\x30\xD5\xC2\n" +
            gq(u"第\u00a0\u00a0十章\n"))
        << K << QString() << QStringList{str(u"第\u00a0\u00a0十章")} << P{29};
    QTest::newRow("GB18030 euro sign leading the book name")
        << (gq(u"€记 第一章\n") + "\x80" + gq(u"记 第二章\n€ 第三章\n")) << K << str(u"€记")
        << QStringList{str(u"第一章"), str(u"第二章")} << P{0, 12};
    QTest::newRow("GB18030 cut four-byte sequence before the line end, then a heading")
        << (gq(u"序") + "\x95\x32\n\x95\x32\x82\n" + gq(u"第一章\n")) << K << QString()
        << QStringList{str(u"第一章")} << P{9};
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
    QTextCodec *textCodec = codecNamed(codec);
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
    const QByteArray chunk = QByteArray(16383, 'a') + '\n';
    for (int pad = 0; pad < 48; ++pad) {
        const QByteArray spaces(pad, ' ');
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
    QTest::newRow("long lines UTF-8") << 7u << false << false << name << true;
    QTest::newRow("long lines GBK CRLF") << 8u << true << true << QString() << true;
}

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
    spec.targetBytes = longLines ? 64 * 1024 : 256 * 1024;
    NovelInfo info;
    const QString path = m_dir.filePath(QStringLiteral("novel%1.txt").arg(++m_files));
    QVERIFY(writeNovel(path, spec, &info));
    QTextCodec *codec = gbk ? ::gbk() : utf8();

    const PageTable literal = literalPaging(path, codec, bookName);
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

void TestPaging::gbkBooksPageAsBefore_data()
{
    QTest::addColumn<QString>("sample"); // a book of the source tree, or none: a generated one
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<QString>("bookName");
    const QString name = str(u"青山");
    QTest::newRow("sample book") << QStringLiteral("qingshan-gbk.txt") << 0u << false << QString();
    QTest::newRow("sample book named") << QStringLiteral("qingshan-gbk.txt") << 0u << false << name;
    for (quint32 seed = 31; seed <= 34; ++seed) {
        const bool crlf = seed % 2 == 0;
        QTest::newRow(
            QByteArray("generated, seed " + QByteArray::number(seed) + (crlf ? " CRLF" : " LF"))
                .constData())
            << QString() << seed << crlf << (seed > 32 ? name : QString());
    }
}

// A GBK book, now read as GB18030, keeps the pages, titles and page texts that reading it with
// the GBK codec gave: a stored page or bookmark means what it meant.
void TestPaging::gbkBooksPageAsBefore()
{
    QFETCH(QString, sample);
    QFETCH(quint32, seed);
    QFETCH(bool, crlf);
    QFETCH(QString, bookName);
    QString path = QStringLiteral(QB_SOURCE_DIR "/data/sample/") + sample;
    if (sample.isEmpty()) {
        NovelSpec spec;
        spec.seed = seed;
        spec.gbk = true;
        spec.crlf = crlf;
        spec.bookName = bookName;
        spec.targetBytes = 192 * 1024;
        path = m_dir.filePath(QStringLiteral("novel%1.txt").arg(++m_files));
        QVERIFY(writeNovel(path, spec));
    }
    const PageTable before = literalPaging(path, gbk(), bookName);
    QVERIFY(before.titles.size() > 5);
    for (const bool wide : {true, false}) {
        const PageTable now = BookBrowserTestAccess::scan(path, gbkBook(), bookName, 65536, wide);
        QCOMPARE(now.titles, before.titles);
        QCOMPARE(now.positions, before.positions);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (int i = 0; i < before.positions.size(); ++i) {
        const qint64 start = before.positions.at(i);
        const qint64 end =
            i + 1 < before.positions.size() ? before.positions.at(i + 1) : bytes.size();
        const QByteArray page = bytes.mid(int(start), int(end - start));
        QCOMPARE(gbkBook()->toUnicode(page), gbk()->toUnicode(page));
    }
}

void TestPaging::randomBytes_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QString>("codecName");
    const QStringList codecs{QStringLiteral("UTF-8"), QStringLiteral("GBK"),
                             QStringLiteral("Big5-HKSCS")};
    for (quint32 seed = 1; seed <= 24; ++seed)
        QTest::newRow(QByteArray::number(seed).constData()) << seed << codecs.at(int(seed % 3));
    for (quint32 seed = 25; seed <= 32; ++seed) {
        QTest::newRow((QByteArray::number(seed) + " GB18030").constData())
            << seed << QString::fromLatin1(gbkBook()->name());
    }
}

// Files made of the pieces that make paging hard, in random order: marks, whole and cut
// headings, '\r' in every role, white space of both widths, the book name, long runs that
// cross text mode's 16 KiB chunk.
void TestPaging::randomBytes()
{
    QFETCH(quint32, seed);
    QFETCH(QString, codecName);

    QTextCodec *codec = codecNamed(codecName);
    const QString bookName = QString::fromUtf16(u"第一部");
    const auto enc = [codec](const char16_t *text) {
        return codec->fromUnicode(QString::fromUtf16(text));
    };
    QList<QByteArray> pieces = {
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
        "\xB2",
        "\xC4",
        "\xA1\x40",
        "@",
        enc(u"正文 第三回"),
    };
    // GB18030: four-byte characters, white space among them, cut ones, the euro sign's two forms.
    if (codec == gbkBook()) {
        pieces += {enc(u"𠀀"),           enc(u"😀"), enc(u"\u00a0"), enc(u"\u2003"),
                   enc(u"第\u00a0一章"), "\x80",    "\xA2\xE3",     "\x81\x30",
                   "\x81\x30\x81",       "0",       "\x81"};
    }
    QRandomGenerator random(seed);
    QByteArray bytes;
    const int target = int(random.bounded(1, 70000));
    while (bytes.size() < target) {
        if (random.bounded(200) == 0)
            bytes += QByteArray(int(random.bounded(1, 20000)), random.bounded(2) ? ' ' : 'z');
        else
            bytes += pieces.at(int(random.bounded(pieces.size())));
    }
    const QString path = write(bytes);
    QVERIFY(!path.isEmpty());
    compareWithLiteral(path, codec, bookName, literalPaging(path, codec, bookName));
    const PageTable labelled = literalPaging(path, codec, bookName, HeadingRule::Labels);
    for (const qint64 blockSize : BlockSizes) {
        const PageTable fast = BookBrowserTestAccess::scan(path, codec, bookName, blockSize, true,
                                                           HeadingRule::Labels);
        QCOMPARE(fast.titles, labelled.titles);
        QCOMPARE(fast.positions, labelled.positions);
    }
}

void TestPaging::leadingBytes_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("bookName");
    for (const char *codec : {"UTF-8", "GBK", "Big5-HKSCS", "GB18030-GBK"}) {
        for (const char16_t *name : {u"", u"青山", u"A", u"\u3000", u"十日"}) {
            const QString bookName = QString::fromUtf16(name);
            // GB18030 reads these bytes as GBK does but for its own: the names that matter
            // there are none, one of two-byte characters, and white space.
            if (QByteArray(codec) == "GB18030-GBK" && (bookName == u"A" || bookName == u"十日"))
                continue;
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

    QTextCodec *textCodec = codecNamed(codec);
    const QByteArray heading = textCodec->fromUnicode(QString::fromUtf16(u"第一章"));
    const QByteArray wide = textCodec->fromUnicode(QString::fromUtf16(u"　"));
    const QByteArray name = textCodec->fromUnicode(bookName);
    QList<QByteArray> fronts;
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
    if (textCodec == gbkBook()) {
        // Four-byte sequences with the first two bytes of white space's.
        for (int c = 0x81; c <= 0xfe; ++c) {
            for (int d = 0x30; d <= 0x39; ++d)
                fronts.append(QByteArray("\x81\x30") + char(c) + char(d));
        }
    }
    for (uint c = 1; c <= 0x10ffff; ++c) {
        if (QChar::isSpace(c))
            fronts.append(textCodec->fromUnicode(QString::fromUcs4(&c, 1)));
    }
    QByteArray bytes;
    for (const QByteArray &front : qAsConst(fronts)) {
        bytes += front + heading + '\n';
        bytes += front + wide + name + heading + '\n';
        bytes += wide + front + name + ' ' + heading + '\n';
        bytes += front + "\n" + heading + '\n';
    }
    const QString path = write(bytes);
    QVERIFY(!path.isEmpty());
    const PageTable literal = literalPaging(path, textCodec, bookName);
    QVERIFY(literal.titles.size() > fronts.size());
    const PageTable fast = BookBrowserTestAccess::scan(path, textCodec, bookName, 1024 * 1024);
    QCOMPARE(fast.titles, literal.titles);
    QCOMPARE(fast.positions, literal.positions);
}

void TestPaging::compareWithUtf8(const QString &original, QTextCodec *codec,
                                 const QString &bookName, HeadingRule rule)
{
    const bool wide = codec->name().startsWith("UTF-16");
    // UTF-16 behind its byte-order mark.
    const QByteArray bytes = codec->fromUnicode(original);
    // What the file holds, as text: characters Big5 lacks are lost on the way.
    const QString text = codec->toUnicode(bytes);
    const QString path = write(bytes);
    const QString utf8Path = write(text.toUtf8());
    QVERIFY(!path.isEmpty() && !utf8Path.isEmpty());
    const PageTable literal = literalPaging(utf8Path, utf8(), bookName, rule);
    const QList<qint64> expected =
        mapLines(literal.positions, lineStarts(text.toUtf8(), 1), lineStarts(bytes, wide ? 2 : 1));
    QVERIFY(!expected.contains(-1));
    for (const qint64 blockSize : {qint64(16), qint64(17), qint64(1000), qint64(4 << 20)}) {
        const QByteArray where = "block size " + QByteArray::number(blockSize);
        const PageTable fast =
            BookBrowserTestAccess::scan(path, codec, bookName, blockSize, true, rule);
        QVERIFY2(fast.titles == literal.titles, where);
        QVERIFY2(fast.positions == expected, where);
    }
    // Big5 bytes read line by line in text mode as UTF-8 bytes are: the same reading applies.
    if (!wide) {
        const PageTable direct = literalPaging(path, codec, bookName, rule);
        QCOMPARE(direct.titles, literal.titles);
        QCOMPARE(direct.positions, expected);
    }
}

void TestPaging::otherEncodings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bookName");
    QTest::addColumn<int>("headings"); // found by the standard rule, beside "First Page"

    QTest::newRow("chapters")
        << QStringLiteral(
               "渡口\n第一回 雨夜過渡口\n　　那年秋天，雨下得特別久。\n　第二回　陳家莊\n正文。\n")
        << QString() << 2;
    QTest::newRow("CRLF and a heading first")
        << QStringLiteral("第一回\r\n　　雨。\r\n第二回 夜\r\n\r\n第三回\r\n") << QString() << 3;
    QTest::newRow("book name") << QStringLiteral(
                                      "渡口記\n渡口記 第一回 雨\n渡口記第二回\n渡口 第三回\n")
                               << QStringLiteral("渡口記") << 2;
    // In UTF-16, 上 (U+4E0A) and 第 (U+7B2C) hold the bytes of a line feed and a comma.
    QTest::newRow("line-feed bytes inside characters")
        << QStringLiteral("上上上\n第上回\n上 第一回 上\n第十回\u0a0a\n") << QString() << 1;
    QTest::newRow("near misses") << QStringLiteral("第三者\n第一次\n第十\n　　他第一次來。\n"
                                                   "第12345678901回\nChapter 1\n第 3 卷\n")
                                 << QString() << 1;
    QTest::newRow("labels") << QStringLiteral("正文 第一回 雨\n上卷　第二回\n《》目錄 第三回 夜\n"
                                              "正文第四回\n第五回\n")
                            << QString() << 1;
    // The longest label behind the book name, with white space of every width in between.
    QTest::newRow("labels behind the book name")
        << QStringLiteral(
               "渡口記 一二三四五六七八 第一回\n渡口記\u3000\t正文\u3000 \u3000第二回 雨\n"
               "　渡口記一二三四五六七八九 第三回\n渡口記 第四回\n")
        << QStringLiteral("渡口記") << 1;
    QTest::newRow("no line end at the end")
        << QStringLiteral("序\n第一回 無行尾") << QString() << 1;
    // The scan passes over a 第 that no numeral follows without looking for its line; a later
    // one in the same line may still be a heading's, behind a label that holds the first.
    QTest::newRow("a heading's mark after one turned down")
        << QStringLiteral(
               "第X 第一回 雨\n他說第三者 第二回\n第一次第三回\n第 第四回\n第十\n第五回\n")
        << QString() << 1;
}

// Big5 and UTF-16 books page as the same text in UTF-8 does, by either rule; so do GBK and
// UTF-8 books by the wider rule.
void TestPaging::otherEncodings()
{
    QFETCH(QString, text);
    QFETCH(QString, bookName);
    QFETCH(int, headings);
    const QString utf8Path = write(text.toUtf8());
    QCOMPARE(literalPaging(utf8Path, utf8(), bookName).titles.size(), 1 + headings);
    for (const char *name : {"UTF-8", "GBK", "GB18030-GBK", "Big5-HKSCS", "UTF-16LE", "UTF-16BE"}) {
        for (const HeadingRule rule : {HeadingRule::Standard, HeadingRule::Labels}) {
            compareWithUtf8(text, codecNamed(QLatin1String(name)), bookName, rule);
            if (QTest::currentTestFailed())
                QFAIL(QByteArray(name) + (rule == HeadingRule::Labels ? ", wider rule" : ""));
        }
    }
}

void TestPaging::generatedInOtherEncodings_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QString>("codecName");
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<QString>("bookName");
    const QString name = QString::fromUtf16(u"青山");
    QTest::newRow("Big5") << 11u << QStringLiteral("Big5-HKSCS") << false << QString();
    QTest::newRow("Big5 CRLF named") << 12u << QStringLiteral("Big5-HKSCS") << true << name;
    QTest::newRow("UTF-16LE") << 13u << QStringLiteral("UTF-16LE") << false << name;
    QTest::newRow("UTF-16BE CRLF") << 14u << QStringLiteral("UTF-16BE") << true << QString();
    QTest::newRow("GB18030 CRLF named") << 16u << QStringLiteral("GB18030-GBK") << true << name;
    // The near misses include the book name in capitals before a heading.
    QTest::newRow("Big5 latin name")
        << 15u << QStringLiteral("Big5-HKSCS") << false << QStringLiteral("Qing");
}

// Generated novels, in Big5 (characters Big5 lacks come out as '?') and in UTF-16. The wider
// rule finds no more headings in them than the standard one: no prose line and no near miss.
void TestPaging::generatedInOtherEncodings()
{
    QFETCH(quint32, seed);
    QFETCH(QString, codecName);
    QFETCH(bool, crlf);
    QFETCH(QString, bookName);
    NovelSpec spec;
    spec.seed = seed;
    spec.crlf = crlf;
    spec.bookName = bookName;
    spec.targetBytes = 192 * 1024;
    NovelInfo info;
    QTextCodec *codec = codecNamed(codecName);
    // What the file holds, as text: characters Big5 lacks are lost on the way.
    const QString text =
        codec->toUnicode(codec->fromUnicode(QString::fromUtf8(generateNovel(spec, &info))));
    compareWithUtf8(text, codec, bookName, HeadingRule::Standard);
    compareWithUtf8(text, codec, bookName, HeadingRule::Labels);
    const QString utf8Path = write(text.toUtf8());
    const PageTable standard = literalPaging(utf8Path, utf8(), bookName);
    QVERIFY(standard.titles.size() > 10);
    QCOMPARE(literalPaging(utf8Path, utf8(), bookName, HeadingRule::Labels).titles,
             standard.titles);
    if (codecName.startsWith(QLatin1String("UTF-16"))) {
        QCOMPARE(standard.titles.mid(1), info.titles);
        QCOMPARE(standard.positions.mid(1), info.positions);
    }
}

void TestPaging::labelledHeadings_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QString>("codecName");
    QTest::addColumn<bool>("crlf");
    QTest::newRow("UTF-8") << 21u << QStringLiteral("UTF-8") << false;
    QTest::newRow("GBK CRLF") << 22u << QStringLiteral("GBK") << true;
    QTest::newRow("Big5") << 23u << QStringLiteral("Big5-HKSCS") << false;
    QTest::newRow("UTF-16LE CRLF") << 24u << QStringLiteral("UTF-16LE") << true;
    QTest::newRow("GB18030") << 25u << QStringLiteral("GB18030-GBK") << false;
}

// A generated novel whose every heading has a label in front, on the same line: the standard
// rule finds none of them, the wider one all, titled with the label.
void TestPaging::labelledHeadings()
{
    QFETCH(quint32, seed);
    QFETCH(QString, codecName);
    QFETCH(bool, crlf);
    NovelSpec spec;
    spec.seed = seed;
    spec.crlf = crlf;
    spec.targetBytes = 128 * 1024;
    NovelInfo info;
    const QByteArray plain = generateNovel(spec, &info);
    const QStringList labels{QStringLiteral("正文"), QStringLiteral("上卷"),
                             QStringLiteral("《》目录"), QStringLiteral("VIP卷")};
    QByteArray labelled;
    QStringList titles{QStringLiteral("First Page")};
    qint64 from = 0;
    for (int i = 0; i < info.positions.size(); ++i) {
        // After the line's leading white space, before its 第.
        const qint64 mark = plain.indexOf(QString(QChar(0x7B2C)).toUtf8(), info.positions.at(i));
        const QString label = labels.at(i % labels.size());
        const QString blank = i % 3 == 0 ? QStringLiteral("\u3000") : QStringLiteral(" ");
        labelled += plain.mid(from, mark - from) + (label + blank).toUtf8();
        titles.append(label + blank + info.titles.at(i));
        from = mark;
    }
    labelled += plain.mid(from);
    QTextCodec *codec = codecNamed(codecName);
    const QString text = QString::fromUtf8(labelled);
    QCOMPARE(text.toUtf8(), labelled);

    const QString utf8Path = write(labelled);
    QCOMPARE(literalPaging(utf8Path, utf8(), QString()).titles.size(), 1);
    const PageTable wider = literalPaging(utf8Path, utf8(), QString(), HeadingRule::Labels);
    QCOMPARE(QStringList(wider.titles), titles);
    compareWithUtf8(text, codec, QString(), HeadingRule::Labels);
    compareWithUtf8(text, codec, QString(), HeadingRule::Standard);
}

QTEST_GUILESS_MAIN(TestPaging)
#include "tst_paging.moc"
