// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "core/export/epubwriter.h"
#include "epubfile.h"
#include "scratchmount.h"

#include <csignal>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

// The EPUB archive as an e-reader reads it back: its layout, the package, the two tables of
// contents, text that holds markup or characters XML cannot hold, and what a cancelled or failed
// export leaves behind (nothing).
class TestEpubWriter : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and before each row of a data-driven one, so
    // tests share no files and can run in any order.
    void init();

    void structure();
    void replacesAnEarlierFile();
    void escaping_data();
    void escaping();
    void progressAndCancel();
    void cancelKeepsAnEarlierFile();
    void documentFailure();
    void unwritableFolder();
    void fullDisk();
    void writeFailure();
    void identifier();

private:
    // What a call of write() gives back: the writer's result, and how many documents it fetched.
    // The count shows where a run that was cancelled or failed stopped.
    struct Run {
        EpubResult result;
        int asked = 0;
    };
    // Runs an EpubWriter over a fixed list of documents. Metadata without an identifier counts as
    // not given and is replaced as a whole by metadata(), so a test that sets its own title must
    // set an identifier too.
    Run write(const QString &target, const std::vector<EpubDocument> &documents,
              const EpubWriter::Progress &progress = EpubWriter::Progress(),
              const std::atomic<bool> *cancel = nullptr,
              const EpubMetadata &metadata = EpubMetadata()) const;
    static EpubMetadata metadata();
    // Entries of a folder, hidden ones too.
    static QStringList folderEntries(const QString &dir);

    // Replaced by init(). Tests that expect an empty folder, or just the one book in it, depend on
    // nothing else being written here.
    std::unique_ptr<QTemporaryDir> m_dir;
};

using namespace std::string_view_literals;

namespace
{

// Text given with its length, so that it may hold U+0000.
QString text16(std::u16string_view text)
{
    // Without the length, fromUtf16() would stop at the first U+0000 and the rest of the text
    // would be lost.
    return QString::fromUtf16(text.data(), int(text.size()));
}

// Builds one piece of a book. With continued set, the piece belongs to the chapter before it: it
// keeps that chapter's title but gets no heading and no entry in the tables of contents.
EpubDocument document(const QString &title, const QString &text, bool continued = false)
{
    EpubDocument document;
    document.title = title;
    document.text = text;
    document.continued = continued;
    return document;
}

// Text that deflate can hardly shrink: Han characters drawn at random from a wide range.
QString incompressibleText(int characters, quint32 seed)
{
    // A fixed seed gives the same text on each run, so the compressed size that the disk and file
    // limits are measured against does not vary.
    QRandomGenerator random(seed);
    QString text;
    // Room for the line ends as well: 350000 characters take 350000 / 40 = 8750 more.
    text.reserve(characters + characters / 40);
    for (int i = 0; i < characters; ++i) {
        // bounded() leaves out its upper limit, so the values run from U+4E00 to U+9DFF. That
        // range holds no surrogates, control characters or markup, so nothing is dropped or
        // escaped on the way to the file.
        text.append(QChar(ushort(0x4e00 + random.bounded(0x5000))));
        if (i % 40 == 39)
            text.append(QLatin1Char('\n'));
    }
    return text;
}

} // namespace

// The metadata used where a test gives none. Its values are fixed so that structure() can compare
// them exactly, and the title holds angle brackets, an ampersand and quotes so that the package
// has something to escape.
EpubMetadata TestEpubWriter::metadata()
{
    EpubMetadata metadata;
    metadata.title = QStringLiteral("青山 <记> & \"续\"");
    metadata.language = QStringLiteral("zh-CN");
    metadata.identifier = EpubWriter::identifierFor(QStringLiteral("108-abcdef"));
    // Given in UTC, so the time read back is the same in whatever time zone the test runs:
    // 2025-03-04T05:06:07Z.
    metadata.modified = QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC);
    return metadata;
}

