// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "messagecapture.h"
#include "core/encoding/bookencoding.h"

class TestBookEncoding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void codecDecision_data();
    void codecDecision();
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
    QTest::newRow("gbk text") << chineseGbk << QByteArray("GBK");
    QTest::newRow("bom then utf-8") << QByteArray("\xEF\xBB\xBF") + chinese << QByteArray("UTF-8");

    // 33 characters of three bytes and one byte of the 34th fill the sample.
    QTest::newRow("sample ends inside a character")
        << QStringLiteral("中").repeated(40).toUtf8() << QByteArray("UTF-8");
    QTest::newRow("one invalid byte among utf-8")
        << chinese.left(12) + QByteArray("\xFF") + chinese.mid(12) << QByteArray("GBK");
    QTest::newRow("one stray continuation byte")
        << QByteArray("abc\x80") + chinese << QByteArray("GBK");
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

    // GBK and Big5 read each other's bytes; the text decides. Big5 books are read with the
    // Hong Kong superset.
    QTest::newRow("gbk, simplified prose") << encoded("GBK", Simplified) << QByteArray("GBK");
    QTest::newRow("gbk, traditional prose") << encoded("GBK", Traditional) << QByteArray("GBK");
    QTest::newRow("gbk, hong kong prose") << encoded("GBK", HongKong) << QByteArray("GBK");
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
        << encoded("GBK", Traditional).repeated(400) << QByteArray("GBK");
    // Too little text to tell them apart: GBK, as before.
    QTest::newRow("one big5 character")
        << encoded("Big5", QStringLiteral("河")) << QByteArray("GBK");

    // A non-ASCII byte inside the first 100 bytes decides on those 100 bytes alone.
    QTest::newRow("utf-8 start, gbk after the sample")
        << ascii(40) + titleLine + ascii(100) + chineseGbk << QByteArray("UTF-8");
    QTest::newRow("gbk start, utf-8 after the sample")
        << ascii(40) + titleLineGbk + ascii(100) + chinese << QByteArray("GBK");

    // A pure ASCII sample says nothing; the start of the book decides then.
    QTest::newRow("ascii sample, then gbk") << ascii(100) + chineseGbk << QByteArray("GBK");
    QTest::newRow("ascii sample, then utf-8") << ascii(100) + chinese << QByteArray("UTF-8");
    QTest::newRow("ascii sample, gbk far later")
        << ascii(30000) + chineseGbk + ascii(100) << QByteArray("GBK");
    // Only the cut first byte of a character in the sample: no evidence yet, so no verdict.
    QTest::newRow("ascii sample ending in a gbk lead byte")
        << ascii(99) + gbk(QStringLiteral("中文第一章\n")).repeated(3) << QByteArray("GBK");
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
    QCOMPARE(result, QTextCodec::codecForName(codec));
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
    QTest::newRow("automatic") << gbkText << QString() << QByteArray("GBK");
    QTest::newRow("unknown name decides as automatic")
        << gbkText << QStringLiteral("Latin-1") << QByteArray("GBK");
    QTest::newRow("UTF-8 over GBK bytes")
        << gbkText << QStringLiteral("UTF-8") << QByteArray("UTF-8");
    QTest::newRow("GBK over UTF-8 bytes") << utf8Text << QStringLiteral("GBK") << QByteArray("GBK");
    QTest::newRow("Big5 over GBK bytes")
        << gbkText << QStringLiteral("Big5") << QByteArray("Big5-HKSCS");
    QTest::newRow("UTF-16 without a mark")
        << utf8Text << QStringLiteral("UTF-16") << QByteArray("UTF-16LE");
    QTest::newRow("UTF-16 with a big-endian mark")
        << encoded("UTF-16BE", Simplified) << QStringLiteral("UTF-16") << QByteArray("UTF-16BE");
    QTest::newRow("GBK over a UTF-16 mark")
        << encoded("UTF-16LE", Simplified) << QStringLiteral("GBK") << QByteArray("GBK");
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
