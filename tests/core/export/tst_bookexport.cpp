// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "core/book/bookbrowser.h"
#include "core/export/bookexport.h"
#include "core/script/chineseconverter.h"
#include "core/settings/readerconfig.h"
#include "epubfile.h"
#include "scratchmount.h"

#include <memory>

// A book exported as the reader reads it: paged by the book engine, each page decoded with the
// book's codec and shown through the reader's transforms, one document per page.
class TestBookExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void pagesAsDocuments_data();
    void pagesAsDocuments();
    void longPageInParts_data();
    void longPageInParts();
    void transforms();
    void language_data();
    void language();
    void languageTag_data();
    void languageTag();
    void identifierFromContent();
    void unreadableBook();
    void cancel();
    void bookTool();

private:
    // The book written under `name` (a file name), added to the library and paged.
    std::unique_ptr<BookBrowser> open(const QString &name, const QByteArray &bytes,
                                      const QString &encoding = QString());
    static BookExport source(const BookBrowser &book);
    // Valid for the current test or data row only, since init() replaces the directory.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace
{

// The codec must be one that Qt has: codecForName() returns null for an unknown name, and the
// result is used unchecked.
QByteArray encoded(const char *codec, const QString &text)
{
    return QTextCodec::codecForName(codec)->fromUnicode(text);
}

// A chapter document's heading and paragraphs, read back.
struct Shown {
    QString title;
    QStringList headings;
    QStringList paragraphs;
};

// One entry per spine item, in reading order, so an index here is the index of the exported
// document. A spine item without a manifest entry gives empty fields, which then fail the
// comparisons.
QList<Shown> documents(const EpubFile &epub)
{
    QList<Shown> shown;
    for (const QString &path : epub.spineDocuments()) {
        const QByteArray xhtml = epub.entries.value(path);
        shown.append({EpubFile::texts(xhtml, QStringLiteral("title")).value(0),
                      EpubFile::texts(xhtml, QStringLiteral("h1")),
                      EpubFile::texts(xhtml, QStringLiteral("p"))});
    }
    return shown;
}

// Takes the text of the links in the navigation document. Without a navigation item the list is
// empty, so a test fails on its comparison instead of on a null pointer.
QStringList navigationTitles(const EpubFile &epub)
{
    const EpubFile::Item *nav = epub.itemWithProperty(QStringLiteral("nav"));
    return nav ? EpubFile::texts(epub.entries.value(nav->href), QStringLiteral("a"))
               : QStringList();
}

// Traditional prose written for these tests.
const char *const TraditionalBook = "舊事\n"
                                    "第一回 雪夜\n"
                                    "　　爐火很暖，窗外的雪下了一整夜。老人說這場雪來得真早。\n"
                                    "第二回 天明\n"
                                    "　　雞叫了。門外傳來車聲，他們還沒有醒過來。\n";
// Says the same as TraditionalBook, line for line, so bookTool() can expect the traditional
// wording from this text. The two ideographic spaces that indent the prose are absent from the
// expected paragraphs: the export has to drop them.
const char *const SimplifiedBook = "旧事\n"
                                   "第一回 雪夜\n"
                                   "　　炉火很暖，窗外的雪下了一整夜。老人说这场雪来得真早。\n"
                                   "第二回 天明\n"
                                   "　　鸡叫了。门外传来车声，他们还没有醒过来。\n";

} // namespace

// Runs once, before the tests. QSettings takes its default location from these two names, so they
// are set before the configuration is first asked for.
void TestBookExport::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-bramoli"));
    ReaderConfig::Instance();
}

// Qt Test calls this before each test function and again for each data row, so a row never meets
// the out.epub of the row before it.
void TestBookExport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Keeps native user settings inside the scratch directory. This reaches only QSettings objects
    // created later; an existing one keeps its path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir->filePath("config"));
}