void TestEpubWriter::init()
{
    // The new folder is made before reset() deletes the old QTemporaryDir, which removes the
    // previous test's folder with all that is in it.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

TestEpubWriter::Run TestEpubWriter::write(const QString &target,
                                          const std::vector<EpubDocument> &documents,
                                          const EpubWriter::Progress &progress,
                                          const std::atomic<bool> *cancel,
                                          const EpubMetadata &given) const
{
    Run run;
    // The test is on the identifier alone; a title or language given without one is not used.
    const EpubWriter writer(given.identifier.isEmpty() ? metadata() : given, EpubStyle());
    run.result = writer.write(
        target, int(documents.size()),
        [&](EpubDocument &next, QString *) {
            // The count is also the index of the next document. at() throws if the writer asks for
            // more documents than it was told there are, rather than reading past the end.
            next = documents.at(size_t(run.asked++));
            return true;
        },
        progress, cancel);
    return run;
}

QStringList TestEpubWriter::folderEntries(const QString &dir)
{
    // Hidden and system entries are included so that a leftover temporary file shows up even if
    // its name starts with a dot.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot);
}

// Writes two chapters as three documents, the second continuing the first, and follows the links
// inside the archive as a reader would: package, spine, documents, style sheet, then both tables
// of contents.
void TestEpubWriter::structure()
{
    const QString target = m_dir->filePath(QStringLiteral("青山.epub"));
    const Run run = write(
        target, {document(QStringLiteral("第一章 入山"), QStringLiteral("山路很长。\n天黑了。\n")),
                 document(QStringLiteral("第一章 入山"), QStringLiteral("后半章。"), true),
                 document(QStringLiteral("第二章 下山"), QStringLiteral("完"))});
    QCOMPARE(run.result.status, EpubResult::Written);
    QVERIFY(run.result.error.isEmpty());
    // The book is the only entry, so no working file was left beside it.
    QCOMPARE(folderEntries(m_dir->path()), QStringList{QStringLiteral("青山.epub")});
    // Other users must be able to read the finished book, not only the one who exported it.
    QVERIFY(QFileInfo(target).permissions() & QFileDevice::ReadOther);

    EpubFile epub;
    QVERIFY2(epub.open(target), qPrintable(epub.error()));
    // The format is told by the first entry: "mimetype", stored, no extra field, its text.
    QCOMPARE(epub.names.value(0), QStringLiteral("mimetype"));
    // Stored means not compressed: the type can be read from the raw bytes at the start of the
    // file.
    QVERIFY(epub.stored.value(0));
    QCOMPARE(epub.entries.value(QStringLiteral("mimetype")), QByteArray("application/epub+zip"));
    // Offsets in a ZIP local file header: the signature is at 0, the length of the extra field at
    // 28, the entry name at 30. With no extra field the data follows the name directly, so the 8
    // bytes of the name and the 20 of the type make the 28 compared below.
    QCOMPARE(epub.firstHeader.mid(0, 4), QByteArray("PK\x03\x04"));
    QCOMPARE(epub.firstHeader.mid(28, 2), QByteArray(2, '\0'));
    QCOMPARE(epub.firstHeader.mid(30, 28), QByteArray("mimetypeapplication/epub+zip"));
    // Starts at 1 because the mimetype entry is the one that must not be compressed; the others
    // must be.
    for (int i = 1; i < epub.names.size(); ++i)
        QVERIFY2(!epub.stored.at(i), qPrintable(epub.names.at(i)));

    // The package: metadata, and a manifest that names every entry and only entries.
    QCOMPARE(epub.packagePath, QStringLiteral("OEBPS/content.opf"));
    QCOMPARE(epub.title, QStringLiteral("青山 <记> & \"续\""));
    QCOMPARE(epub.language, QStringLiteral("zh-CN"));
    QCOMPARE(epub.identifier, metadata().identifier);
    QCOMPARE(epub.uniqueIdentifierId, epub.identifierId);
    QCOMPARE(epub.modified, QStringLiteral("2025-03-04T05:06:07Z"));
    // These three entries are not in the manifest, so they are put in by hand before the
    // manifest's items are added.
    QStringList listed{QStringLiteral("mimetype"), QStringLiteral("META-INF/container.xml"),
                       epub.packagePath};
    for (const EpubFile::Item &item : qAsConst(epub.manifest)) {
        QVERIFY2(epub.entries.contains(item.href), qPrintable(item.href));
        listed.append(item.href);
    }
    QStringList names = epub.names;
    // Both lists are sorted because the order of the archive need not be that of the manifest.
    // Comparing whole lists also catches an entry that is there twice, which a lookup by name
    // would miss.
    names.sort();
    listed.sort();
    QCOMPARE(names, listed);

    // One document per piece given, in order; the part that continues a chapter has no heading.
    const QStringList documents = epub.spineDocuments();
    // Checked before the loop, which uses i as an index into lists of exactly three rows.
    QCOMPARE(documents.size(), 3);
    const QList<QStringList> paragraphs = {
        {QStringLiteral("山路很长。"), QStringLiteral("天黑了。")},
        {QStringLiteral("后半章。")},
        {QStringLiteral("完")}};
    // The empty string stands for the continuing document, which must have no h1 at all rather
    // than an empty one.
    const QStringList headings = {QStringLiteral("第一章 入山"), QString(),
                                  QStringLiteral("第二章 下山")};
    for (int i = 0; i < documents.size(); ++i) {
        const QString &path = documents.at(i);
        // The spine holds ids and documents holds the paths they lead to, in the same order, so
        // one index serves both.
        QCOMPARE(epub.item(epub.spine.at(i))->mediaType, QStringLiteral("application/xhtml+xml"));
        const QByteArray xhtml = epub.entries.value(path);
        QString error;
        QCOMPARE(EpubFile::texts(xhtml, QStringLiteral("p"), &error), paragraphs.at(i));
        QVERIFY2(error.isEmpty(), qPrintable(path + QLatin1String(": ") + error));
        QCOMPARE(EpubFile::texts(xhtml, QStringLiteral("h1")),
                 headings.at(i).isEmpty() ? QStringList() : QStringList{headings.at(i)});
        // The title element is needed even where there is no heading: documents 0 and 1 both carry
        // the first chapter's title, document 2 the second's.
        QCOMPARE(EpubFile::texts(xhtml, QStringLiteral("title")),
                 QStringList{i == 2 ? headings.at(2) : headings.at(0)});
        QCOMPARE(EpubFile::attributes(xhtml, QStringLiteral("html"), QStringLiteral("lang")),
                 QStringList{QStringLiteral("zh-CN")});
        // The link is relative to the document that holds it, so it is resolved against that path
        // before the style sheet is looked up. A link leading nowhere gives empty bytes and fails
        // the check.
        const QString css = EpubFile::resolve(
            path,
            EpubFile::attributes(xhtml, QStringLiteral("link"), QStringLiteral("href")).value(0));
        QVERIFY2(epub.entries.value(css).contains("text-indent: 2em"), qPrintable(css));
    }

    // Both tables of contents list every chapter, in order, and lead to its first document.
    const EpubFile::Item *nav = epub.itemWithProperty(QStringLiteral("nav"));
    QVERIFY(nav);
    const QByteArray navBytes = epub.entries.value(nav->href);
    QString navError;
    // Two entries for three documents: the continuing part is not listed, which is why index 1 is
    // passed over here and in the targets.
    QCOMPARE(EpubFile::texts(navBytes, QStringLiteral("a"), &navError),
             (QStringList{headings.at(0), headings.at(2)}));
    QVERIFY2(navError.isEmpty(), qPrintable(navError));
    QVERIFY(navBytes.contains("epub:type=\"toc\""));
    QStringList navTargets;
    for (const QString &href :
         EpubFile::attributes(navBytes, QStringLiteral("a"), QStringLiteral("href")))
        navTargets.append(EpubFile::resolve(nav->href, href));
    QCOMPARE(navTargets, (QStringList{documents.at(0), documents.at(2)}));

    const EpubFile::Item *ncx = epub.item(epub.spineToc);
    // Ends the test here if the spine names no table, before the pointer is used.
    QVERIFY(ncx);
    QCOMPARE(ncx->mediaType, QStringLiteral("application/x-dtbncx+xml"));
    const QByteArray ncxBytes = epub.entries.value(ncx->href);
    QString ncxError;
    QCOMPARE(EpubFile::texts(ncxBytes, QStringLiteral("navLabel"), &ncxError),
             (QStringList{headings.at(0), headings.at(2)}));
    QVERIFY2(ncxError.isEmpty(), qPrintable(ncxError));
    QStringList ncxTargets;
    for (const QString &src :
         EpubFile::attributes(ncxBytes, QStringLiteral("content"), QStringLiteral("src")))
        ncxTargets.append(EpubFile::resolve(ncx->href, src));
    // Links in each table are resolved against that table's own path, so the two lists can be
    // compared even if the tables lie in different folders.
    QCOMPARE(ncxTargets, navTargets);
    QCOMPARE(
        EpubFile::attributes(ncxBytes, QStringLiteral("navPoint"), QStringLiteral("playOrder")),
        (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    const QStringList metaNames =
        EpubFile::attributes(ncxBytes, QStringLiteral("meta"), QStringLiteral("name"));
    const QStringList metaContents =
        EpubFile::attributes(ncxBytes, QStringLiteral("meta"), QStringLiteral("content"));
    // Names and contents are paired by position, which holds as long as each meta element has both
    // attributes. If dtb:uid is missing, indexOf() gives -1, value() an empty string, and the
    // comparison fails.
    QCOMPARE(metaContents.value(metaNames.indexOf(QStringLiteral("dtb:uid"))), epub.identifier);
}

void TestEpubWriter::replacesAnEarlierFile()
{
    const QString target = m_dir->filePath(QStringLiteral("book.epub"));
    QFile earlier(target);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    // Opening the archive afterwards shows that the old bytes were replaced and not partly written
    // over.
    earlier.write("not an archive at all, and longer than the mimetype entry");
    earlier.close();
    QCOMPARE(
        write(target, {document(QStringLiteral("第一章"), QStringLiteral("正文"))}).result.status,
        EpubResult::Written);
    EpubFile epub;
    QVERIFY2(epub.open(target), qPrintable(epub.error()));
    QCOMPARE(
        EpubFile::texts(epub.entries.value(epub.spineDocuments().value(0)), QStringLiteral("p")),
        QStringList{QStringLiteral("正文")});
    QCOMPARE(folderEntries(m_dir->path()), QStringList{QStringLiteral("book.epub")});
}

// Rows for escaping(). The title and text go in as given; shownTitle is what the heading and both
// tables must read back as, and paragraphs holds one string for each p element expected.
void TestEpubWriter::escaping_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QStringList>("paragraphs");

    QTest::newRow("markup in a heading and a line")
        << QStringLiteral("第一章 <img src=x>") << QStringLiteral("a<b>&c</b>\n<script>x</script>")
        << QStringLiteral("第一章 <img src=x>")
        << QStringList{QStringLiteral("a<b>&c</b>"), QStringLiteral("<script>x</script>")};
    // What looks like an entity was typed as plain characters. The five characters of &amp; must
    // come back as five, which they do only if the ampersand itself is escaped.
    QTest::newRow("entities and quotes stay as typed")
        << QStringLiteral("\"甲\" & '乙' &amp;") << QStringLiteral("&lt; ]]> &#0; \"'")
        << QStringLiteral("\"甲\" & '乙' &amp;")
        << QStringList{QStringLiteral("&lt; ]]> &#0; \"'")};
    // The text goes through text16() because it holds U+0000; the title has none and can be read
    // up to its terminator.
    QTest::newRow("control characters dropped, tab kept")
        << QString::fromUtf16(u"第\u0001二章\u001f") << text16(u"一\u0000二\u0007三\t四\u001b"sv)
        << QStringLiteral("第二章") << QStringList{QStringLiteral("一二三\t四")};
    QTest::newRow("C1 controls and DEL dropped")
        << QStringLiteral("第三章") << QString::fromUtf16(u"\u0085甲\u007f乙\u009f")
        << QStringLiteral("第三章") << QStringList{QStringLiteral("甲乙")};
    // The lone surrogates are appended as QChar because a string literal cannot name them. U+20000
    // is a valid pair and stays, while U+1FFFE, also stored as a pair, is a noncharacter and goes.
    // Each lone half becomes one U+FFFD.
    QTest::newRow("noncharacters dropped, a lone surrogate replaced")
        << QStringLiteral("第四章")
        << QString::fromUtf16(u"甲\ufffe乙\uffff丙\ufdd0丁") + QChar(0xd800) +
               QStringLiteral("戊") + QChar(0xdc00) + QString::fromUcs4(U"\U00020000\U0001fffe己")
        << QStringLiteral("第四章")
        << QStringList{QStringLiteral("甲乙丙丁\ufffd戊\ufffd") +
                       QString::fromUcs4(U"\U00020000己")};
    // The last line still has its two spaces once the control character is dropped, so a line must
    // be judged empty after both dropping and trimming.
    QTest::newRow("a line of nothing but control characters gives no paragraph")
        << QStringLiteral("第五章") << QString::fromUtf16(u"\u0001\u0002\n正文\n \u0003 ")
        << QStringLiteral("第五章") << QStringList{QStringLiteral("正文")};
    // U+3000 is the ideographic space that Chinese text is indented with; it is trimmed like an
    // ordinary one. The blank lines between the paragraphs give no empty p.
    QTest::newRow("line ends and indentation trimmed")
        << QStringLiteral("  第六章  ")
        << QString::fromUtf16(u"\u3000\u3000第一段\r\n\r\n  第二段  \r\n\r\n")
        << QStringLiteral("第六章")
        << QStringList{QStringLiteral("第一段"), QStringLiteral("第二段")};
    // Nothing is left of this title after dropping and trimming, so the chapter shows its number,
    // here 1 as the only chapter.
    QTest::newRow("a title left empty shows its number")
        << QString::fromUtf16(u"\u0001 \u0002") << QStringLiteral("正文") << QStringLiteral("1")
        << QStringList{QStringLiteral("正文")};
}

// Writes one chapter for each row and parses every place its title appears in. A parse error and a
// changed text are checked separately, since badly escaped text can break the XML or quietly alter
// it.
void TestEpubWriter::escaping()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, shownTitle);
    QFETCH(QStringList, paragraphs);

    // The book is named as its one chapter is: dc:title shows the same text.
    EpubMetadata named = metadata();
    // The identifier from metadata() stays set; without it write() would put the default metadata
    // in place of this one.
    named.title = title;
    const QString target = m_dir->filePath(QStringLiteral("book.epub"));
    QCOMPARE(write(target, {document(title, text)}, EpubWriter::Progress(), nullptr, named)
                 .result.status,
             EpubResult::Written);
    EpubFile epub;
    QVERIFY2(epub.open(target), qPrintable(epub.error()));
    const QByteArray xhtml = epub.entries.value(epub.spineDocuments().value(0));
    QString error;
    // Names come in document order, so the exact list is known beforehand: six fixed elements and
    // one p for each paragraph. An img or script that got through as markup would add a name.
    const QStringList elements = EpubFile::elementNames(xhtml, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error + QLatin1String(": ") + QString::fromUtf8(xhtml)));
    // The text stays text: no element comes of it.
    QCOMPARE(elements,
             (QStringList{QStringLiteral("html"), QStringLiteral("head"), QStringLiteral("title"),
                          QStringLiteral("link"), QStringLiteral("body"), QStringLiteral("h1")} +
              QVector<QString>(paragraphs.size(), QStringLiteral("p")).toList()));
    QCOMPARE(EpubFile::texts(xhtml, QStringLiteral("h1")), QStringList{shownTitle});
    QCOMPARE(EpubFile::texts(xhtml, QStringLiteral("title")), QStringList{shownTitle});
    QCOMPARE(EpubFile::texts(xhtml, QStringLiteral("p")), paragraphs);

    const QByteArray nav = epub.entries.value(epub.itemWithProperty(QStringLiteral("nav"))->href);
    QCOMPARE(EpubFile::texts(nav, QStringLiteral("a"), &error), QStringList{shownTitle});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QByteArray ncx = epub.entries.value(epub.item(epub.spineToc)->href);
    QCOMPARE(EpubFile::texts(ncx, QStringLiteral("navLabel"), &error), QStringList{shownTitle});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A book title left empty is the identifier rather than nothing.
    QCOMPARE(epub.title, shownTitle == QLatin1String("1") ? named.identifier : shownTitle);
}

