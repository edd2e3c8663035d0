// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "messagecapture.h"
#include "utils.h"

// Checks how a book's text codec is chosen, and which characters and lines count as numbers and
// chapter headings. The table-driven tests come in pairs: a _data slot fills rows, and Qt Test
// runs the slot of the same name once per row. codecDecision writes each row's bytes to a file in
// a temporary directory shared by the tests and asks for a decision from a 100-byte sample, so the
// row lengths are worked out around 100. initTestCase has to pass first, because the row builders
// use the GBK codec without checking it for null.
class TestUtils : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void codecDecision_data();
    void codecDecision();
    void codecMissingFile();
    void codecUnreadableFile();
    void codecLeavesCallerFileAlone();

    void isDigit_data();
    void isDigit();
    void isTocItem_data();
    void isTocItem();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);

    // Shared by the codec tests, so each test picks its own file name; the directory goes away
    // with the test object.
    QTemporaryDir m_dir;
};

namespace
{

// Needs the GBK codec to be present: codecForName returns null for an unknown codec, which
// initTestCase rules out.
QByteArray gbk(const QString &text)
{
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

// Gives exactly count bytes of plain ASCII by repeating a 35-byte line and cutting the surplus:
// for 100, three lines make 105 bytes and the last 5 are dropped.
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

// A failure here makes Qt Test skip the other tests, so a missing GBK codec is reported once
// instead of crashing the row builders.
void TestUtils::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QTextCodec::codecForName("GBK"));
}

// Returns the full path, or a null string if the file cannot be opened or takes fewer bytes than
// given. Truncating lets the rows of codecDecision reuse one name, and the local QFile closes on
// return, before the caller reads the path.
QString TestUtils::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TestUtils::codecDecision_data()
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
    // The first 12 bytes are three characters (9), a space (1) and two bytes of the next
    // character, so the 0xFF also splits that character.
    QTest::newRow("one invalid byte among utf-8")
        << chinese.left(12) + QByteArray("\xFF") + chinese.mid(12) << QByteArray("GBK");
    QTest::newRow("one stray continuation byte")
        << QByteArray("abc\x80") + chinese << QByteArray("GBK");
    // The length 2 covers just the mark; three UTF-16 units in the machine's byte order add 6
    // bytes. 0xFF never occurs in UTF-8, so the expected answer is the fallback, GBK.
    QTest::newRow("utf-16 with bom")
        << QByteArray("\xFF\xFE", 2) +
               QByteArray(reinterpret_cast<const char *>(QStringLiteral("第一章").utf16()), 6)
        << QByteArray("GBK");

    // A non-ASCII byte inside the first 100 bytes decides on those 100 bytes alone.
    QTest::newRow("utf-8 start, gbk after the sample")
        << ascii(40) + titleLine + ascii(100) + chineseGbk << QByteArray("UTF-8");
    QTest::newRow("gbk start, utf-8 after the sample")
        << ascii(40) + titleLineGbk + ascii(100) + chinese << QByteArray("GBK");

    // A pure ASCII sample says nothing; the start of the book decides then.
    QTest::newRow("ascii sample, then gbk") << ascii(100) + chineseGbk << QByteArray("GBK");
    QTest::newRow("ascii sample, then utf-8") << ascii(100) + chinese << QByteArray("UTF-8");
    // The first non-ASCII byte is at offset 30000, so the second look must reach at least that
    // far.
    QTest::newRow("ascii sample, gbk far later")
        << ascii(30000) + chineseGbk + ascii(100) << QByteArray("GBK");
    // Only the cut first byte of a character in the sample: no evidence yet, so no verdict.
    QTest::newRow("ascii sample ending in a gbk lead byte")
        << ascii(99) + gbk(QStringLiteral("中文第一章\n")).repeated(3) << QByteArray("GBK");
    QTest::newRow("ascii sample ending inside a utf-8 character")
        << ascii(99) + QStringLiteral("中文第一章\n").toUtf8().repeated(3) << QByteArray("UTF-8");
    // The mark's 3 bytes and 97 of ASCII fill the sample exactly, leaving the GBK text just
    // outside it.
    QTest::newRow("bom and ascii sample, gbk later: the mark decides")
        << QByteArray("\xEF\xBB\xBF") + ascii(97) + chineseGbk << QByteArray("UTF-8");
    QTest::newRow("ascii throughout") << ascii(200000) << QByteArray("UTF-8");
    QTest::newRow("short ascii file") << ascii(20) << QByteArray("UTF-8");
    // 65535 ASCII bytes leave room for one byte of the three-byte character within 65536; the cut
    // must not count as invalid UTF-8.
    QTest::newRow("utf-8 character cut at the end of the larger sample")
        << ascii(64 * 1024 - 1) + QStringLiteral("中").toUtf8() << QByteArray("UTF-8");
    // All 65536 bytes of the larger sample are ASCII, so the GBK after them has no say and UTF-8
    // stands.
    QTest::newRow("gbk only beyond the larger sample")
        << ascii(64 * 1024) + chineseGbk << QByteArray("UTF-8");
}