// Returns null when the file cannot be written in full. Callers check that, and mostly the codec
// as well, before they use the book.
std::unique_ptr<BookBrowser> TestBookExport::open(const QString &name, const QByteArray &bytes,
                                                  const QString &encoding)
{
    QFile file(path(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return nullptr;
    // Closing flushes the bytes, so the engine pages the complete file.
    file.close();
    BookSource book;
    // baseName() cuts at the first dot: 青山.txt becomes 青山, the title pagesAsDocuments() expects in
    // the package.
    book.name = QFileInfo(name).baseName();
    book.path = path(name);
    book.encoding = encoding;
    return std::make_unique<BookBrowser>(book);
}

// Carries over what the paging found: the name, the path, the codec, and the page titles with
// their positions. The script and the two text transforms keep their defaults; a test that needs
// them sets them on the returned copy.
BookExport TestBookExport::source(const BookBrowser &book)
{
    BookExport source;
    source.bookName = book.bookName;
    // The path comes from the file the engine holds, and stays empty when it holds none.
    source.path = book.bookFile ? book.bookFile->fileName() : QString();
    source.codec = book.textCodec;
    source.pageTitles = book.pageTitles;
    source.pagePositions = book.pagePositions;
    return source;
}

// Element i of `titles` and of `paragraphs` describe the same document, so both lists need one
// element per document, an empty one where the page has no text.
void TestBookExport::pagesAsDocuments_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<QStringList>>("paragraphs");

    // Makes four pages. 青山记 stands before the first heading and goes under First Page; the other
    // three texts follow their headings. In the last heading 青山 is the file's base name and is cut
    // off, while 青山记 is ordinary text and stays whole.
    const QString utf8Text = QStringLiteral("青山记\r\n第一章 入山\r\n山路很长。\r\n第二章 下山\r\n"
                                            "天黑了。\r\n青山 第三章 归来\r\n完\r\n");
    const QStringList titles = {QStringLiteral("First Page"), QStringLiteral("第一章 入山"),
                                QStringLiteral("第二章 下山"), QStringLiteral("第三章 归来")};
    const QList<QStringList> paragraphs = {{QStringLiteral("青山记")},
                                           {QStringLiteral("山路很长。")},
                                           {QStringLiteral("天黑了。")},
                                           {QStringLiteral("完")}};
    // The heading line is the document's heading, also where the book's name stood before it.
    QTest::newRow("UTF-8, CRLF, the book's name before a heading")
        << QStringLiteral("青山.txt") << utf8Text.toUtf8() << QString() << titles << paragraphs;
    // No encoding is given, as in the UTF-8 row, so the engine has to tell the two apart from the
    // bytes.
    QTest::newRow("GBK") << QStringLiteral("青山.txt") << encoded("GBK", utf8Text) << QString()
                         << titles << paragraphs;
    // The first paragraph must still equal 青山记: a mark left in the text would make it one
    // character longer.
    QTest::newRow("UTF-8 with a byte-order mark")
        << QStringLiteral("青山.txt") << QByteArray("\xef\xbb\xbf") + utf8Text.toUtf8() << QString()
        << titles << paragraphs;
    // The book is opened as UTF-16, a name that leaves the byte order open, while the bytes are
    // little-endian. Here too the mark must not reach the first paragraph.
    QTest::newRow("UTF-16LE with a byte-order mark")
        << QStringLiteral("青山.txt") << encoded("UTF-16LE", QChar(0xfeff) + utf8Text)
        << QStringLiteral("UTF-16") << titles << paragraphs;
    QTest::newRow("Big5")
        << QStringLiteral("舊事.txt") << encoded("Big5", QString::fromUtf8(TraditionalBook))
        << QStringLiteral("Big5")
        << QStringList{QStringLiteral("First Page"), QStringLiteral("第一回 雪夜"),
                       QStringLiteral("第二回 天明")}
        << QList<QStringList>{
               {QStringLiteral("舊事")},
               {QStringLiteral("爐火很暖，窗外的雪下了一整夜。老人說這場雪來得真早。")},
               {QStringLiteral("雞叫了。門外傳來車聲，他們還沒有醒過來。")}};
    // The empty line between the two paragraphs must not become a paragraph of its own.
    QTest::newRow("no headings") << QStringLiteral("散文.txt")
                                 << QByteArray("只有一段。\n\n又一段。\n") << QString()
                                 << QStringList{QStringLiteral("First Page")}
                                 << QList<QStringList>{
                                        {QStringLiteral("只有一段。"), QStringLiteral("又一段。")}};
    // A book that opens with a heading has nothing before it: no empty first document.
    QTest::newRow("opens with a heading")
        << QStringLiteral("书.txt") << QByteArray("第一章 起\n甲\n第二章 承\n乙\n") << QString()
        << QStringList{QStringLiteral("第一章 起"), QStringLiteral("第二章 承")}
        << QList<QStringList>{{QStringLiteral("甲")}, {QStringLiteral("乙")}};
    // White space alone before the heading does not count as text, so no First Page document is
    // expected.
    QTest::newRow("blank before the first heading")
        << QStringLiteral("书.txt") << QByteArray(" \r\n\n第一章 起\n甲\n") << QString()
        << QStringList{QStringLiteral("第一章 起")} << QList<QStringList>{{QStringLiteral("甲")}};
    // A heading straight after another is a page of its own, as in the reader's contents.
    QTest::newRow("a heading straight after another")
        << QStringLiteral("书.txt") << QByteArray("序\n第一卷 上\n第一章 起\n甲\n") << QString()
        << QStringList{QStringLiteral("First Page"), QStringLiteral("第一卷 上"),
                       QStringLiteral("第一章 起")}
        << QList<QStringList>{{QStringLiteral("序")}, {}, {QStringLiteral("甲")}};
    // Texts are compared after XML parsing, so markup characters survive only if the export
    // escapes them. The heading's &amp; must come back as those five characters, not as a single
    // ampersand. U+0001 is not allowed in XML 1.0 and is expected to be gone, as is the space at
    // the start of the line.
    QTest::newRow("markup in headings and text")
        << QStringLiteral("书.txt")
        << QByteArray("第一章 <img src=x>\n a & b <i>\n第二章 &amp;\n\x01<br/>\n") << QString()
        << QStringList{QStringLiteral("第一章 <img src=x>"), QStringLiteral("第二章 &amp;")}
        << QList<QStringList>{{QStringLiteral("a & b <i>")}, {QStringLiteral("<br/>")}};
    // Even without text the book has one document, with the First Page heading and no paragraph.
    QTest::newRow("empty book") << QStringLiteral("空.txt") << QByteArray() << QString()
                                << QStringList{QStringLiteral("First Page")}
                                << QList<QStringList>{{}};
}

// Takes each row the whole way: write the text, page it, export it, read the EPUB back, then
// compare the package title, the documents and the navigation.
void TestBookExport::pagesAsDocuments()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    QFETCH(QStringList, titles);
    QFETCH(QList<QStringList>, paragraphs);

    const auto book = open(file, bytes, encoding);
    QVERIFY(book && book->textCodec);
    const QString target = path(QStringLiteral("out.epub"));
    const EpubResult result = exportBookAsEpub(source(*book), target);
    QVERIFY2(result.status == EpubResult::Written, qPrintable(result.error));

    EpubFile epub;
    QVERIFY2(epub.open(target), qPrintable(epub.error()));
    QCOMPARE(epub.title, QFileInfo(file).baseName());
    const QList<Shown> shown = documents(epub);
    // Must come before the loop, which uses the same index for `shown`, `titles` and `paragraphs`.
    QCOMPARE(shown.size(), titles.size());
    for (int i = 0; i < shown.size(); ++i) {
        QCOMPARE(shown.at(i).title, titles.at(i));
        // Compared as a list, so a second h1 in the document fails as well.
        QCOMPARE(shown.at(i).headings, QStringList{titles.at(i)});
        QCOMPARE(shown.at(i).paragraphs, paragraphs.at(i));
    }
    QCOMPARE(navigationTitles(epub), titles);
}