// The flag is raised from inside the progress callback, after the second of three documents, which
// makes the moment of the cancel exact without a second thread.
void TestEpubWriter::progressAndCancel()
{
    const QString target = m_dir->filePath(QStringLiteral("book.epub"));
    std::atomic<bool> cancel{false};
    QList<QPair<int, int>> reported;
    const Run run = write(
        target,
        {document(QStringLiteral("一"), QStringLiteral("甲")),
         document(QStringLiteral("二"), QStringLiteral("乙")),
         document(QStringLiteral("三"), QStringLiteral("丙"))},
        [&](int done, int total) {
            reported.append({done, total});
            if (done == 2)
                cancel = true;
        },
        &cancel);
    QCOMPARE(run.result.status, EpubResult::Cancelled);
    // Progress counts finished documents from 1, so the pair (2, 3) is the last one before the
    // cancel is seen.
    QCOMPARE(reported, (QList<QPair<int, int>>{{1, 3}, {2, 3}}));
    QCOMPARE(run.asked, 2); // looked at before each document: the third was never asked for
    QCOMPARE(folderEntries(m_dir->path()), QStringList());

    // Without a cancel every document is reported.
    reported.clear();
    // The second run is given the same flag and would stop at once if it were still set.
    cancel = false;
    const Run whole = write(
        target,
        {document(QStringLiteral("一"), QStringLiteral("甲")),
         document(QStringLiteral("二"), QStringLiteral("乙"))},
        [&](int done, int total) {
            reported.append({done, total});
        },
        &cancel);
    QCOMPARE(whole.result.status, EpubResult::Written);
    QCOMPARE(reported, (QList<QPair<int, int>>{{1, 2}, {2, 2}}));
}

