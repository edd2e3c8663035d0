// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>
#include <QtTest>

#include "core/encoding/bookencoding.h"
#include "core/encoding/gbkbookcodec.h"
#include "core/script/chineseconverter.h"
#include "core/search/booksearcher.h"
#include "novelgen.h"

#include <algorithm>

namespace
{

QString str(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// A codec by the name a book gives; the GBK books' codec is known to Qt once made.
QTextCodec *codecNamed(const QByteArray &name)
{
    QTextCodec *gbk = GbkBookCodec::instance();
    return name == gbk->name() ? gbk : QTextCodec::codecForName(name);
}

// A book written page by page: each page's text as given, its title its first line.
struct Book {
    QString path;
    SearchSource source;
};

// What a search must find, worked out the slow way: every page decoded on its own, Latin letters
// folded to lower case on both sides, the forms' places taken from left to right without overlap.
struct Expected {
    int page;
    int charOffset;
    QString matched;
    bool operator==(const Expected &o) const
    {
        return page == o.page && charOffset == o.charOffset && matched == o.matched;
    }
};

// Read as "page:offset:match" when a comparison fails.
QStringList readable(const QVector<Expected> &places)
{
    QStringList lines;
    for (const Expected &place : places)
        lines.append(
            QStringLiteral("%1:%2:%3").arg(place.page).arg(place.charOffset).arg(place.matched));
    return lines;
}

QString foldLatin(QString text)
{
    for (QChar &c : text) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    }
    return text;
}

QVector<Expected> reference(const SearchSource &source, const QStringList &forms)
{
    QFile file(source.path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QTextCodec *codec = codecNamed(source.codecName);
    QVector<Expected> found;
    for (int page = 0; page < source.pagePositions.size(); ++page) {
        const qint64 start = source.pagePositions.at(page);
        const qint64 end = page + 1 < source.pagePositions.size()
                               ? source.pagePositions.at(page + 1)
                               : qint64(bytes.size());
        const QString text = codec->toUnicode(bytes.mid(int(start), int(end - start)));
        const QString folded = foldLatin(text);
        QVector<QPair<int, int>> places;
        for (const QString &form : forms) {
            const QString f = foldLatin(form);
            for (int i = folded.indexOf(f); i >= 0; i = folded.indexOf(f, i + 1))
                places.append({i, int(f.size())});
        }
        std::sort(places.begin(), places.end());
        int taken = 0;
        for (const auto &place : places) {
            if (place.first < taken)
                continue;
            found.append({page, place.first, text.mid(place.first, place.second)});
            taken = place.first + place.second;
        }
    }
    return found;
}

struct Run {
    BookSearcher::Outcome outcome;
    QVector<SearchHit> hits;
};

Run search(const SearchSource &source, const QStringList &forms)
{
    BookSearcher searcher(source, forms);
    Run run;
    run.outcome = searcher.run([&run](const QVector<SearchHit> &hits) { run.hits += hits; });
    return run;
}

// The places found, with their offsets in the page text worked out as the window does.
QVector<Expected> places(const SearchSource &source, const QVector<SearchHit> &hits)
{
    QVector<Expected> found;
    for (const SearchHit &hit : hits) {
        const int offset = hit.charOffset >= 0
                               ? hit.charOffset
                               : BookSearcher::pageCharOffset(source, hit.page, hit.offset);
        found.append({hit.page, offset, hit.matched});
    }
    return found;
}

} // namespace

class TestBookSearcher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void knownPlaces_data();
    void knownPlaces();
    void agreesWithReference_data();
    void agreesWithReference();
    void doubleByteMatchesBeginOnCharacters();
    void gb18030TextInAGbkBook();
    void contextAroundMatch();
    void stopInTheMiddle();
    void stoppedBeforeStart();
    void capAtMaxHits();
    void notPresent();
    void otherScriptFound();
    void missingFileFails();
    void workerThread();

private:
    Book writeBook(const QString &name, const QList<QString> &pages, const char *codecName);

    std::unique_ptr<QTemporaryDir> m_dir;
    qint64 m_blockSize = 0;
};

void TestBookSearcher::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_blockSize = BookSearcher::blockSize;
}

void TestBookSearcher::cleanup()
{
    BookSearcher::blockSize = m_blockSize;
    m_dir.reset();
}