// A Chinese character takes two bytes in GBK and three in these UTF-8 lines, so the part's end
// meets the characters differently in each row.
void TestBookExport::longPageInParts_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::newRow("GBK") << QByteArray("GBK");
    QTest::newRow("UTF-8") << QByteArray("UTF-8");
}

void TestBookExport::longPageInParts()
{
    QFETCH(QByteArray, codec);
    // A book without headings, one page of about 2.5 parts. The first part ends inside a
    // character, and inside a line: both are read whole in the part that follows.
    QTextCodec *const textCodec = QTextCodec::codecForName(codec);
    // Whether a cut `at` bytes into the encoded line falls inside one of its characters.
    const auto cutsCharacter = [textCodec](const QString &line, qint64 at) {
        // Walks the characters, with `offset` as the byte where the next one starts. For 第1行 in
        // UTF-8 they start at 0, 3 and 4: a cut at 4 falls between two and gives false, a cut at 5
        // falls inside the last and gives true.
        qint64 offset = 0;
        for (const QChar c : line) {
            if (offset == at)
                return false;
            offset += textCodec->fromUnicode(QString(c)).size();
            if (offset > at)
                return true;
        }
        return false;
    };
    QStringList lines;
    QByteArray bytes;
    bool cutCharacter = false;
    int line = 0;
    // Stops at the first line that reaches two and a half parts, which gives two full parts and a
    // shorter third.
    while (bytes.size() < EpubPartBytes * 5 / 2) {
        // `line` has moved on when the loop below uses it. The first line reads 第0行 and then gets
        // 30 + 1 % 50 = 31 characters, starting at 0x4e00 + 7. Varying lengths and characters make
        // a lost or shifted line show in the comparison.
        QString text = QStringLiteral("第%1行").arg(line++);
        for (int i = 0; i < 30 + line % 50; ++i)
            text.append(QChar(0x4e00 + (line * 7 + i) % 2000));
        const qint64 before = bytes.size();
        // Bytes from the start of this line to the end of the first part. The condition below
        // holds only for the line that has this end strictly inside it.
        const qint64 cut = EpubPartBytes - before;
        if (cut > 0 && cut < textCodec->fromUnicode(text).size()) {
            // The line the first part ends in: one letter more in front moves the cut into a
            // character where it fell between two.
            if (!cutsCharacter(text, cut))
                text.prepend(QLatin1Char('x'));
            // Measured again, not assumed. If two-byte characters start at 5, 7 and 9, a cut at 7
            // falls between two; with x in front they start at 6, 8 and 10, and 7 is inside one.
            // After a one-byte digit the same shift would not help.
            cutCharacter = cutsCharacter(text, cut);
        }
        lines.append(text);
        bytes += textCodec->fromUnicode(text + QLatin1Char('\n'));
    }
    // Guards the test itself: if the part ended at a line's end or between two characters, the
    // rest could pass without meeting the split it is about.
    QVERIFY(cutCharacter);
    // The encoding is named here, so the result does not hang on detection.
    const auto book = open(QStringLiteral("长卷.txt"), bytes, QString::fromLatin1(codec));
    QVERIFY(book && book->textCodec);
    // The numbered lines must not be taken for headings; a second page would change how the parts
    // are counted.
    QCOMPARE(book->pageTitles.size(), 1);

    const QString target = path(QStringLiteral("out.epub"));
    const EpubResult result = exportBookAsEpub(source(*book), target);
    QVERIFY2(result.status == EpubResult::Written, qPrintable(result.error));
    EpubFile epub;
    QVERIFY2(epub.open(target), qPrintable(epub.error()));
    const QList<Shown> shown = documents(epub);
    QCOMPARE(shown.size(), 3);
    // Joins the paragraphs of the three parts. A line broken in two at a part's end would make the
    // count too high, a dropped one too low.
    QStringList read;
    for (int i = 0; i < shown.size(); ++i) {
        QCOMPARE(shown.at(i).title, QStringLiteral("First Page"));
        // Each part carries the page's title in its head, but only the first one shows it as a
        // heading.
        QCOMPARE(shown.at(i).headings.size(), i == 0 ? 1 : 0);
        read += shown.at(i).paragraphs;
    }
    QCOMPARE(read.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(read.at(i), lines.at(i));
    // The page stays one entry in the contents, however many documents it fills.
    QCOMPARE(navigationTitles(epub), QStringList{QStringLiteral("First Page")});
}

void TestBookExport::transforms()
{
    const auto book = open(QStringLiteral("书.txt"),
                           QByteArray("前言\n第一章 甲乙\n甲在前。\n第二章 丙\n乙在后。\n"));
    QVERIFY(book && book->textCodec);
    BookExport exported = source(*book);
    QStringList seenTitles;
    // The angle brackets show that escaping comes after the transform: the text has to read back
    // as <甲>, not turn into an element.
    exported.pageText = [](const QString &text) {
        return QString(text).replace(QStringLiteral("甲"), QStringLiteral("<甲>"));
    };
    // Records its input, so the comparison below also fixes the order of the calls and that there
    // is one for each title.
    exported.titleText = [&seenTitles](const QString &title) {
        seenTitles.append(title);
        return QStringLiteral("《%1》").arg(title);
    };
    const QString target = path(QStringLiteral("out.epub"));
    const EpubResult result = exportBookAsEpub(exported, target);
    QVERIFY2(result.status == EpubResult::Written, qPrintable(result.error));
    EpubFile epub;
    QVERIFY2(epub.open(target), qPrintable(epub.error()));
    // Titles are transformed as written; the heading line goes although the shown title differs.
    QCOMPARE(seenTitles, (QStringList{QStringLiteral("First Page"), QStringLiteral("第一章 甲乙"),
                                      QStringLiteral("第二章 丙")}));
    // 甲 in the chapter title has no angle brackets: pageText is for the text of pages and must not
    // touch titles.
    const QStringList shownTitles = {QStringLiteral("《First Page》"),
                                     QStringLiteral("《第一章 甲乙》"),
                                     QStringLiteral("《第二章 丙》")};
    QCOMPARE(navigationTitles(epub), shownTitles);
    const QList<Shown> shown = documents(epub);
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.at(1).headings, QStringList{shownTitles.at(1)});
    QCOMPARE(shown.at(0).paragraphs, QStringList{QStringLiteral("前言")});
    QCOMPARE(shown.at(1).paragraphs, QStringList{QStringLiteral("<甲>在前。")});
    QCOMPARE(shown.at(2).paragraphs, QStringList{QStringLiteral("乙在后。")});
}