// The flag is set before the export starts, so the cancel comes before any document; the book
// already under that name must keep its bytes.
void TestEpubWriter::cancelKeepsAnEarlierFile()
{
    const QString target = m_dir->filePath(QStringLiteral("book.epub"));
    QFile earlier(target);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier export");
    earlier.close();
    std::atomic<bool> cancel{true};
    QCOMPARE(write(target, {document(QStringLiteral("一"), QStringLiteral("甲"))},
                   EpubWriter::Progress(), &cancel)
                 .result.status,
             EpubResult::Cancelled);
    QCOMPARE(folderEntries(m_dir->path()), QStringList{QStringLiteral("book.epub")});
    // Opens the path anew, so this reads whatever file now has the name.
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("an earlier export"));
}

// The second of three documents fails in the callback. The callback's own message must reach the
// result unchanged, and the third document must not be asked for.
void TestEpubWriter::documentFailure()
{
    const QString target = m_dir->filePath(QStringLiteral("book.epub"));
    int asked = 0;
    const EpubWriter writer(metadata(), EpubStyle());
    const EpubResult result = writer.write(target, 3, [&](EpubDocument &next, QString *error) {
        if (++asked == 2) {
            *error = QStringLiteral("The book went away.");
            // Returning false stops the export; the text put into error just before it is what the
            // result reports.
            return false;
        }
        next = document(QStringLiteral("一"), QStringLiteral("甲"));
        return true;
    });
    QCOMPARE(result.status, EpubResult::Failed);
    QCOMPARE(result.error, QStringLiteral("The book went away."));
    QCOMPARE(asked, 2);
    QCOMPARE(folderEntries(m_dir->path()), QStringList());
}