Book TestBookSearcher::writeBook(const QString &name, const QList<QString> &pages,
                                 const char *codecName)
{
    Book book;
    book.path = m_dir->filePath(name);
    QTextCodec *codec = codecNamed(codecName);
    QByteArray bytes;
    for (const QString &page : pages) {
        book.source.pagePositions.append(bytes.size());
        book.source.pageTitles.append(page.section(QLatin1Char('\n'), 0, 0).trimmed());
        bytes += codec->fromUnicode(page);
    }
    QFile file(book.path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    book.source.bookName = name;
    book.source.path = book.path;
    book.source.codecName = codec->name();
    return book;
}

// A book with the word in the first page, at the end of one page and in the heading that opens
// the next, in a title alone, and on the last line of the last page; searched with blocks so
// small that matches fall across their edges.
void TestBookSearcher::knownPlaces_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<qint64>("block");
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << qint64(512 * 1024);
    QTest::newRow("UTF-8, small blocks") << QByteArray("UTF-8") << qint64(7);
    QTest::newRow("GBK") << QByteArray("GBK") << qint64(512 * 1024);
    QTest::newRow("GBK, small blocks") << QByteArray("GBK") << qint64(5);
    QTest::newRow("GBK read as GB18030") << QByteArray("GB18030-GBK") << qint64(512 * 1024);
    QTest::newRow("GBK read as GB18030, small blocks") << QByteArray("GB18030-GBK") << qint64(5);
    QTest::newRow("UTF-16LE (decoded)") << QByteArray("UTF-16LE") << qint64(512 * 1024);
}

void TestBookSearcher::knownPlaces()
{
    QFETCH(QByteArray, codec);
    QFETCH(qint64, block);
    BookSearcher::blockSize = block;
    const QList<QString> pages = {
        str(u"序言\n河边有人说：呼兰河的冬天很冷。\n"),
        str(u"第一章 风雪\n大雪下了三天。\n最后一句是呼兰河\n"),
        str(u"第二章 呼兰河\n今天无事。\n"),
        str(u"第三章 春天\n春天来了。\r\n城里人都说 Hulan 河好。\r\n"),
        str(u"第四章 结尾\n这一章很短。\n全书最后说的是呼兰河"),
    };
    const Book book = writeBook(QStringLiteral("novel.txt"), pages, codec.constData());

    const Run run = search(book.source, {str(u"呼兰河")});
    QCOMPARE(run.outcome, BookSearcher::Finished);
    const QVector<Expected> expected = {
        {0, 9, str(u"呼兰河")},
        {1, 20, str(u"呼兰河")},
        {2, 4, str(u"呼兰河")},
        {4, 21, str(u"呼兰河")},
    };
    QCOMPARE(readable(places(book.source, run.hits)), readable(expected));
    QCOMPARE(run.hits.at(2).title, str(u"第二章 呼兰河"));
    for (const SearchHit &hit : run.hits)
        QCOMPARE(pages.at(hit.page).mid(places(book.source, {hit}).first().charOffset, 3),
                 str(u"呼兰河"));

    // Latin letters in either case; only whole characters.
    const Run latin = search(book.source, {QStringLiteral("hULAN")});
    QCOMPARE(readable(places(book.source, latin.hits)),
             readable((QVector<Expected>{{3, 20, QStringLiteral("Hulan")}})));
}

// Generated novels against the slow reference: every place, in order, on its page.
void TestBookSearcher::agreesWithReference_data()
{
    QTest::addColumn<bool>("gbk");
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<qint64>("block");
    QTest::addColumn<QStringList>("forms");
    QTest::addColumn<QByteArray>("codec"); // for a GBK book: GBK, or as the reader reads it
    const QStringList word{str(u"第二天")};
    const QStringList two{str(u"第一次"), str(u"次第")};
    const QStringList single{str(u"的")};
    const QByteArray utf8("UTF-8");
    const QByteArray gbk("GBK");
    const QByteArray gb18030("GB18030-GBK");
    QTest::newRow("UTF-8") << false << false << qint64(512 * 1024) << word << utf8;
    QTest::newRow("UTF-8 CRLF, blocks of 1000") << false << true << qint64(1000) << word << utf8;
    QTest::newRow("UTF-8, two forms") << false << false << qint64(4096) << two << utf8;
    QTest::newRow("UTF-8, one character") << false << false << qint64(512 * 1024) << single << utf8;
    QTest::newRow("GBK") << true << false << qint64(512 * 1024) << word << gbk;
    QTest::newRow("GBK CRLF, blocks of 999") << true << true << qint64(999) << two << gbk;
    QTest::newRow("GBK, one character") << true << false << qint64(3001) << single << gbk;
    QTest::newRow("GBK read as GB18030") << true << false << qint64(512 * 1024) << word << gb18030;
    QTest::newRow("GBK read as GB18030 CRLF, blocks of 999")
        << true << true << qint64(999) << two << gb18030;
}