void TestUtils::codecDecision()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, codec);
    const QString path = writeFile(QStringLiteral("book.txt"), bytes);
    QVERIFY(!path.isEmpty());
    QTextCodec *result = GetCorrectTextCodec(path, 100);
    QVERIFY(result);
    QCOMPARE(result->name(), codec);
    // The pointers must match too: the result is Qt's own shared codec object, not another one
    // with the same name.
    QCOMPARE(result, QTextCodec::codecForName(codec));
}

void TestUtils::codecMissingFile()
{
    const QString path = m_dir.filePath(QStringLiteral("no such book.txt"));
    QTextCodec *result = nullptr;
    QList<QPair<QtMsgType, QString>> messages;
    {
        // The capture lives only around the call, and the messages are copied out, so the checks
        // below run after it is gone.
        MessageCapture capture;
        result = GetCorrectTextCodec(path, 100);
        messages = capture.messages();
    }
    QCOMPARE(result, nullptr);
    // A missing file gives a null codec and exactly one debug message, which names the path.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().first, QtDebugMsg);
    const QString logged = messages.first().second;
    QVERIFY2(logged.contains(path), qPrintable(logged));
    QVERIFY2(logged.contains(QStringLiteral("以下文件未找到")), qPrintable(logged));
}

void TestUtils::codecUnreadableFile()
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
    // Unlike a missing file, a path that exists but cannot be opened gives null without a message.
    QVERIFY(messages.isEmpty());
}

void TestUtils::codecLeavesCallerFileAlone()
{
    const QString path = writeFile(QStringLiteral("open.txt"), ascii(300));
    QFile mine(path);
    QVERIFY(mine.open(QIODevice::ReadOnly));
    // Any position but 0 will do: a rewind or a read through this object would then show in the
    // final check.
    QVERIFY(mine.seek(7));
    QVERIFY(GetCorrectTextCodec(path, 100));
    QVERIFY(mine.isOpen());
    QCOMPARE(mine.pos(), qint64(7));
}

void TestUtils::isDigit_data()
{
    QTest::addColumn<QChar>("c");
    QTest::addColumn<bool>("digit");
    QTest::newRow("零") << QChar(0x96F6) << true;
    QTest::newRow("九") << QChar(0x4E5D) << true;
    QTest::newRow("亿") << QChar(0x4EBF) << true;
    QTest::newRow("formal 玖") << QChar(0x7396) << true;
    QTest::newRow("formal 仟") << QChar(0x4EDF) << true;
    QTest::newRow("ascii 0") << QChar('0') << true;
    QTest::newRow("ascii 9") << QChar('9') << true;
    QTest::newRow("full-width 5") << QChar(0xFF15) << true;
    QTest::newRow("arabic-indic 3") << QChar(0x0663) << true;
    // From here on the characters are not digits, even those that stand for numbers in ordinary
    // Chinese text.
    QTest::newRow("两") << QChar(0x4E24) << false;
    QTest::newRow("〇") << QChar(0x3007) << false;
    QTest::newRow("traditional 萬") << QChar(0x842C) << false;
    // Unicode classes the superscript as another kind of number, not as a decimal digit like the
    // full-width and Arabic-Indic rows.
    QTest::newRow("superscript 2") << QChar(0x00B2) << false;
    QTest::newRow("letter a") << QChar('a') << false;
    QTest::newRow("unit 章") << QChar(0x7AE0) << false;
    QTest::newRow("space") << QChar(' ') << false;
}