void TestEpubWriter::unwritableFolder()
{
    const QString folder = m_dir->filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(folder));
    // Root passes every permission bit: a read-only memory file system stands in for the folder.
    std::unique_ptr<ScratchMount> mount;
    if (ScratchMount::isRoot()) {
        // Held by a pointer declared outside this block, so the mount lasts until the test returns
        // and not just to the end of the branch.
        mount.reset(new ScratchMount(folder, 1024));
        if (!mount->mounted() || !mount->makeReadOnly())
            QSKIP("running as root where no memory file system may be mounted");
    } else {
        // Read and execute without write: the folder can still be listed and entered, but no file
        // can be made in it.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    const Run run = write(QDir(folder).filePath(QStringLiteral("book.epub")),
                          {document(QStringLiteral("一"), QStringLiteral("甲"))});
    // Done before the checks, because a failing QCOMPARE returns from the function and would leave
    // the folder locked. The result is not looked at: in the root case the folder is a read-only
    // mount and the change is refused.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(run.result.status, EpubResult::Failed);
    QCOMPARE(run.result.error, QStringLiteral("The folder “%1” cannot be written to.")
                                   .arg(QDir::toNativeSeparators(folder)));
    QCOMPARE(run.asked, 0); // found out before any chapter is read
    QCOMPARE(folderEntries(folder), QStringList());
}

