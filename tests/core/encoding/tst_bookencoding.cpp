// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "messagecapture.h"
#include "core/encoding/bookencoding.h"
#include "core/encoding/gbkbookcodec.h"
#include "novelgen.h"

#include <QRandomGenerator>

class TestBookEncoding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void codecDecision_data();
    void codecDecision();
    void noUtf16FalseDetections();
    void gbkBookCodecReads_data();
    void gbkBookCodecReads();
    void gbkBookCodecReadsGbkAsGbk();
    void gbkBookCodecInPieces();
    void gbkBookCodecWrites();
    void big5Evidence_data();
    void big5Evidence();
    void chosenCodec_data();
    void chosenCodec();
    void encodingNames();
    void codecMissingFile();
    void codecUnreadableFile();
    void codecLeavesCallerFileAlone();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);

    QTemporaryDir m_dir;
};

namespace
{

// The codec GBK books are read with, by its name in Qt's registry.
const QByteArray GbkBook("GB18030-GBK");

QTextCodec *bookCodec(const QByteArray &name)
{
    return name == GbkBook ? GbkBookCodec::instance() : QTextCodec::codecForName(name);
}

// The code points of a text, for messages.
QByteArray codePoints(const QString &text)
{
    QByteArray out;
    for (const uint c : text.toUcs4())
        out += QByteArray::number(c, 16) + ' ';
    return out;
}

QByteArray gbk(const QString &text)
{
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

// The text in the encoding; in UTF-16 behind its byte-order mark.
QByteArray encoded(const char *codec, const QString &text)
{
    QTextCodec::ConverterState state;
    const QByteArray bytes =
        QTextCodec::codecForName(codec)->fromUnicode(text.constData(), text.size(), &state);
    // Every character of the fixtures exists in the encoding.
    return state.invalidChars == 0 ? bytes : QByteArray();
}

// Prose of traditional characters, written for these tests.
const QString Traditional = QStringLiteral(
    "第一回 雨夜過渡口\n"
    "　　那年秋天，雨下得特別久。鎮上的老船夫每天天還沒亮就起來，把船上的積水舀乾淨，"
    "然後坐在渡口的石階上抽煙，看著灰濛濛的河面發呆。\n"
    "　　「過河嗎？」老船夫問。「過河。」年輕人說，「天黑之前我得趕到對岸的陳家莊。」\n"
    "　　船到河心的時候，老船夫忽然開口：「你是陳先生家的什麼人？」\n");

// The same with words of Hong Kong Cantonese, some of whose characters only the Hong Kong
// superset of Big5 has.
const QString HongKong = QStringLiteral(
    "第一章 深水埗嘅舊樓\n"
    "　　阿明由細到大都住喺深水埗嗰棟舊樓度。樓梯好窄，佢阿媽成日話要搬，講咗十幾年都冇搬到。\n"
    "　　老闆娘笑咗一聲，斟咗杯奶茶俾佢：「飲咗先啦，唔使俾錢，當係我請你。」\n");

const QString Simplified = QStringLiteral(
    "第一章 山城的早晨\n"
    "　　山城的早晨总是从雾开始的。天刚蒙蒙亮，江面上就升起一层薄薄的白雾，慢慢漫过码头，"
    "漫过石阶，一直漫到半山腰的老街上。\n"
    "　　李老师每天六点钟起床，先给院子里的花浇水，再泡一壶茶，坐在窗前批改学生的作业。\n");

// Ideographs and full-width punctuation none of which has a zero byte in UTF-16.
const QString WithoutZeroBytes = QStringLiteral(
    "山城的早晨总是从雾里醒来。天刚蒙蒙亮，江面上就升起薄薄的白雾，慢慢漫过码头，漫过石阶。");

QByteArray ascii(int count)
{
    QByteArray bytes;
    const QByteArray line("Chapter list, www.example.com ====\n");
    while (bytes.size() < count)
        bytes += line;
    bytes.truncate(count);
    return bytes;
}

} // namespace

void TestBookEncoding::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QTextCodec::codecForName("GBK"));
}