// The script travels as an int, because that is the column's type, and is cast back in language().
void TestBookExport::language_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("script");
    QTest::addColumn<QString>("language");

    const QByteArray simplified(SimplifiedBook);
    const QByteArray traditional(TraditionalBook);
    QTest::newRow("simplified as written")
        << simplified << int(TextScript::AsWritten) << QStringLiteral("zh-CN");
    QTest::newRow("traditional as written")
        << traditional << int(TextScript::AsWritten) << QStringLiteral("zh-TW");
    // The tag follows the script the book is shown in, not the one it was written in.
    QTest::newRow("simplified shown traditional")
        << simplified << int(TextScript::Traditional) << QStringLiteral("zh-TW");
    QTest::newRow("traditional shown simplified")
        << traditional << int(TextScript::Simplified) << QStringLiteral("zh-CN");
    QTest::newRow("no Chinese at all") << QByteArray("Chapter one\nIt was late.\n")
                                       << int(TextScript::AsWritten) << QStringLiteral("zh-CN");
}

void TestBookExport::language()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, script);
    QFETCH(QString, language);

    const auto book = open(QStringLiteral("书.txt"), bytes);
    QVERIFY(book && book->textCodec);
    BookExport exported = source(*book);
    // Only the script is set, with no text transform, so the tag has to follow from this value
    // and, for AsWritten, from the text.
    exported.script = TextScript::Script(script);
    const QString target = path(QStringLiteral("out.epub"));
    const EpubResult result = exportBookAsEpub(exported, target);
    QVERIFY2(result.status == EpubResult::Written, qPrintable(result.error));
    EpubFile epub;
    QVERIFY2(epub.open(target), qPrintable(epub.error()));
    QCOMPARE(epub.language, language);
    // The package and the documents must agree. Comparing with a one-element list also requires
    // exactly one html element in each.
    for (const QString &document : epub.spineDocuments())
        QCOMPARE(EpubFile::attributes(epub.entries.value(document), QStringLiteral("html"),
                                      QStringLiteral("lang")),
                 QStringList{language});
}