void TestEpubWriter::fullDisk()
{
    if (!ScratchMount::isRoot())
        QSKIP("a full disk is made with a small memory file system, which only root may mount");
    const QString folder = m_dir->filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(folder));
    // A character drawn from 0x5000 = 20480 values carries about 14.3 bits, so 350000 of them
    // cannot shrink below some 626 KB. One document would fit on this disk, but three need about
    // 1.9 MB, so the space runs out part way through the book.
    ScratchMount mount(folder, 1024);
    if (!mount.mounted())
        QSKIP("running as root where no memory file system may be mounted");
    // About 3 MB of text that deflate cannot bring under the disk's 1 MB.
    const Run run = write(QDir(folder).filePath(QStringLiteral("book.epub")),
                          {document(QStringLiteral("一"), incompressibleText(350000, 1)),
                           document(QStringLiteral("二"), incompressibleText(350000, 2)),
                           document(QStringLiteral("三"), incompressibleText(350000, 3))});
    QCOMPARE(run.result.status, EpubResult::Failed);
    // A full disk has its own message, apart from that for a folder that cannot be written to.
    QCOMPARE(run.result.error,
             QStringLiteral("There is not enough free space in “%1” for the book.")
                 .arg(QDir::toNativeSeparators(folder)));
    // The part already written must be gone too, or it would go on filling the disk.
    QCOMPARE(folderEntries(folder), QStringList());
}