QString TestBookEncoding::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TestBookEncoding::codecDecision_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("codec");

    const QByteArray chinese = QStringLiteral("第一章 风起云涌\n天色将晚，山中起了雾。\n").toUtf8();
    const QByteArray chineseGbk = gbk(QStringLiteral("第一章 风起云涌\n天色将晚，山中起了雾。\n"));
    const QByteArray titleLine = QStringLiteral("第一章 风起云涌\n").toUtf8();
    const QByteArray titleLineGbk = gbk(QStringLiteral("第一章 风起云涌\n"));

    QTest::newRow("empty file") << QByteArray() << QByteArray("UTF-8");
    QTest::newRow("utf-8 text") << chinese << QByteArray("UTF-8");
    QTest::newRow("gbk text") << chineseGbk << GbkBook;
    QTest::newRow("bom then utf-8") << QByteArray("\xEF\xBB\xBF") + chinese << QByteArray("UTF-8");

    // 33 characters of three bytes and one byte of the 34th fill the sample.
    QTest::newRow("sample ends inside a character")
        << QStringLiteral("中").repeated(40).toUtf8() << QByteArray("UTF-8");
    QTest::newRow("one invalid byte among utf-8")
        << chinese.left(12) + QByteArray("\xFF") + chinese.mid(12) << GbkBook;
    QTest::newRow("one stray continuation byte") << QByteArray("abc\x80") + chinese << GbkBook;
    QTest::newRow("utf-16le with bom")
        << encoded("UTF-16LE", QStringLiteral("第一章")) << QByteArray("UTF-16LE");
    QTest::newRow("utf-16be with bom")
        << encoded("UTF-16BE", QStringLiteral("第一章")) << QByteArray("UTF-16BE");
    QTest::newRow("utf-16le with bom, traditional prose")
        << encoded("UTF-16LE", Traditional) << QByteArray("UTF-16LE");
    QTest::newRow("utf-16be with bom, simplified prose")
        << encoded("UTF-16BE", Simplified) << QByteArray("UTF-16BE");
    QTest::newRow("utf-16 byte-order mark alone")
        << QByteArray("\xFE\xFF", 2) << QByteArray("UTF-16BE");

    // UTF-16 without a byte-order mark: read as text in the byte order that makes text of it.
    const auto unmarked = [](const char *codec, const QString &text) {
        return encoded(codec, text).mid(2);
    };
    QTest::newRow("utf-16le without mark, simplified prose")
        << unmarked("UTF-16LE", Simplified) << QByteArray("UTF-16LE");
    QTest::newRow("utf-16be without mark, simplified prose")
        << unmarked("UTF-16BE", Simplified) << QByteArray("UTF-16BE");
    QTest::newRow("utf-16le without mark, traditional prose")
        << unmarked("UTF-16LE", Traditional) << QByteArray("UTF-16LE");
    QTest::newRow("utf-16be without mark, hong kong prose")
        << unmarked("UTF-16BE", HongKong) << QByteArray("UTF-16BE");
    QTest::newRow("utf-16le without mark, ascii")
        << unmarked("UTF-16LE", QString::fromLatin1(ascii(300))) << QByteArray("UTF-16LE");
    QTest::newRow("utf-16be without mark, ascii")
        << unmarked("UTF-16BE", QString::fromLatin1(ascii(300))) << QByteArray("UTF-16BE");
    QTest::newRow("utf-16le without mark, one heading")
        << unmarked("UTF-16LE", QStringLiteral("第一章 风起云涌\n")) << QByteArray("UTF-16LE");
    QTest::newRow("utf-16be without mark, one heading")
        << unmarked("UTF-16BE", QStringLiteral("第一章 风起云涌\n")) << QByteArray("UTF-16BE");
    // No ASCII, so no zero byte: the ideographs and their punctuation tell.
    QTest::newRow("utf-16le without mark, no zero byte")
        << unmarked("UTF-16LE", WithoutZeroBytes) << QByteArray("UTF-16LE");
    QTest::newRow("utf-16be without mark, no zero byte")
        << unmarked("UTF-16BE", WithoutZeroBytes) << QByteArray("UTF-16BE");
    QTest::newRow("utf-16le without mark, characters beyond the basic plane")
        << unmarked("UTF-16LE", QStringLiteral("第一章 \U00020000\U0001F600\n").repeated(3))
        << QByteArray("UTF-16LE");
    QTest::newRow("utf-16be without mark, after ascii longer than the utf-8 sample")
        << unmarked("UTF-16BE", QString::fromLatin1(ascii(150)) + Simplified)
        << QByteArray("UTF-16BE");
    QTest::newRow("utf-16le without mark, cut inside a code unit")
        << unmarked("UTF-16LE", Simplified).chopped(1) << QByteArray("UTF-16LE");
    // Too short to tell: as before.
    QTest::newRow("utf-16le without mark, fewer than eight characters")
        << unmarked("UTF-16LE", QStringLiteral("第一章\n")) << GbkBook;

    // Zero bytes alone make no UTF-16: text around them that does not read as UTF-16 decides
    // as before.
    QTest::newRow("zero bytes inside utf-8 text")
        << chinese + QByteArray(6, '\0') + chinese << QByteArray("UTF-8");
    QTest::newRow("zero bytes before gbk text")
        << QByteArray(64, '\0') + encoded("GBK", Simplified) << GbkBook;
    QTest::newRow("zero bytes every other byte, then gbk text")
        << QByteArray("a\0b\0c\0", 6) + encoded("GBK", Simplified) << GbkBook;

    // GB18030 text beyond GBK, and Windows' euro sign: read as GBK books are.
    QTest::newRow("gbk with four-byte sequences and the euro sign")
        << encoded("GB18030", Simplified + QStringLiteral("\U00020000 \U0001F600 ḿ\n")) +
               QByteArray("\x80\n")
        << GbkBook;

    // GBK and Big5 read each other's bytes; the text decides. Big5 books are read with the
    // Hong Kong superset.
    QTest::newRow("gbk, simplified prose") << encoded("GBK", Simplified) << GbkBook;
    QTest::newRow("gbk, traditional prose") << encoded("GBK", Traditional) << GbkBook;
    QTest::newRow("gbk, hong kong prose") << encoded("GBK", HongKong) << GbkBook;
    QTest::newRow("big5, traditional prose")
        << encoded("Big5", Traditional) << QByteArray("Big5-HKSCS");
    QTest::newRow("big5-hkscs, traditional prose")
        << encoded("Big5-HKSCS", Traditional) << QByteArray("Big5-HKSCS");
    QTest::newRow("big5-hkscs, hong kong prose")
        << encoded("Big5-HKSCS", HongKong) << QByteArray("Big5-HKSCS");
    QTest::newRow("big5, one heading")
        << encoded("Big5", QStringLiteral("第一回 雨夜過渡口\n")) << QByteArray("Big5-HKSCS");
    QTest::newRow("big5 after 100 bytes of ascii")
        << ascii(100) + encoded("Big5", Traditional) << QByteArray("Big5-HKSCS");
    QTest::newRow("big5 after 40 bytes of ascii")
        << ascii(40) + encoded("Big5", Traditional) << QByteArray("Big5-HKSCS");
    QTest::newRow("big5 cut inside a character at the end")
        << encoded("Big5", Traditional).repeated(30).chopped(1) << QByteArray("Big5-HKSCS");
    QTest::newRow("big5 longer than the sample")
        << encoded("Big5", Traditional).repeated(400) << QByteArray("Big5-HKSCS");
    QTest::newRow("gbk traditional longer than the sample")
        << encoded("GBK", Traditional).repeated(400) << GbkBook;
    // Too little text to tell them apart: GBK, as before.
    QTest::newRow("one big5 character") << encoded("Big5", QStringLiteral("河")) << GbkBook;

    // A non-ASCII byte inside the first 100 bytes decides on those 100 bytes alone.
    QTest::newRow("utf-8 start, gbk after the sample")
        << ascii(40) + titleLine + ascii(100) + chineseGbk << QByteArray("UTF-8");
    QTest::newRow("gbk start, utf-8 after the sample")
        << ascii(40) + titleLineGbk + ascii(100) + chinese << GbkBook;

    // A pure ASCII sample says nothing; the start of the book decides then.
    QTest::newRow("ascii sample, then gbk") << ascii(100) + chineseGbk << GbkBook;
    QTest::newRow("ascii sample, then utf-8") << ascii(100) + chinese << QByteArray("UTF-8");
    QTest::newRow("ascii sample, gbk far later")
        << ascii(30000) + chineseGbk + ascii(100) << GbkBook;
    // Only the cut first byte of a character in the sample: no evidence yet, so no verdict.
    QTest::newRow("ascii sample ending in a gbk lead byte")
        << ascii(99) + gbk(QStringLiteral("中文第一章\n")).repeated(3) << GbkBook;
    QTest::newRow("ascii sample ending inside a utf-8 character")
        << ascii(99) + QStringLiteral("中文第一章\n").toUtf8().repeated(3) << QByteArray("UTF-8");
    QTest::newRow("bom and ascii sample, gbk later: the mark decides")
        << QByteArray("\xEF\xBB\xBF") + ascii(97) + chineseGbk << QByteArray("UTF-8");
    QTest::newRow("ascii throughout") << ascii(200000) << QByteArray("UTF-8");
    QTest::newRow("short ascii file") << ascii(20) << QByteArray("UTF-8");
    QTest::newRow("utf-8 character cut at the end of the larger sample")
        << ascii(64 * 1024 - 1) + QStringLiteral("中").toUtf8() << QByteArray("UTF-8");
    QTest::newRow("gbk only beyond the larger sample")
        << ascii(64 * 1024) + chineseGbk << QByteArray("UTF-8");
}

