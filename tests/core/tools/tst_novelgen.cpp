// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "novelgen.h"
#include "core/chapters/headingrules.h"

// The benchmarks and the paging tests trust the generator's page table, so this checks it
// against a plain scan of the bytes it wrote: line by line, decoded, trimmed, book name cut.
class TestNovelGen : public QObject
{
    Q_OBJECT

private:
    // Two pairs of parallel lists: titles and positions have one entry per heading found, lines
    // and heading one per line of the book, so an index is only good within its own pair.
    struct Scan {
        QList<QString> titles;
        QList<qint64> positions;
        QStringList lines;   // decoded, line ends removed
        QList<bool> heading; // per line
    };

    // The reference reading of a book. Cutting at '\n' before decoding is sound in both encodings
    // the tests use, because neither UTF-8 nor GBK has the byte 0A inside a longer character.
    static Scan scan(const QByteArray &bytes, QTextCodec *codec, const QString &bookName)
    {
        Scan result;
        qint64 start = 0;
        // A '\n' that ends the book leaves start equal to the size, so no empty line is counted
        // after it, and an empty book gives no lines at all.
        while (start < bytes.size()) {
            qint64 end = bytes.indexOf('\n', int(start));
            // A last line without '\n' runs to the end of the bytes; start then becomes size + 1
            // and the loop ends.
            if (end < 0)
                end = bytes.size();
            QByteArray raw = bytes.mid(int(start), int(end - start));
            // Just the one '\r' of a CRLF goes; another in front of it would stay in the line.
            if (raw.endsWith('\r'))
                raw.chop(1);
            const QString line = codec->toUnicode(raw);
            result.lines.append(line);
            QString trimmed = line.trimmed();
            // The comparison is case-sensitive and cuts the name once. With the book name "Foo", "
            // Foo 第1章" is trimmed, loses "Foo" and is trimmed again to "第1章", while "FOO 第一章"
            // stays whole and is judged as it stands.
            if (!bookName.isEmpty() && trimmed.startsWith(bookName))
                trimmed = trimmed.mid(bookName.size()).trimmed();
            result.heading.append(is_toc_item(trimmed));
            if (result.heading.last()) {
                result.titles.append(trimmed);
                // The offset of the line's first byte, not of the heading's: leading white space
                // and the book name belong to the page they introduce.
                result.positions.append(start);
            }
            start = end + 1;
        }
        return result;
    }

private slots:
    // The same spec must give the same bytes and the same page table twice, or a failure seen with
    // one seed could not be repeated.
    void deterministic()
    {
        NovelSpec spec;
        spec.seed = 7;
        spec.bookName = QStringLiteral("Foo");
        NovelInfo first, second;
        const QByteArray a = generateNovel(spec, &first);
        const QByteArray b = generateNovel(spec, &second);
        QCOMPARE(a, b);
        QCOMPARE(first.positions, second.positions);
        QCOMPARE(first.titles, second.titles);

        // Without this, a generator that ignored the seed would pass the comparisons above.
        spec.seed = 8;
        QVERIFY(generateNovel(spec) != a);
    }

    // The book written to disk and the book built in memory must be the same for one spec. GBK
    // with CRLF is used, so both the encoding and the line-end step take part.
    void streamedEqualsInMemory()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        NovelSpec spec;
        spec.seed = 3;
        spec.gbk = true;
        spec.crlf = true;
        spec.targetBytes = 300 * 1024;
        NovelInfo memoryInfo, fileInfo;
        const QByteArray bytes = generateNovel(spec, &memoryInfo);
        const QString path = dir.filePath(QStringLiteral("book.txt"));
        QVERIFY(writeNovel(path, spec, &fileInfo));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        QCOMPARE(fileInfo.positions, memoryInfo.positions);
        QCOMPARE(fileInfo.bytes, qint64(bytes.size()));

