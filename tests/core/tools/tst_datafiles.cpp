// SPDX-License-Identifier: GPL-3.0-or-later
// The files shipped under data/: the sample novel must show what it is shipped for (the same
// book in both encodings, chapters the reader finds), and the guide must open without a network.

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTextCodec>

#include "core/encoding/bookencoding.h"
#include "core/chapters/headingrules.h"

namespace
{

const QString SampleUtf8 = QStringLiteral(QB_SOURCE_DIR "/data/sample/qingshan.txt");
const QString SampleGbk = QStringLiteral(QB_SOURCE_DIR "/data/sample/qingshan-gbk.txt");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Decodes strictly: a single byte sequence the codec rejects fails the comparison.
QString decode(const QByteArray &bytes, const char *codecName, int *invalid)
{
    QTextCodec::ConverterState state;
    const QString text =
        QTextCodec::codecForName(codecName)->toUnicode(bytes.constData(), bytes.size(), &state);
    *invalid = state.invalidChars + state.remainingChars;
    return text;
}

} // namespace

class TestDataFiles : public QObject
{
    Q_OBJECT

private slots:
    void sampleIsOneBookInTwoEncodings();
    void sampleHeadingsAreFound();
    void guideIsSelfContained();
};

void TestDataFiles::sampleIsOneBookInTwoEncodings()
{
    const QByteArray utf8Bytes = readAll(SampleUtf8);
    const QByteArray gbkBytes = readAll(SampleGbk);
    QVERIFY(!utf8Bytes.isEmpty());
    QVERIFY(!gbkBytes.isEmpty());
    QVERIFY2(!utf8Bytes.startsWith("\xEF\xBB\xBF"), "the UTF-8 sample carries a byte-order mark");
    QVERIFY2(!utf8Bytes.contains('\r'), "the sample has Windows line ends");

    int invalid = 0;
    const QString fromUtf8 = decode(utf8Bytes, "UTF-8", &invalid);
    QCOMPARE(invalid, 0);
    const QString fromGbk = decode(gbkBytes, "GBK", &invalid);
    QCOMPARE(invalid, 0);
    QCOMPARE(fromGbk, fromUtf8);

    // The reader itself must tell the two apart, or the GBK copy demonstrates nothing.
    const QTextCodec *utf8Codec = GetCorrectTextCodec(SampleUtf8, 100);
    const QTextCodec *gbkCodec = GetCorrectTextCodec(SampleGbk, 100);
    QVERIFY(utf8Codec && gbkCodec);
    QCOMPARE(encodingName(utf8Codec), QStringLiteral("UTF-8"));
    QCOMPARE(encodingName(gbkCodec), QStringLiteral("GBK"));
}

void TestDataFiles::sampleHeadingsAreFound()
{
    int invalid = 0;
    const QString text = decode(readAll(SampleUtf8), "UTF-8", &invalid);
    QCOMPARE(invalid, 0);

    QStringList found;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (is_toc_item(line.trimmed()))
            found << line.trimmed();
    }
    // Exactly the chapter headings, in order: a paragraph that opens with 第一棵 must not split
    // a chapter, and every heading style the sample shows off (章 and 回; Chinese, full-width
    // and ASCII numerals) must be found.
    const QStringList expected = {
        QStringLiteral("第一章 山雨"),     QStringLiteral("第二章 渡口"),
        QStringLiteral("第三回 灯下谈茶"), QStringLiteral("第４章 石桥"),
        QStringLiteral("第五章 集市"),     QStringLiteral("第6章 归雁"),
        QStringLiteral("第七章 青山依旧"),
    };
    QCOMPARE(found, expected);

    // Body paragraphs keep the two ideographic spaces downloaded novels indent with.
    int indented = 0;
    for (const QString &line : lines) {
        if (line.startsWith(QStringLiteral("\u3000\u3000")))
            ++indented;
    }
    QVERIFY2(indented > 50, qPrintable(QString::number(indented)));
}

void TestDataFiles::guideIsSelfContained()
{
    const QByteArray source = readAll(QStringLiteral(QB_SOURCE_DIR "/data/guide/index.html"));
    QVERIFY(!source.isEmpty());
    // The build-tree copy is what a program run from the build directory opens.
    QCOMPARE(readAll(QStringLiteral(QB_BINARY_DIR "/guide/index.html")), source);

    const QString html = QString::fromUtf8(source);
    // Nothing is fetched or linked from outside (an address written as text, such as a sync
    // server's, is no link).
    for (const char *outside :
         {"<script", "src=", "href=\"http:", "href=\"https:", "href=http", "@import", "url("})
        QVERIFY2(!html.contains(QLatin1String(outside), Qt::CaseInsensitive), outside);
    // Every language and script is there, each at the place its translation's address names,
    // and the switch between them leads somewhere.
    for (const char *anchor : {"id=\"en\"", "id=\"zh\"", "id=\"zh-tw\"", "href=\"#en\"",
                               "href=\"#zh\"", "href=\"#zh-tw\""})
        QVERIFY2(html.contains(QLatin1String(anchor)), anchor);
}

QTEST_APPLESS_MAIN(TestDataFiles)

#include "tst_datafiles.moc"