void TestBookExport::languageTag_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tag");
    QTest::newRow("simplified") << QString::fromUtf8(SimplifiedBook) << QStringLiteral("zh-CN");
    QTest::newRow("traditional") << QString::fromUtf8(TraditionalBook) << QStringLiteral("zh-TW");
    // Characters both scripts share tell nothing; a tie is simplified.
    QTest::newRow("shared characters only")
        << QStringLiteral("天下大雨，山中人家。") << QStringLiteral("zh-CN");
    // Four characters here are traditional (們說過國) and one is simplified (这), so the majority
    // decides.
    QTest::newRow("more traditional than simplified")
        << QStringLiteral("这們說過國") << QStringLiteral("zh-TW");
    // One of each: traditional needs a real majority.
    QTest::newRow("a tie") << QStringLiteral("这們") << QStringLiteral("zh-CN");
    // No characters give zero on both sides, which is the tie again.
    QTest::newRow("empty") << QString() << QStringLiteral("zh-CN");
}

void TestBookExport::languageTag()
{
    QFETCH(QString, text);
    QFETCH(QString, tag);
    QCOMPARE(chineseLanguageTag(text), tag);
}

void TestBookExport::identifierFromContent()
{
    // The same novel under two names is one book to an e-reader; another novel is not.
    const QByteArray text("第一章 起\n甲\n");
    const auto first = open(QStringLiteral("甲.txt"), text);
    const auto second = open(QStringLiteral("乙.txt"), text);
    // Differs from the other two by one added line, so the identifier has to depend on the text.
    const auto other = open(QStringLiteral("丙.txt"), text + "乙\n");
    QVERIFY(first && second && other);
    QStringList identifiers;
    for (const BookBrowser *book : {first.get(), second.get(), other.get()}) {
        // The names come from the files, 甲, 乙 and 丙, so the three exports do not overwrite each
        // other.
        const QString target = path(book->bookName + QLatin1String(".epub"));
        QCOMPARE(exportBookAsEpub(source(*book), target).status, EpubResult::Written);
        EpubFile epub;
        QVERIFY2(epub.open(target), qPrintable(epub.error()));
        QVERIFY(epub.identifier.startsWith(QLatin1String("urn:uuid:")));
        identifiers.append(epub.identifier);
    }
    QCOMPARE(identifiers.at(0), identifiers.at(1));
    QVERIFY(identifiers.at(2) != identifiers.at(0));
}