void TestBookSearcher::agreesWithReference()
{
    QFETCH(bool, gbk);
    QFETCH(bool, crlf);
    QFETCH(qint64, block);
    QFETCH(QStringList, forms);
    QFETCH(QByteArray, codec);
    BookSearcher::blockSize = block;
    NovelSpec spec;
    spec.gbk = gbk;
    spec.crlf = crlf;
    spec.targetBytes = 800 * 1024;
    NovelInfo info;
    const QString path = m_dir->filePath(QStringLiteral("generated.txt"));
    QVERIFY(writeNovel(path, spec, &info));
    SearchSource source;
    source.bookName = QStringLiteral("generated");
    source.path = path;
    source.codecName = codec;
    source.pagePositions = QList<qint64>{0} + info.positions;
    source.pageTitles = QList<QString>{QStringLiteral("First Page")} + info.titles;

    const Run run = search(source, forms);
    QCOMPARE(run.outcome, BookSearcher::Finished);
    const QVector<Expected> expected = reference(source, forms);
    QVERIFY(expected.size() > 10);
    QVERIFY(expected.size() < BookSearcher::MaxHits);
    QCOMPARE(readable(places(source, run.hits)), readable(expected));
}

// GBK bytes of two characters can hold a third between them (业冥 is D2 B5 DA A4, and B5 DA is
// 第), and a trail byte can be a Latin letter (癆 is B0 41, "A"): neither is a match.
void TestBookSearcher::doubleByteMatchesBeginOnCharacters()
{
    const Book book =
        writeBook(QStringLiteral("gbk.txt"),
                  {str(u"序言\n业冥，第一，癆病，A字\n"), str(u"第1章\n冥第a\n")}, "GBK");
    QCOMPARE(
        readable(places(book.source, search(book.source, {str(u"第")}).hits)),
        readable((QVector<Expected>{{0, 6, str(u"第")}, {1, 0, str(u"第")}, {1, 5, str(u"第")}})));
    QCOMPARE(
        readable(places(book.source, search(book.source, {QStringLiteral("a")}).hits)),
        readable((QVector<Expected>{{0, 12, QStringLiteral("A")}, {1, 6, QStringLiteral("a")}})));
}

