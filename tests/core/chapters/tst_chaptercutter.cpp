// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "core/chapters/chaptercutter.h"

// Chapters too long for one page, cut at line ends.
class TestChapterCutter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cutsAtLineEnds_data();
    void cutsAtLineEnds();
    void bookWithoutHeadings();
    void shortChaptersStay();
    void lineLongerThanTheLimit();
    void noLimit();
    void countsCharacters_data();
    void countsCharacters();

private:
    QString write(const QString &name, const QByteArray &bytes);
    // Shared by the tests, so each test needs a file name of its own; the rows of one test
    // overwrite the same file.
    QTemporaryDir m_dir;
};

namespace
{

QByteArray encode(const QString &text, const QByteArray &codecName)
{
    // A UTF-16 codec puts a byte order mark first unless the state says IgnoreHeader. The tests
    // add up the sizes of separately encoded pieces to get offsets, and a mark would make each
    // size 2 bytes too large.
    if (codecName.startsWith("UTF-16")) {
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        return QTextCodec::codecForName(codecName)->fromUnicode(text.constData(), text.size(),
                                                                &state);
    }
    return QTextCodec::codecForName(codecName)->fromUnicode(text);
}

} // namespace

void TestChapterCutter::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString TestChapterCutter::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // A short write counts as a failure too. The null path then makes the caller's open() fail, so
    // the test stops there instead of reading a partial file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TestChapterCutter::cutsAtLineEnds_data()
{
    QTest::addColumn<QByteArray>("codecName");
    QTest::newRow("UTF-8") << QByteArray("UTF-8");
    QTest::newRow("GBK") << QByteArray("GBK");
    QTest::newRow("Big5") << QByteArray("Big5-HKSCS");
    // The line end is 0A 00 here and 00 0A in the next row, so a cut inside the two-byte unit
    // shows up in the positions.
    QTest::newRow("UTF-16LE") << QByteArray("UTF-16LE");
    QTest::newRow("UTF-16BE") << QByteArray("UTF-16BE");
}

// A chapter of 25 lines of 10 characters (11 with the line end), cut at 60 characters: parts
// of five lines (55 characters), titled after the chapter.
void TestChapterCutter::cutsAtLineEnds()
{
    QFETCH(QByteArray, codecName);
    QTextCodec *codec = QTextCodec::codecForName(codecName);
    const QString preface = QStringLiteral("书名\n");
    const QString heading = QStringLiteral("第一章 长\n");
    // Three bytes per character in UTF-8, two in the other codecs: a line is 31, 21 or 22 bytes
    // but 11 characters in each, so a limit counted in bytes would cut elsewhere.
    const QString line = QString(10, QChar(0x6C34)) + QLatin1Char('\n');
    QString text = preface + heading;
    for (int i = 0; i < 24; ++i)
        text += line;
    // Eight characters, under the limit, so this chapter must keep its title without a number.
    const QString second = QStringLiteral("第二章 短\n短\n");
    text += second;
    const QByteArray bytes = encode(text, codecName);
    QFile file(write(QStringLiteral("cut.txt"), bytes));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint64 chapter = encode(preface, codecName).size();
    const qint64 lineBytes = encode(line, codecName).size();
    const qint64 headingBytes = encode(heading, codecName).size();
    const qint64 secondAt = chapter + headingBytes + 24 * lineBytes;
    ChapterPages pages;
    pages.append(QStringLiteral("First Page"), 0);
    pages.append(QStringLiteral("第一章 长"), chapter);
    pages.append(QStringLiteral("第二章 短"), secondAt);
    const ChapterPages cut = ChapterCutter::cut(pages, file, codec, QStringLiteral("书名"), 60);
    // The heading line (6 characters) and 4 lines make 50; the fifth would pass 60.
    const qint64 first = chapter + headingBytes + 4 * lineBytes;
    QCOMPARE(cut.titles,
             (QList<QString>{QStringLiteral("First Page"), QStringLiteral("第一章 长"),
                             QStringLiteral("第一章 长 (2)"), QStringLiteral("第一章 长 (3)"),
                             QStringLiteral("第一章 长 (4)"), QStringLiteral("第一章 长 (5)"),
                             QStringLiteral("第二章 短")}));
    // After the first part 20 lines are left: four parts of five, since a sixth line would make
    // 66. In UTF-8 the cuts are at 145, 300, 455 and 610.
    QCOMPARE(cut.positions,
             (QList<qint64>{0, chapter, first, first + 5 * lineBytes, first + 10 * lineBytes,
                            first + 15 * lineBytes, secondAt}));
}