void TestBookEncoding::codecDecision()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, codec);
    const QString path = writeFile(QStringLiteral("book.txt"), bytes);
    QVERIFY(!path.isEmpty());
    QTextCodec *result = GetCorrectTextCodec(path, 100);
    QVERIFY(result);
    QCOMPARE(result->name(), codec);
    QCOMPARE(result, bookCodec(codec));
}

// Books in UTF-8, GBK and Big5, from every few kilobytes on (as if the file started there), are
// never taken for UTF-16; the same text in UTF-16 without a mark always is, in its byte order.
void TestBookEncoding::noUtf16FalseDetections()
{
    QList<QPair<QString, QByteArray>> books; // as text, and as its file holds it
    for (const char *name : {"qingshan.txt", "qingshan-gbk.txt"}) {
        QFile file(QStringLiteral(QB_SOURCE_DIR "/data/sample/") + QLatin1String(name));
        QVERIFY2(file.open(QIODevice::ReadOnly), name);
        const QByteArray bytes = file.readAll();
        const char *codec = QByteArray(name).contains("gbk") ? "GBK" : "UTF-8";
        books.append({QTextCodec::codecForName(codec)->toUnicode(bytes), bytes});
    }
    for (quint32 seed = 1; seed <= 3; ++seed) {
        NovelSpec spec;
        spec.seed = seed;
        spec.crlf = seed == 2;
        spec.bookName = seed == 3 ? QStringLiteral("青山") : QString();
        spec.targetBytes = 96 * 1024;
        const QString text = QString::fromUtf8(generateNovel(spec));
        for (const char *codec : {"UTF-8", "GBK", "Big5-HKSCS"})
            books.append({text, QTextCodec::codecForName(codec)->fromUnicode(text)});
    }
    constexpr int Step = 3001;
    constexpr int Window = 8192;
    int windows = 0;
    for (const auto &book : qAsConst(books)) {
        // Where a character begins: after a line end.
        for (int from = 0; from >= 0 && from < book.second.size();) {
            const QString path =
                writeFile(QStringLiteral("window.txt"), book.second.mid(from, Window));
            const QString decided = encodingName(GetCorrectTextCodec(path, 100));
            QVERIFY2(!decided.startsWith(QLatin1String("UTF-16")),
                     qPrintable(QStringLiteral("%1 at byte %2").arg(decided).arg(from)));
            ++windows;
            const int next = book.second.indexOf('\n', from + Step);
            from = next < 0 ? -1 : next + 1;
        }
        for (const char *codec : {"UTF-16LE", "UTF-16BE"}) {
            const QByteArray bytes = encoded(codec, book.first).mid(2);
            for (int from = 0; from < bytes.size(); from += 2 * Step) {
                const QString path =
                    writeFile(QStringLiteral("window.txt"), bytes.mid(from, Window));
                QCOMPARE(encodingName(GetCorrectTextCodec(path, 100)), QString::fromLatin1(codec));
            }
        }
    }
    QVERIFY(windows > 100);
}