void TestBookExport::unreadableBook()
{
    const auto book = open(QStringLiteral("书.txt"), QByteArray("第一章 起\n甲\n"));
    QVERIFY(book && book->textCodec);
    BookExport exported = source(*book);
    // Removed only after paging, so titles and positions are known and the failure comes when the
    // export reads the text.
    QVERIFY(QFile::remove(exported.path));
    const QString target = path(QStringLiteral("out.epub"));
    EpubResult result = exportBookAsEpub(exported, target);
    QCOMPARE(result.status, EpubResult::Failed);
    QCOMPARE(result.error, QStringLiteral("The book “%1” could not be read.")
                               .arg(QDir::toNativeSeparators(exported.path)));
    // A failed export must not leave a file at the target.
    QVERIFY(!QFileInfo::exists(target));

    exported = source(*book);
    exported.codec = nullptr;
    QCOMPARE(exportBookAsEpub(exported, target).status, EpubResult::Failed);
    QVERIFY(!QFileInfo::exists(target));
}

void TestBookExport::cancel()
{
    const auto book = open(QStringLiteral("书.txt"), QByteArray("第一章 起\n甲\n第二章 承\n乙\n"));
    QVERIFY(book && book->textCodec);
    std::atomic<bool> cancel{false};
    int reported = 0;
    const QString target = path(QStringLiteral("out.epub"));
    // Cancels from inside the progress callback, after the first of two documents, so the moment
    // does not depend on timing.
    const EpubResult result = exportBookAsEpub(
        source(*book), target,
        [&](int done, int total) {
            reported = done;
            // In a lambda a failed QCOMPARE returns from the lambda only, so `cancel` would stay
            // false and the export would run on.
            QCOMPARE(total, 2);
            cancel = true;
        },
        &cancel);
    QCOMPARE(result.status, EpubResult::Cancelled);
    // A further call after the flag was set would have made this 2.
    QCOMPARE(reported, 1);
    QVERIFY(!QFileInfo::exists(target));
    // The pattern and the Hidden filter also catch a temporary file left beside the target under a
    // name that starts with the target's.
    QCOMPARE(QDir(m_dir->path())
                 .entryList(QStringList{QStringLiteral("out.epub*")}, QDir::Files | QDir::Hidden),
             QStringList());
}