void TestChapterCutter::bookWithoutHeadings()
{
    QByteArray bytes;
    // Ten lines fill the limit of 1000 exactly: a part may reach the limit, and no empty eleventh
    // page follows the last one.
    for (int i = 0; i < 100; ++i)
        bytes += QByteArray(99, 'x') + '\n';
    QFile file(write(QStringLiteral("plain.txt"), bytes));
    QVERIFY(file.open(QIODevice::ReadOnly));
    ChapterPages pages;
    pages.append(QStringLiteral("First Page"), 0);
    const ChapterPages cut = ChapterCutter::cut(pages, file, QTextCodec::codecForName("UTF-8"),
                                                QStringLiteral("随笔"), 1000);
    QCOMPARE(cut.size(), 10);
    QCOMPARE(cut.titles.at(0), QStringLiteral("First Page"));
    // The first part keeps the page's own title; later ones take the book title passed to cut(),
    // numbered from 2.
    QCOMPARE(cut.titles.at(1), QStringLiteral("随笔 (2)"));
    QCOMPARE(cut.titles.at(9), QStringLiteral("随笔 (10)"));
    for (int i = 0; i < cut.size(); ++i)
        QCOMPARE(cut.positions.at(i), qint64(i) * 1000);
}

void TestChapterCutter::shortChaptersStay()
{
    const QByteArray bytes = "a\n第一章\nbbb\n第二章\nccc\n";
    QFile file(write(QStringLiteral("short.txt"), bytes));
    QVERIFY(file.open(QIODevice::ReadOnly));
    ChapterPages pages;
    pages.append(QStringLiteral("First Page"), 0);
    pages.append(QStringLiteral("第一章"), 2);
    pages.append(QStringLiteral("第二章"), 16);
    // Each chapter is 14 bytes, 8 characters, so a limit of 14 leaves both whole.
    const ChapterPages cut =
        ChapterCutter::cut(pages, file, QTextCodec::codecForName("UTF-8"), QString(), 14);
    QCOMPARE(cut.titles, pages.titles);
    QCOMPARE(cut.positions, pages.positions);
}

// A single line longer than the limit is a part of its own: a page never ends inside a line.
void TestChapterCutter::lineLongerThanTheLimit()
{
    const QByteArray bytes = "ab\n" + QByteArray(50, 'x') + "\ncd\nef\n";
    QFile file(write(QStringLiteral("longline.txt"), bytes));
    QVERIFY(file.open(QIODevice::ReadOnly));
    ChapterPages pages;
    pages.append(QStringLiteral("First Page"), 0);
    const ChapterPages cut = ChapterCutter::cut(pages, file, QTextCodec::codecForName("UTF-8"),
                                                QStringLiteral("书"), 10);
    // The first line ends at 3 and is not joined with the long one, which ends at 54. The last two
    // lines, 6 characters together, share a part.
    QCOMPARE(cut.positions, (QList<qint64>{0, 3, 54}));
    QCOMPARE(cut.titles, (QList<QString>{QStringLiteral("First Page"), QStringLiteral("书 (2)"),
                                         QStringLiteral("书 (3)")}));
}

void TestChapterCutter::noLimit()
{
    const QByteArray bytes = QByteArray(5000, 'x') + '\n' + QByteArray(5000, 'y');
    QFile file(write(QStringLiteral("nolimit.txt"), bytes));
    QVERIFY(file.open(QIODevice::ReadOnly));
    ChapterPages pages;
    pages.append(QStringLiteral("First Page"), 0);
    QCOMPARE(
        ChapterCutter::cut(pages, file, QTextCodec::codecForName("UTF-8"), QString(), 0).size(), 1);
    // The one possible cut is after the line end, at 5001. The same open file is read again, so
    // the result must not depend on where the first call left its position.
    QCOMPARE(
        ChapterCutter::cut(pages, file, QTextCodec::codecForName("UTF-8"), QString(), 6000).size(),
        2);
}

void TestChapterCutter::countsCharacters_data()
{
    QTest::addColumn<QByteArray>("codecName");
    QTest::newRow("UTF-8") << QByteArray("UTF-8");
    QTest::newRow("GBK") << QByteArray("GBK");
    QTest::newRow("GB18030") << QByteArray("GB18030");
    QTest::newRow("Big5") << QByteArray("Big5-HKSCS");
    QTest::newRow("UTF-16LE") << QByteArray("UTF-16LE");
}

// The count without decoding is the decoded text's length, across block edges and with
// characters of every width (GB18030's four-byte ones, UTF-8's beyond the basic plane).
void TestChapterCutter::countsCharacters()
{
    QFETCH(QByteArray, codecName);
    QTextCodec *codec = QTextCodec::codecForName(codecName);
    QString text;
    for (int i = 0; i < 60000; ++i) {
        text += QStringLiteral("a水\u3000");
        if (i % 7 == 0)
            text += QLatin1Char('\n');
        // Codecs without this character skip it, as a replacement would not decode back to the
        // same text. It is a surrogate pair in a QString, so it adds 2 to the expected count.
        if (i % 11 == 0 && codec->canEncode(QStringLiteral("\U00020000")))
            text += QStringLiteral("\U00020000");
    }
    const QByteArray bytes = encode(text, codecName);
    // Only if the encoding lost nothing is the length of the text the right count for these bytes.
    QCOMPARE(codec->toUnicode(bytes), text);
    QFile file(write(QStringLiteral("count.txt"), bytes));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // With the surrogate pairs that is 180000 + 8572 line ends + 2 * 5455 = 199482.
    QCOMPARE(ChapterCutter::countCharacters(file, codec, 0, bytes.size()), qint64(text.size()));
}

QTEST_GUILESS_MAIN(TestChapterCutter)
#include "tst_chaptercutter.moc"