void TestBookEncoding::gbkBookCodecReads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("gbk") << gbk(QStringLiteral("第一章　风起")) << QStringLiteral("第一章　风起");
    QTest::newRow("four-byte ideograph")
        << QByteArray("\x95\x32\x82\x36") << QStringLiteral("\U00020000");
    QTest::newRow("four-byte emoji")
        << QByteArray("\x94\x39\xFC\x36") << QStringLiteral("\U0001F600");
    QTest::newRow("two bytes gbk reads as private use")
        << QByteArray("\xA8\xBC") << QStringLiteral("ḿ");
    QTest::newRow("four-byte white space")
        << QByteArray("\x81\x30\x84\x32") << QStringLiteral("\u00A0");
    QTest::newRow("euro as windows writes it") << QByteArray("5\x80") << QStringLiteral("5€");
    QTest::newRow("euro as gb18030 writes it") << QByteArray("\xA2\xE3") << QStringLiteral("€");
    QTest::newRow("euro after a four-byte sequence")
        << QByteArray("\x95\x32\x82\x36\x80\x80") << QStringLiteral("\U00020000€€");
    QTest::newRow("0x80 as a trail byte") << QByteArray("\x81\x80") << QStringLiteral("亐");
    QTest::newRow("euro after a lead byte and a digit")
        << QByteArray("\x81\x30\x80") << QStringLiteral("\uFFFD0€");
    QTest::newRow("lead byte and digit, then ascii") << QByteArray("\x81\x30"
                                                                   "A")
                                                     << QStringLiteral("\uFFFD0A");
    QTest::newRow("cut character at the end") << QByteArray("A\x95\x32\x82") << QStringLiteral("A");
}