// Runs the command-line tool as a separate process and checks exit codes, messages and the files
// it writes.
void TestBookExport::bookTool()
{
    const QString tool = QStringLiteral(QB_BINARY_DIR "/tools/quorvel-bramoli-book");
    // The tool is another build target, so its absence skips the test instead of failing it.
    if (!QFileInfo(tool).isExecutable())
        QSKIP("quorvel-bramoli-book is not built yet: build that target before this test");
    QFile book(path(QStringLiteral("旧事.txt")));
    QVERIFY(book.open(QIODevice::WriteOnly));
    book.write(SimplifiedBook);
    book.close();
    // Gives the tool's exit code, or -1 if it did not start, crashed or ran longer than two
    // minutes. No call below expects -1, so those cases fail the comparison.
    const auto run = [&](const QStringList &arguments, QByteArray *err = nullptr) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // QSettings::setPath() in init() holds for this process only, so the tool is kept away
        // from the user's settings through its environment.
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config-tool")));
        process.setProcessEnvironment(env);
        process.start(tool, arguments);
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        if (err)
            *err = process.readAllStandardError();
        return process.exitCode();
    };

    // As the reader shows it in traditional characters, options after the arguments.
    const QString target = path(QStringLiteral("旧事.epub"));
    // Where the conversion is not available this part is left out and the rest of the test still
    // runs.
    if (ChineseConverter::isAvailable(TextScript::Traditional)) {
        QCOMPARE(run({QStringLiteral("epub"), book.fileName(), target, QStringLiteral("--script"),
                      QStringLiteral("traditional")}),
                 0);
        EpubFile epub;
        QVERIFY2(epub.open(target), qPrintable(epub.error()));
        QCOMPARE(epub.title, QStringLiteral("旧事"));
        QCOMPARE(epub.language, QStringLiteral("zh-TW"));
        QCOMPARE(navigationTitles(epub),
                 (QStringList{QStringLiteral("First Page"), QStringLiteral("第一回 雪夜"),
                              QStringLiteral("第二回 天明")}));
        // Index 2 is the second chapter, after First Page and the first one. value() gives an
        // empty entry when there are fewer documents, so the comparison fails instead of the
        // access.
        QCOMPARE(documents(epub).value(2).paragraphs,
                 QStringList{QStringLiteral("雞叫了。門外傳來車聲，他們還沒有醒過來。")});
    }
    // As written, options first.
    QCOMPARE(run({QStringLiteral("--headings"), QStringLiteral("standard"), QStringLiteral("epub"),
                  book.fileName(), target}),
             0);
    EpubFile epub;
    QVERIFY2(epub.open(target), qPrintable(epub.error()));
    // If the part above ran, the target already held the zh-TW book, so this also shows that an
    // export replaces an existing file.
    QCOMPARE(epub.language, QStringLiteral("zh-CN"));
    QCOMPARE(documents(epub).value(2).paragraphs,
             QStringList{QStringLiteral("鸡叫了。门外传来车声，他们还没有醒过来。")});

    // A call that is itself wrong ends with 2: no target, an unknown script, or an option without
    // its value. Work that fails ends with 1, as below.
    QCOMPARE(run({QStringLiteral("epub"), book.fileName()}), 2);
    QCOMPARE(run({QStringLiteral("epub"), book.fileName(), target, QStringLiteral("--script"),
                  QStringLiteral("hanzi")}),
             2);
    QCOMPARE(run({QStringLiteral("epub"), book.fileName(), target, QStringLiteral("--script")}), 2);

    // An export that cannot be written says why, once, and leaves nothing.
    const QString missing = path(QStringLiteral("no-such-folder/旧事.epub"));
    QByteArray err;
    QCOMPARE(run({QStringLiteral("epub"), book.fileName(), missing}, &err), 1);
    const QString failure =
        QStringLiteral("quorvel-bramoli-book: %1: The folder “%2” does not exist.")
            .arg(missing, QFileInfo(missing).absolutePath());
    // Counts whole lines equal to the message, so other output is allowed but a repeated message
    // is not.
    QVERIFY2(QString::fromLocal8Bit(err).split(QLatin1Char('\n')).count(failure) == 1,
             err.constData());
    // The export must not create the folder it misses.
    QVERIFY(!QFileInfo::exists(QFileInfo(missing).absolutePath()));

    // Cleaned by the rules of a file, titles and text, as the reader shows them.
    QFile rules(path(QStringLiteral("rules.json")));
    QVERIFY(rules.open(QIODevice::WriteOnly));
    // One rule for each scope: 门外 occurs in the second chapter's text and 天明 in its heading, so
    // the two results below show that each scope reaches its own part.
    rules.write(R"([{"name": "text", "pattern": "门外", "replacement": "窗外", "isRegex": false,
                     "scope": "text", "isEnabled": true, "order": 1},
                    {"name": "title", "pattern": "天明", "replacement": "黎明", "isRegex": false,
                     "scope": "titles", "isEnabled": true, "order": 2}])");
    rules.close();
    const QString cleanedTarget = path(QStringLiteral("cleaned.epub"));
    QCOMPARE(run({QStringLiteral("epub"), book.fileName(), cleanedTarget, QStringLiteral("--clean"),
                  rules.fileName()}),
             0);
    EpubFile cleaned;
    QVERIFY2(cleaned.open(cleanedTarget), qPrintable(cleaned.error()));
    QCOMPARE(navigationTitles(cleaned).value(2), QStringLiteral("第二回 黎明"));
    QCOMPARE(documents(cleaned).value(2).paragraphs,
             QStringList{QStringLiteral("鸡叫了。窗外传来车声，他们还没有醒过来。")});
    // A rules file that does not read is refused before anything is written.
    QVERIFY(rules.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Cut off inside the first object, so this is not valid JSON.
    rules.write("[{");
    rules.close();
    // The earlier run left a good file here. Without removing it, the check at the end could not
    // show that the refused run wrote nothing.
    QVERIFY(QFile::remove(cleanedTarget));
    QCOMPARE(run({QStringLiteral("epub"), book.fileName(), cleanedTarget, QStringLiteral("--clean"),
                  rules.fileName()}),
             1);
    QVERIFY(!QFileInfo::exists(cleanedTarget));
}

// Makes a main() with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestBookExport)
#include "tst_bookexport.moc"