        // A directory where the file should go: the write fails and says so.
        QVERIFY(!writeNovel(dir.path(), spec));
    }

    // All three books share a seed and the default target size, so any difference between them
    // comes from the encoding or the line ends.
    void sameTextInEveryEncoding()
    {
        NovelSpec spec;
        spec.seed = 11;
        const QByteArray utf8 = generateNovel(spec);
        spec.gbk = true;
        const QByteArray gbk = generateNovel(spec);
        spec.crlf = true;
        const QByteArray gbkCrlf = generateNovel(spec);

        QVERIFY(!utf8.startsWith("\xEF\xBB\xBF"));
        const QString text = QString::fromUtf8(utf8);
        // fromUtf8() puts U+FFFD in place of bytes it can't decode, so its absence shows that the
        // generator wrote whole, valid characters.
        QVERIFY(!text.contains(QChar::ReplacementCharacter));
        QTextCodec *codec = QTextCodec::codecForName("GBK");
        QVERIFY(codec->canEncode(text));
        QVERIFY(gbk != utf8);
        // The same story; two bytes a character instead of three make the GBK book longer.
        const QString gbkText = codec->toUnicode(gbk);
        QVERIFY(gbkText.size() > text.size());
        // The shorter UTF-8 text must be an exact beginning of the GBK text: the encoding may
        // decide where the book stops, but not what it says.
        QCOMPARE(gbkText.left(text.size()), text);
        QVERIFY(!gbk.contains('\r'));
        // Equal counts mean that no '\n' stands without its '\r'.
        QCOMPARE(gbkCrlf.count("\r\n"), gbkCrlf.count('\n'));
        // replace() changes the array it is called on, hence the copy. Equality also shows that
        // the added '\r' bytes did not make the CRLF book stop at another chapter.
        QCOMPARE(QByteArray(gbkCrlf).replace("\r\n", "\n"), gbk);
    }

    // The rows cover each pairing of encoding and line end, with book names that are empty, Latin
    // and Chinese.
    void pageTableMatchesTheBytes_data()
    {
        QTest::addColumn<bool>("gbk");
        QTest::addColumn<bool>("crlf");
        QTest::addColumn<QString>("bookName");
        QTest::newRow("utf-8 lf") << false << false << QString();
        QTest::newRow("utf-8 crlf, latin book name") << false << true << QStringLiteral("Foo");
        QTest::newRow("gbk lf, chinese book name") << true << false << QStringLiteral("风云");
        QTest::newRow("gbk crlf") << true << true << QStringLiteral("Bar");
    }

    void pageTableMatchesTheBytes()
    {
        QFETCH(bool, gbk);
        QFETCH(bool, crlf);
        QFETCH(QString, bookName);
        NovelSpec spec;
        spec.seed = 5;
        spec.gbk = gbk;
        spec.crlf = crlf;
        spec.bookName = bookName;
        spec.targetBytes = 2 * 1024 * 1024;
        NovelInfo info;
        const QByteArray bytes = generateNovel(spec, &info);
        const Scan found = scan(bytes, QTextCodec::codecForName(gbk ? "GBK" : "UTF-8"), bookName);

        // Keeps the comparisons below from passing on a nearly empty table. 2 MiB in chapters of
        // at most 15 KiB makes more than 130 of them.
        QVERIFY(info.titles.size() > 100);
        QCOMPARE(found.titles, info.titles);
        QCOMPARE(found.positions, info.positions);
        QVERIFY(info.nearMisses > 100);
        QCOMPARE(info.bytes, qint64(bytes.size()));
        QCOMPARE(info.lines, qint64(found.lines.size()));

        // Stops at the first chapter end past the target.
        QVERIFY(bytes.size() >= spec.targetBytes);
        // The book may pass the target by less than one chapter of the greatest size, since it
        // ends with the chapter that crosses it.
        QVERIFY(bytes.size() < spec.targetBytes + 15 * 1024);

        // Chapters of 3 to 15 KB, in the file's own bytes.
        for (int i = 1; i < info.positions.size(); ++i) {
            // The distance between two headings is the size of the chapter that starts at the
            // first; the last chapter has no successor and is not measured.
            const qint64 size = info.positions.at(i) - info.positions.at(i - 1);
            QVERIFY2(size >= 3 * 1024 && size <= 15 * 1024, qPrintable(QString::number(size)));
        }

        // Body lines: two U+3000, then 20 to 300 characters; about one in ten uses 第 as
        // running text does.
        const QString indent = QStringLiteral("\u3000\u3000");
        const QChar di(0x7B2C);
        int bodyLines = 0;
        int withDi = 0;
        for (int i = 0; i < found.lines.size(); ++i) {
            const QString &line = found.lines.at(i);
            // Leaves out headings, lines without the indent and lines whose text starts with white
            // space or 第, which may be near misses. The size test has to come before at(2), which
            // needs a third character.
            if (found.heading.at(i) || !line.startsWith(indent) || line.size() < 3 ||
                line.at(2).isSpace() || line.at(2) == di)
                continue;
            ++bodyLines;
            withDi += line.contains(di);
            QVERIFY2(line.size() - 2 >= 20 && line.size() - 2 <= 300, qPrintable(line));
        }
        QVERIFY(bodyLines > 1000);
        // Wide bounds around one in ten: of 1000 body lines, 51 to 199 may hold 第.
        QVERIFY2(withDi > bodyLines / 20 && withDi < bodyLines / 5,
                 qPrintable(QString::number(withDi)));
    }

    // Every heading form the chapter test accepts, and the near misses it must reject,
    // turn up in a book of ordinary size.
    void coversTheHeadingForms()
    {
        NovelSpec spec;
        spec.seed = 21;
        spec.bookName = QStringLiteral("Foo");
        spec.targetBytes = 4 * 1024 * 1024;
        NovelInfo info;
        const QByteArray bytes = generateNovel(spec, &info);
        const Scan found = scan(bytes, QTextCodec::codecForName("UTF-8"), spec.bookName);

        // Searches the generator's own titles. They are trimmed and have the book name cut, so ^
        // stands right at the heading.
        const auto anyTitle = [&](const QString &pattern) {
            const QRegularExpression re(pattern);
            return std::any_of(info.titles.cbegin(), info.titles.cend(),
                               [&](const QString &t) { return re.match(t).hasMatch(); });
        };
        QVERIFY(anyTitle(QStringLiteral("^第[一二三四五六七八九十百千万零]+章 ")));
        QVERIFY(anyTitle(QStringLiteral("^第[0-9]+回$")));
        QVERIFY(anyTitle(QStringLiteral("^第[０-９]+章")));
        QVERIFY(anyTitle(QStringLiteral("^第 [0-9]+ 卷")));
        QVERIFY(anyTitle(QStringLiteral("^第[一二三四五六七八九十百千万零]+部分$")));
        QVERIFY(anyTitle(QStringLiteral("^第[一二三四五六七八九]百零[一二三四五六七八九]回")));
        QVERIFY(anyTitle(QStringLiteral("^第章 ")));
        QVERIFY(anyTitle(QStringLiteral("^第[0-9]{10}章")));
        QVERIFY(anyTitle(QStringLiteral("^第\t[0-9]+\t集$")));
        QVERIFY(anyTitle(QStringLiteral("^第[壹贰叁肆伍陆柒捌玖拾佰仟零万]+篇")));
        QVERIFY(std::any_of(info.titles.cbegin(), info.titles.cend(),
                            [](const QString &t) { return t.size() == 50; }));

        // Searches the decoded lines instead, where white space, the book name and rejected lines
        // are still present.
        const auto countLines = [&](const QString &pattern) {
            const QRegularExpression re(pattern);
            return std::count_if(found.lines.cbegin(), found.lines.cend(),
                                 [&](const QString &l) { return re.match(l).hasMatch(); });
        };
        QVERIFY(countLines(QStringLiteral("^\\s*Foo ?第")) > 0); // book name before the heading
        QVERIFY(countLines(QStringLiteral("^[ \t\u3000]+第.*[^ \t\u3000]$")) > 0); // leading space
        QVERIFY(countLines(QStringLiteral("^[^ \t\u3000].*第.*[ \t\u3000]$")) >
                0); // trailing space
        QVERIFY(countLines(QStringLiteral("^\\s*FOO 第一章")) > 0);
        // The near misses hold no characters special to a regular expression, so they can be
        // joined to the pattern unescaped. They are matched as beginnings of a line; what follows
        // them is free.
        for (const QString &nearMiss :
             {QStringLiteral("第三者"), QStringLiteral("第一次"), QStringLiteral("第两章"),
              QStringLiteral("第一〇章"), QStringLiteral("第12345678901章"),
              QStringLiteral("第 一 二 三 四 五 章"), QStringLiteral("第萬章")})
            QVERIFY2(countLines(QStringLiteral("^\\s*") + nearMiss) > 0, qPrintable(nearMiss));
        QVERIFY(countLines(QStringLiteral("^\\s*第十$")) > 0);
        // Three characters and 48 more make 51, one above the longest title looked for above.
        QVERIFY(countLines(QStringLiteral("^\\s*第一章.{48}$")) > 0);            // 51 characters
        QVERIFY(countLines(QStringLiteral("^\u3000\u3000[^第\\s]+第.+章")) > 0); // 第 in the middle
        QVERIFY(countLines(QStringLiteral("^$")) > 0);
        QVERIFY(countLines(QStringLiteral("^(＊+|—+|-+|☆+|=+)$")) > 0);
    }

    // With headings off the book must still hold near misses, and the plain scan must reject every
    // one of them; otherwise "one page" would prove little.
    void withoutHeadingsOnePage()
    {
        NovelSpec spec;
        spec.headings = false;
        spec.targetBytes = 512 * 1024;
        NovelInfo info;
        const QByteArray bytes = generateNovel(spec, &info);
        QVERIFY(bytes.size() >= spec.targetBytes);
        QVERIFY(info.titles.isEmpty());
        QVERIFY(info.nearMisses > 0);
        QVERIFY(scan(bytes, QTextCodec::codecForName("UTF-8"), QString()).titles.isEmpty());
    }

    // The target is smaller than a single long line, so the long lines must come whatever size is
    // asked for.
    void longLinesAreFewAndBounded()
    {
        NovelSpec spec;
        spec.seed = 2;
        spec.longLines = true;
        spec.targetBytes = 256 * 1024;
        NovelInfo info;
        const QByteArray bytes = generateNovel(spec, &info);
        const Scan found = scan(bytes, QTextCodec::codecForName("UTF-8"), QString());
        QCOMPARE(found.titles, info.titles);
        int longLines = 0;
        for (const QString &line : found.lines) {
            // Measured as UTF-8 bytes because QString counts UTF-16 units: a Chinese line of 1 MiB
            // has only about 350,000 of them.
            const int size = line.toUtf8().size();
            if (size > 1024 * 1024) {
                ++longLines;
                QVERIFY(size < 2 * 1024 * 1024);
            }
        }
        QCOMPARE(longLines, info.longLines);
        QVERIFY(longLines >= 2 && longLines <= 3);
    }
};

QTEST_APPLESS_MAIN(TestNovelGen)
#include "tst_novelgen.moc"