// What a GBK book's bytes read as: GB18030, and the euro sign of Windows' GBK.
void TestBookEncoding::gbkBookCodecReads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTextCodec *codec = GbkBookCodec::instance();
    QCOMPARE(codePoints(codec->toUnicode(bytes)), codePoints(text));
    QCOMPARE(QTextCodec::codecForName("GB18030-GBK"), codec);
    QCOMPARE(encodingName(codec), QStringLiteral("GBK"));
}

// Every GBK character reads as the GBK codec reads it, so that no page, title or position of a
// book read before moves; only where GBK gives a private-use character (or, for the lone byte
// 0xFF, one that stands for nothing) does GB18030 give the character it has there instead.
void TestBookEncoding::gbkBookCodecReadsGbkAsGbk()
{
    QByteArray all;
    for (int b = 0; b < 0x100; ++b) {
        if (b != '\n')
            all.append(char(b)).append('\n');
    }
    for (int lead = 0x81; lead <= 0xfe; ++lead) {
        for (int trail = 0x40; trail <= 0xfe; ++trail) {
            if (trail != 0x7f)
                all.append(char(lead)).append(char(trail)).append('\n');
        }
    }
    const QStringList before = QTextCodec::codecForName("GBK")->toUnicode(all).split('\n');
    const QStringList now = GbkBookCodec::instance()->toUnicode(all).split('\n');
    QCOMPARE(now.size(), before.size());
    int changed = 0;
    for (int i = 0; i < now.size(); ++i) {
        if (now.at(i) == before.at(i))
            continue;
        ++changed;
        const QString was = before.at(i);
        QVERIFY2(was.size() == 1 && was.at(0).category() == QChar::Other_PrivateUse,
                 codePoints(was) + "became " + codePoints(now.at(i)));
        QCOMPARE(now.at(i).size(), 1);
    }
    // The few the 2005 edition of GB18030 gave characters of their own, and 0xFF.
    QVERIFY2(changed < 100, QByteArray::number(changed));

    // A real GBK book reads the same throughout.
    QFile book(QStringLiteral(QB_SOURCE_DIR "/data/sample/qingshan-gbk.txt"));
    QVERIFY(book.open(QIODevice::ReadOnly));
    const QByteArray bytes = book.readAll();
    QCOMPARE(GbkBookCodec::instance()->toUnicode(bytes),
             QTextCodec::codecForName("GBK")->toUnicode(bytes));
}