void TestEpubWriter::writeFailure()
{
    // A write the system refuses part way, without root: a limit on the size of files this
    // process writes (the signal it raises is ignored, so the write fails with EFBIG instead).
    const QString target = m_dir->filePath(QStringLiteral("book.epub"));
    struct rlimit was;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &was), 0);
    // Must come before the write: the default action of SIGXFSZ ends the process, and the test
    // with it.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = was;
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be set
    // again without root. The 200000 characters need at least 350 KB, well over these 64 KB.
    limited.rlim_cur = 64 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const Run run = write(target, {document(QStringLiteral("一"), incompressibleText(200000, 4))});
    // Limit and handler are put back before any check, since a failing check returns at once and
    // would leave them in force for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, handler);
    QCOMPARE(run.result.status, EpubResult::Failed);
    // Only the start is compared, because the reason after the colon comes from the system and its
    // wording may differ.
    QVERIFY2(
        run.result.error.startsWith(
            QStringLiteral("“%1” could not be written: ").arg(QDir::toNativeSeparators(target))),
        qPrintable(run.result.error));
    QCOMPARE(folderEntries(m_dir->path()), QStringList());
}

// The identifier must depend on the key alone: the same key gives the same one again, and a key
// that differs in its last digit gives another.
void TestEpubWriter::identifier()
{
    const QString first = EpubWriter::identifierFor(QStringLiteral("1048576-00ff"));
    QCOMPARE(EpubWriter::identifierFor(QStringLiteral("1048576-00ff")), first);
    QVERIFY(EpubWriter::identifierFor(QStringLiteral("1048576-00fe")) != first);
    // A name-based UUID of version 5 with the standard variant, as a URN.
    static const QRegularExpression uuid(QStringLiteral(
        "^urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QVERIFY2(uuid.match(first).hasMatch(), qPrintable(first));
}

// Runs on QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestEpubWriter)
#include "tst_epubwriter.moc"