// A book decided GBK holding GB18030 text: four-byte characters (whose second and fourth bytes
// are ASCII digits, which are no match) and the euro sign as Windows' GBK (0x80) and GB18030
// (A2 E3) write it, both found as it, searched with the codec the book is read with.
void TestBookSearcher::gb18030TextInAGbkBook()
{
    QTextCodec *gb18030 = QTextCodec::codecForName("GB18030");
    const QByteArray first = gb18030->fromUnicode(str(u"序言\n价格五")) + "\x80" +
                             gb18030->fromUnicode(str(u"，𠀀字读作2。\n"));
    const QByteArray second = gb18030->fromUnicode(str(u"第一章 😀\n又是五€，𠀀。\n"));
    const QString path = m_dir->filePath(QStringLiteral("gb18030.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(first + second), qint64(first.size() + second.size()));
    file.close();
    QTextCodec *codec = GetCorrectTextCodec(path, 100);
    QVERIFY(codec);
    QCOMPARE(encodingName(codec), QStringLiteral("GBK"));
    SearchSource source;
    source.bookName = QStringLiteral("gb18030");
    source.path = path;
    source.codecName = codec->name(); // as the window hands it over
    source.pagePositions = {0, first.size()};
    source.pageTitles = {str(u"序言"), str(u"第一章 😀")};

    for (const qint64 block : {qint64(512 * 1024), qint64(5)}) {
        BookSearcher::blockSize = block;
        const Run euro = search(source, {str(u"五€")});
        QCOMPARE(readable(places(source, euro.hits)),
                 readable((QVector<Expected>{{0, 5, str(u"五€")}, {1, 9, str(u"五€")}})));
        // The text around a match is what the block holds of its line.
        const bool whole = block > first.size() + second.size();
        if (whole) {
            QCOMPARE(euro.hits.at(0).before, str(u"价格"));
            QCOMPARE(euro.hits.at(0).after, str(u"，𠀀字读作2。"));
        }
        const Run rare = search(source, {str(u"𠀀")});
        QCOMPARE(readable(places(source, rare.hits)),
                 readable((QVector<Expected>{{0, 8, str(u"𠀀")}, {1, 12, str(u"𠀀")}})));
        if (whole)
            QCOMPARE(rare.hits.at(1).before, str(u"又是五€，"));
        const Run emoji = search(source, {str(u"😀")});
        QCOMPARE(readable(places(source, emoji.hits)),
                 readable((QVector<Expected>{{1, 4, str(u"😀")}})));
        QCOMPARE(emoji.hits.at(0).title, str(u"第一章 😀"));
        // 𠀀 is 95 32 82 36, 😀 94 39 FC 36: only the 2 that stands alone is a 2.
        for (const QString &digit :
             {QStringLiteral("2"), QStringLiteral("6"), QStringLiteral("9")}) {
            const QVector<Expected> expected = digit == QLatin1String("2")
                                                   ? QVector<Expected>{{0, 13, digit}}
                                                   : QVector<Expected>{};
            QCOMPARE(readable(places(source, search(source, {digit}).hits)), readable(expected));
        }
    }
}

void TestBookSearcher::contextAroundMatch()
{
    const QString longLine = QString(60, QChar(0x5C71)); // 山 × 60
    const Book book = writeBook(QStringLiteral("context.txt"),
                                {str(u"序言\n\u3000\u3000他说：呼兰河的冬天。\r\n"),
                                 longLine + str(u"呼兰河") + longLine + '\n'},
                                "UTF-8");
    const Run run = search(book.source, {str(u"呼兰河")});
    QCOMPARE(run.hits.size(), 2);
    // The line's indent and line end are left out.
    QCOMPARE(run.hits.at(0).before, str(u"他说："));
    QCOMPARE(run.hits.at(0).matched, str(u"呼兰河"));
    QCOMPARE(run.hits.at(0).after, str(u"的冬天。"));
    QCOMPARE(run.hits.at(0).title, str(u"序言"));
    // A long line is cut on both sides, and says so.
    QVERIFY(run.hits.at(1).before.startsWith(str(u"…")));
    QVERIFY(run.hits.at(1).before.endsWith(str(u"山山")));
    QVERIFY(run.hits.at(1).before.size() <= 17);
    QVERIFY(run.hits.at(1).after.endsWith(str(u"…")));
    QVERIFY(run.hits.at(1).after.size() <= 41);
}

// Stopped after the first batch: what was found stays, the rest of the book is not searched.
void TestBookSearcher::stopInTheMiddle()
{
    BookSearcher::blockSize = 4096;
    QList<QString> pages{str(u"序言\n")};
    for (int i = 1; i <= 200; ++i)
        pages.append(str(u"第%1章\n").arg(i) + QString(2000, QChar(0x5C71)) + str(u"呼兰河\n"));
    const Book book = writeBook(QStringLiteral("long.txt"), pages, "UTF-8");

    BookSearcher searcher(book.source, {str(u"呼兰河")});
    QVector<SearchHit> hits;
    int lastProgress = 0;
    const BookSearcher::Outcome outcome = searcher.run(
        [&](const QVector<SearchHit> &batch) {
            hits += batch;
            searcher.stop();
        },
        [&](int permille) { lastProgress = permille; });
    QCOMPARE(outcome, BookSearcher::Stopped);
    QVERIFY(!hits.isEmpty());
    QVERIFY(hits.size() < 200);
    QCOMPARE(searcher.hitCount(), hits.size());
    QVERIFY(lastProgress > 0 && lastProgress < 1000);
}

void TestBookSearcher::stoppedBeforeStart()
{
    const Book book = writeBook(QStringLiteral("short.txt"), {str(u"序言\n呼兰河\n")}, "UTF-8");
    BookSearcher searcher(book.source, {str(u"呼兰河")});
    searcher.stop();
    int batches = 0;
    QCOMPARE(searcher.run([&](const QVector<SearchHit> &) { ++batches; }), BookSearcher::Stopped);
    QCOMPARE(batches, 0);
}

// More places than the list takes: the first MaxHits, in order, and the search says it stopped.
// Exactly MaxHits places is a finished search.
void TestBookSearcher::capAtMaxHits()
{
    for (const int count : {BookSearcher::MaxHits + 500, BookSearcher::MaxHits}) {
        QString text = str(u"序言\n");
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("ab\n");
        const Book book = writeBook(QStringLiteral("many%1.txt").arg(count), {text}, "UTF-8");
        const Run run = search(book.source, {QStringLiteral("AB")});
        QCOMPARE(run.outcome,
                 count > BookSearcher::MaxHits ? BookSearcher::Capped : BookSearcher::Finished);
        QCOMPARE(run.hits.size(), BookSearcher::MaxHits);
        QCOMPARE(run.hits.last().offset, qint64(7 + 3 * (BookSearcher::MaxHits - 1)));
    }
}

void TestBookSearcher::notPresent()
{
    const Book book = writeBook(QStringLiteral("plain.txt"),
                                {str(u"序言\n正文\n"), str(u"第1章\n正文\n")}, "GBK");
    int progress = 0;
    BookSearcher searcher(book.source, {str(u"呼兰河")});
    int batches = 0;
    QCOMPARE(searcher.run([&](const QVector<SearchHit> &) { ++batches; },
                          [&](int permille) { progress = permille; }),
             BookSearcher::Finished);
    QCOMPARE(batches, 0);
    QCOMPARE(progress, 1000);
    // A form the encoding cannot hold finds nothing rather than its replacement characters.
    QCOMPARE(search(book.source, {str(u"\U0001F600")}).hits.size(), 0);
}

// While the book is shown converted, a query in one script finds the other; what a match
// reports stays as written.
void TestBookSearcher::otherScriptFound()
{
    const Book book = writeBook(QStringLiteral("trad.txt"),
                                {str(u"序言\n"), str(u"第一章 頭髮\n她的頭髮很長。\n")}, "UTF-8");
    QCOMPARE(search(book.source, {str(u"头发")}).hits.size(), 0);
    const QStringList forms = ChineseConverter::searchForms(str(u"头发"));
    QVERIFY(forms.contains(str(u"頭髮")));
    const Run run = search(book.source, forms);
    QCOMPARE(readable(places(book.source, run.hits)),
             readable((QVector<Expected>{{1, 4, str(u"頭髮")}, {1, 9, str(u"頭髮")}})));
    QCOMPARE(run.hits.at(0).title, str(u"第一章 頭髮"));
    QCOMPARE(run.hits.at(1).before, str(u"她的"));
    QCOMPARE(run.hits.at(1).after, str(u"很長。"));
}

void TestBookSearcher::missingFileFails()
{
    SearchSource source;
    source.path = m_dir->filePath(QStringLiteral("gone.txt"));
    source.codecName = "UTF-8";
    source.pagePositions = {0};
    source.pageTitles = {QStringLiteral("First Page")};
    QCOMPARE(search(source, {QStringLiteral("x")}).outcome, BookSearcher::Failed);
    QCOMPARE(BookSearcher::pageCharOffset(source, 0, 3), -1);
}

// As a worker: it runs on its own thread and reports through its signals, with its search id.
void TestBookSearcher::workerThread()
{
    qRegisterMetaType<QVector<SearchHit>>("QVector<SearchHit>");
    const Book book = writeBook(QStringLiteral("worker.txt"),
                                {str(u"序言\n一呼兰河\n"), str(u"第1章\n呼兰河\n")}, "UTF-8");
    QThread thread;
    auto *searcher = new BookSearcher(book.source, {str(u"呼兰河")});
    searcher->setSearchId(7);
    searcher->moveToThread(&thread);
    QThread *ranOn = nullptr;
    connect(
        searcher, &BookSearcher::hitsFound, searcher,
        [&ranOn](int, const QVector<SearchHit> &) { ranOn = QThread::currentThread(); },
        Qt::DirectConnection);
    // Read only after the thread is done.
    QSignalSpy hits(searcher, SIGNAL(hitsFound(int, const QVector<SearchHit> &)));
    QSignalSpy finished(searcher, SIGNAL(finished(int, int, int)));
    connect(&thread, SIGNAL(started()), searcher, SLOT(start()));
    connect(searcher, SIGNAL(finished(int, int, int)), &thread, SLOT(quit()), Qt::DirectConnection);
    connect(&thread, SIGNAL(finished()), searcher, SLOT(deleteLater()));
    thread.start();
    QVERIFY(thread.wait(10000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(ranOn, &thread);
    QCOMPARE(finished.first().at(0).toInt(), 7);
    QCOMPARE(finished.first().at(1).toInt(), int(BookSearcher::Finished));
    QCOMPARE(finished.first().at(2).toInt(), 2);
    QCOMPARE(hits.first().at(0).toInt(), 7);
}

QTEST_GUILESS_MAIN(TestBookSearcher)
#include "tst_booksearcher.moc"