// Read in pieces with a state, as page reads and the paging do, the bytes give what they give
// read at once; that is what GB18030 gives, but for the euro sign of Windows' GBK.
void TestBookEncoding::gbkBookCodecInPieces()
{
    QTextCodec *codec = GbkBookCodec::instance();
    QTextCodec *gb18030 = QTextCodec::codecForName("GB18030");
    const QByteArray bytesThatDecide("\x00\n\x29\x30\x35\x39\x3a\x40\x7e\x7f\x80\x81\x84"
                                     "\x95\xa1\xa2\xb5\xda\xe3\xfe\xff",
                                     21);
    QRandomGenerator random(2024);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        const int length = int(random.bounded(1, 24));
        for (int i = 0; i < length; ++i) {
            bytes += random.bounded(4) == 0 ? char(random.bounded(256))
                                            : bytesThatDecide.at(int(random.bounded(21)));
        }
        const QString whole = codec->toUnicode(bytes);
        QTextCodec::ConverterState byByte;
        QString pieces;
        for (const char b : bytes)
            pieces += codec->toUnicode(&b, 1, &byByte);
        QCOMPARE(codePoints(pieces), codePoints(whole));
        QTextCodec::ConverterState cut;
        const int at = int(random.bounded(bytes.size() + 1));
        QString twoPieces = codec->toUnicode(bytes.constData(), at, &cut);
        twoPieces += codec->toUnicode(bytes.constData() + at, bytes.size() - at, &cut);
        QCOMPARE(codePoints(twoPieces), codePoints(whole));
        // GB18030 leaves 0x80 unassigned; where it begins a character, it is the euro sign.
        const QString plain = gb18030->toUnicode(bytes);
        QCOMPARE(whole.size(), plain.size());
        for (int i = 0; i < whole.size(); ++i) {
            if (whole.at(i) != plain.at(i)) {
                QCOMPARE(plain.at(i), QChar(QChar::ReplacementCharacter));
                QCOMPARE(whole.at(i), QChar(0x20AC));
            }
        }
    }
    // What a state holds back ends at a line end.
    QTextCodec::ConverterState state;
    QCOMPARE(codec->toUnicode("\x95\x32", 2, &state), QString());
    QCOMPARE(codePoints(codec->toUnicode("\n\xB5\xDA", 3, &state)),
             codePoints(QStringLiteral("\uFFFD2\n第")));
}

void TestBookEncoding::gbkBookCodecWrites()
{
    QTextCodec *codec = GbkBookCodec::instance();
    const QString text = QStringLiteral("第一章 价格€5 \U00020000\U0001F600ḿ　");
    QCOMPARE(codec->fromUnicode(text), QTextCodec::codecForName("GB18030")->fromUnicode(text));
    QCOMPARE(codec->toUnicode(codec->fromUnicode(text)), text);
    QVERIFY(codec->canEncode(text));
    // A lone high surrogate waits for its other half; a lone low one cannot be written.
    QVERIFY(!codec->canEncode(QString(QChar(0xDC00)) + QLatin1Char('a')));
    QCOMPARE(GbkBookCodec::spellings(QStringLiteral("€5€")),
             (QList<QByteArray>{QByteArray("\xA2\xE3"
                                           "5\xA2\xE3"),
                                QByteArray("\x80"
                                           "5\x80")}));
    QCOMPARE(GbkBookCodec::spellings(QStringLiteral("第")), QList<QByteArray>{"\xB5\xDA"});
    QVERIFY(GbkBookCodec::spellings(QString(QChar(0xDC00))).isEmpty());
}

void TestBookEncoding::big5Evidence_data()
{
    QTest::addColumn<QByteArray>("sample");
    QTest::addColumn<bool>("big5");
    QTest::newRow("big5") << encoded("Big5", Traditional) << true;
    QTest::newRow("gbk, traditional") << encoded("GBK", Traditional) << false;
    QTest::newRow("gbk, simplified") << encoded("GBK", Simplified) << false;
    QTest::newRow("no text") << QByteArray() << false;
    QTest::newRow("ascii") << ascii(500) << false;
}

// What the decision weighs: the Big5 reading of Big5 text is clean and common, its GBK reading
// broken; either reading of GBK text is the other way round.
void TestBookEncoding::big5Evidence()
{
    QFETCH(QByteArray, sample);
    QFETCH(bool, big5);
    const Big5Evidence evidence = weighBig5(sample);
    QCOMPARE(evidence.isBig5(), big5);
    if (sample.isEmpty() || sample == ascii(500)) {
        QCOMPARE(evidence.big5.characters, 0);
        QCOMPARE(evidence.gbk.characters, 0);
        return;
    }
    const Big5Evidence::Reading right = big5 ? evidence.big5 : evidence.gbk;
    const Big5Evidence::Reading wrong = big5 ? evidence.gbk : evidence.big5;
    QCOMPARE(right.broken, 0);
    QVERIFY2(right.common > 10 * qMax(wrong.common, 1),
             qPrintable(QStringLiteral("%1 against %2").arg(right.common).arg(wrong.common)));
}