void TestUtils::isDigit()
{
    QFETCH(QChar, c);
    QFETCH(bool, digit);
    QCOMPARE(is_digit(c), digit);
}

void TestUtils::isTocItem_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("heading");

    QTest::newRow("第一章 风起") << QStringLiteral("第一章 风起") << true;
    QTest::newRow("第12章") << QStringLiteral("第12章") << true;
    QTest::newRow("full-width digits") << QStringLiteral("第１２章") << true;
    QTest::newRow("第一百零八回") << QStringLiteral("第一百零八回") << true;
    QTest::newRow("spaces around the digit") << QStringLiteral("第 3 卷") << true;
    QTest::newRow("ideographic and no-break spaces")
        << QStringLiteral("第\u3000三\u00A0卷\t风雪") << true;
    // Text may follow the unit word directly, without a space, as here and in the next row.
    QTest::newRow("第二部分") << QStringLiteral("第二部分") << true;
    QTest::newRow("第一节课") << QStringLiteral("第一节课") << true;
    QTest::newRow("第二集") << QStringLiteral("第二集") << true;
    QTest::newRow("第五篇") << QStringLiteral("第五篇") << true;
    // No digit is required between the first character and the unit word.
    QTest::newRow("empty number") << QStringLiteral("第章") << true;
    QTest::newRow("第三者") << QStringLiteral("第三者") << false;
    QTest::newRow("第一次") << QStringLiteral("第一次") << false;
    QTest::newRow("no unit word") << QStringLiteral("第十") << false;
    QTest::newRow("第 alone") << QStringLiteral("第") << false;
    QTest::newRow("empty line") << QString() << false;
    // Positions count from 0: the first character is at 0, ten digits fill 1 to 10 and the unit
    // word is at 11, the last place accepted. One more digit moves it to 12.
    QTest::newRow("unit word at position 11") << QStringLiteral("第1234567890章") << true;
    QTest::newRow("unit word at position 12") << QStringLiteral("第12345678901章") << false;
    QTest::newRow("blanks count toward the 11")
        << QStringLiteral("第") + QString(10, QLatin1Char(' ')) + QStringLiteral("章") << true;
    QTest::newRow("blanks past the 11")
        << QStringLiteral("第") + QString(11, QLatin1Char(' ')) + QStringLiteral("章") << false;
    // This row and the next agree with isDigit_data, where the same two characters are not digits.
    QTest::newRow("第两章") << QStringLiteral("第两章") << false;
    QTest::newRow("第一〇章") << QStringLiteral("第一〇章") << false;
    QTest::newRow("Chapter 1") << QStringLiteral("Chapter 1") << false;
    QTest::newRow("space before 第") << QStringLiteral(" 第一章") << false;

    // Four characters, the space included, and 46 more make 50, the longest line accepted. The
    // size is checked first, so that a slip in the literal cannot shift the limit being tested.
    const QString fifty = QStringLiteral("第一章 ") + QStringLiteral("风").repeated(46);
    QCOMPARE(fifty.size(), 50);
    QTest::newRow("50 characters") << fifty << true;
    QTest::newRow("51 characters") << fifty + QStringLiteral("起") << false;
}

void TestUtils::isTocItem()
{
    QFETCH(QString, line);
    QFETCH(bool, heading);
    QCOMPARE(is_toc_item(line), heading);
}

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestUtils)
#include "tst_utils.moc"