void TestBookEncoding::chosenCodec_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QByteArray>("codec");
    const QByteArray gbkText = encoded("GBK", Simplified);
    const QByteArray utf8Text = Simplified.toUtf8();
    QTest::newRow("automatic") << gbkText << QString() << GbkBook;
    QTest::newRow("unknown name decides as automatic")
        << gbkText << QStringLiteral("Latin-1") << GbkBook;
    QTest::newRow("UTF-8 over GBK bytes")
        << gbkText << QStringLiteral("UTF-8") << QByteArray("UTF-8");
    QTest::newRow("GBK over UTF-8 bytes") << utf8Text << QStringLiteral("GBK") << GbkBook;
    QTest::newRow("Big5 over GBK bytes")
        << gbkText << QStringLiteral("Big5") << QByteArray("Big5-HKSCS");
    QTest::newRow("UTF-16 without a mark")
        << utf8Text << QStringLiteral("UTF-16") << QByteArray("UTF-16LE");
    QTest::newRow("UTF-16 without a mark, big-endian text")
        << encoded("UTF-16BE", Simplified).mid(2) << QStringLiteral("UTF-16")
        << QByteArray("UTF-16BE");
    QTest::newRow("UTF-16 with a big-endian mark")
        << encoded("UTF-16BE", Simplified) << QStringLiteral("UTF-16") << QByteArray("UTF-16BE");
    QTest::newRow("GBK over a UTF-16 mark")
        << encoded("UTF-16LE", Simplified) << QStringLiteral("GBK") << GbkBook;
}

void TestBookEncoding::chosenCodec()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    QFETCH(QByteArray, codec);
    const QString path = writeFile(QStringLiteral("chosen.txt"), bytes);
    QVERIFY(!path.isEmpty());
    QTextCodec *result = GetChosenTextCodec(path, encoding, 100);
    QVERIFY(result);
    QCOMPARE(result->name(), codec);
    QCOMPARE(result, bookCodec(codec));

    // A missing file has no codec, whatever was chosen.
    QVERIFY(QFile::remove(path));
    MessageCapture capture;
    QCOMPARE(GetChosenTextCodec(path, encoding, 100), nullptr);
    QCOMPARE(capture.messages().size(), 1);
}

void TestBookEncoding::encodingNames()
{
    QCOMPARE(encodingName(nullptr), QStringLiteral("none"));
    for (const char *name : {"UTF-8", "GBK", "UTF-16LE", "UTF-16BE"})
        QCOMPARE(encodingName(QTextCodec::codecForName(name)), QString::fromLatin1(name));
    QCOMPARE(encodingName(QTextCodec::codecForName("Big5-HKSCS")), QStringLiteral("Big5"));
    QCOMPARE(encodingName(GbkBookCodec::instance()), QStringLiteral("GBK"));
}

void TestBookEncoding::codecMissingFile()
{
    const QString path = m_dir.filePath(QStringLiteral("no such book.txt"));
    QTextCodec *result = nullptr;
    QList<QPair<QtMsgType, QString>> messages;
    {
        MessageCapture capture;
        result = GetCorrectTextCodec(path, 100);
        messages = capture.messages();
    }
    QCOMPARE(result, nullptr);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().first, QtDebugMsg);
    const QString logged = messages.first().second;
    QVERIFY2(logged.contains(path), qPrintable(logged));
    QVERIFY2(logged.contains(QStringLiteral("以下文件未找到")), qPrintable(logged));
}

void TestBookEncoding::codecUnreadableFile()
{
    // A directory exists but cannot be opened as a file, also for root.
    const QString path = m_dir.filePath(QStringLiteral("folder.txt"));
    QVERIFY(QDir().mkpath(path));
    QTextCodec *result = nullptr;
    QList<QPair<QtMsgType, QString>> messages;
    {
        MessageCapture capture;
        result = GetCorrectTextCodec(path, 100);
        messages = capture.messages();
    }
    QCOMPARE(result, nullptr);
    QVERIFY(messages.isEmpty());
}

void TestBookEncoding::codecLeavesCallerFileAlone()
{
    const QString path = writeFile(QStringLiteral("open.txt"), ascii(300));
    QFile mine(path);
    QVERIFY(mine.open(QIODevice::ReadOnly));
    QVERIFY(mine.seek(7));
    QVERIFY(GetCorrectTextCodec(path, 100));
    QVERIFY(mine.isOpen());
    QCOMPARE(mine.pos(), qint64(7));
}

QTEST_GUILESS_MAIN(TestBookEncoding)
#include "tst_bookencoding.moc"
