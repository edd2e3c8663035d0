// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "core/book/bookbrowser.h"
#include "storedbook.h"
#include "messagecapture.h"
#include "core/encoding/bookencoding.h"
#include "core/encoding/gbkbookcodec.h"
#include "core/settings/chapterrulestore.h"
#include "core/settings/readerconfig.h"

#include <cmath>
#include <limits>
#include <memory>

namespace
{

QByteArray u8(const char16_t *text)
{
    return QString::fromUtf16(text).toUtf8();
}
QString str(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// A codec by the name a table gives; the GBK books' codec is known to Qt once made.
QTextCodec *codecNamed(const QByteArray &name)
{
    QTextCodec *gbk = GbkBookCodec::instance();
    return name == gbk->name() ? gbk : QTextCodec::codecForName(name);
}

// Ten pages: the preamble and nine chapters.
QByteArray tenPages()
{
    QByteArray bytes = u8(u"序言\n");
    for (int i = 1; i <= 9; ++i)
        bytes += u8(u"第%1章\n正文\n").replace("%1", QByteArray::number(i));
    return bytes;
}

} // namespace

// The engine's count of pagings, and whether a prepared paging is held.
struct BookBrowserTestAccess {
    static int pagings() { return BookBrowser::_pagingCount; }
    static bool pagingPrepared() { return BookBrowser::_pagingPrepared(); }
};

class TestBookBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void paging_data();
    void paging();
    void emptyNameOpensCurrentBook();
    void noBook();

    void pageContent();
    void blankPagesPassedOver();
    void pagePreview();

    void movesStorePosition();
    void moveToRatio_data();
    void moveToRatio();
    void storedPositionPastTheEnd();
    void storedPositionAtIntLimits_data();
    void storedPositionAtIntLimits();
    void reservedBookName();
    void backslashInName();
    void percentNamesAreTwoBooks();

    void headingRule_data();
    void headingRule();
    void chapterRules_data();
    void chapterRules();
    void otherEncodings_data();
    void otherEncodings();
    void gb18030TextInAGbkBook();
    void chosenEncoding();
    void pageAtByte();

    void missingFile();
    void unreadableFile();
    void randomBytes();
    void fileDeletedAfterPaging();
    void fileTruncatedAfterPaging();

    void reopen_data();
    void reopen();
    void toldBookKeepsNothing();
    void preparedPaging_data();
    void preparedPaging();
    void preparedPagingEndedByABookThatStops_data();
    void preparedPagingEndedByABookThatStops();

private:
    std::unique_ptr<BookBrowser> open(const QString &name, const QByteArray &bytes);
    QString path(const QString &name) const
    {
        return m_dir->filePath(name + QStringLiteral(".txt"));
    }
    QVariant stored(const QString &name) const
    {
        return ReaderConfig::Instance()->value(ConfigKeys::ReadingGroup, name);
    }
    QString settingsFile() const
    {
        return m_dir->filePath(QStringLiteral("config/quorvel/quorvel-bramoli.conf"));
    }
    // The settings file as the settings layer writes it, for cases about the stored layout.
    bool writeSettings(const QByteArray &ini) const;
    QByteArray readSettings() const;
    bool writeBook(const QString &fileName, const QByteArray &bytes) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestBookBrowser::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-bramoli"));
    ReaderConfig::Instance();
}

void TestBookBrowser::init()
{
    // A settings file and book files of its own for every case.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir->filePath("config"));
}

void TestBookBrowser::cleanup()
{
    m_dir.reset();
}

// Writes the book file, records it in the library and opens it.
std::unique_ptr<BookBrowser> TestBookBrowser::open(const QString &name, const QByteArray &bytes)
{
    QFile file(path(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return nullptr;
    file.close();
    ReaderConfig::Instance()->setValue(ConfigKeys::LibraryGroup, name, path(name));
    return ReadingSession::open(name);
}

bool TestBookBrowser::writeSettings(const QByteArray &ini) const
{
    QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
    QFile file(settingsFile());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(ini) == ini.size();
}

QByteArray TestBookBrowser::readSettings() const
{
    QFile file(settingsFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TestBookBrowser::writeBook(const QString &fileName, const QByteArray &bytes) const
{
    QFile file(m_dir->filePath(fileName));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Books in other heading styles than the standard one's: a new book gets the rule that scores
// best, its long chapters cut, and keeps both; a stored rule holds; the user's corrections come
// on top. Opened again with a position, the book has the same pages.
void TestBookBrowser::chapterRules_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("storedRule");
    QTest::addColumn<QString>("corrections");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("ruleAfter");

    const QString filler = QString(400, QChar(0x96e8)) + QLatin1Char('\n');
    const auto book = [&filler](const QStringList &headings) {
        QString text = QStringLiteral("书名\n");
        for (const QString &heading : headings)
            text += heading + QLatin1Char('\n') + filler + filler;
        return text.toUtf8();
    };
    QStringList numerals;
    for (const char16_t *n : {u"一〇一", u"一〇二", u"一〇三", u"一〇四", u"一〇五", u"一〇六"})
        numerals << QStringLiteral("第%1回 雪夜").arg(QString::fromUtf16(n));
    QStringList english;
    for (int i = 1; i <= 6; ++i)
        english << QStringLiteral("Chapter %1 Snow").arg(i);

    QTest::newRow("new book, wider numerals")
        << book(numerals) << QString() << QString() << numerals << QStringLiteral("numerals");
    QTest::newRow("new book, Chapter N")
        << book(english) << QString() << QString() << english << QStringLiteral("english");
    // 120,000 characters and no heading: cut in three, titled by the book's name.
    QTest::newRow("new book without headings, cut")
        << filler.repeated(300).toUtf8() << QString() << QString()
        << QStringList{QStringLiteral("rules (2)"), QStringLiteral("rules (3)")}
        << QStringLiteral("standard;50000");
    QTest::newRow("stored rule holds") << book(english) << QStringLiteral("english") << QString()
                                       << english << QStringLiteral("english");
    // A stored rule that finds nothing here: the standard pages, the choice kept.
    QTest::newRow("stored rule finds nothing")
        << book(english) << QStringLiteral("brackets") << QString() << QStringList()
        << QStringLiteral("brackets");
    // The second heading taken back, a line of the first chapter made one (byte 5 + the first
    // heading's line).
    const QByteArray bytes = book(english);
    const qint64 second = bytes.indexOf("Chapter 2");
    const qint64 line = bytes.indexOf('\n', bytes.indexOf("Chapter 1")) + 1;
    QTest::newRow("corrections on top")
        << bytes << QStringLiteral("english") << QStringLiteral("+%1 -%2").arg(line).arg(second)
        << QStringList{english.at(0), QString(59, QChar(0x96e8)) + QChar(0x2026)} + english.mid(2)
        << QStringLiteral("english");
}

void TestBookBrowser::chapterRules()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, storedRule);
    QFETCH(QString, corrections);
    QFETCH(QStringList, titles);
    QFETCH(QString, ruleAfter);
    const QString name = QStringLiteral("rules");
    ReaderConfig *config = ReaderConfig::Instance();
    if (!storedRule.isEmpty()) {
        config->setBookPosition(name, 1);
        config->setValue(ConfigKeys::HeadingsGroup, name, storedRule);
    }
    const ChapterRuleStore store(config);
    store.setCorrections(name, HeadingCorrections::fromValue(corrections));

    const auto book = open(name, bytes);
    QVERIFY(book);
    QCOMPARE(QStringList(book->pageTitles), QStringList{QStringLiteral("First Page")} + titles);
    QCOMPARE(config->bookHeadings(name), ruleAfter);
    QVERIFY(book->pagingProblem.isEmpty());
    QVERIFY(ReadingSession::reopen(*book) || config->currentBook() != name);
    config->setBookPosition(name, 1);
    QCOMPARE(StoredBook(name).pageTitles, book->pageTitles);
    // Other corrections make other pages: the book may not stand for itself any more.
    config->setCurrentBook(name);
    QVERIFY(ReadingSession::reopen(*book));
    store.setCorrections(name, HeadingCorrections::fromValue(QStringLiteral("+1")));
    QVERIFY(!ReadingSession::reopen(*book));
}

void TestBookBrowser::paging_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<qint64>>("positions");

    const QString first = QStringLiteral("First Page");
    QTest::newRow("no heading: one page")
        << "plain" << u8(u"只有正文。\n没有章节。\n") << QByteArray("UTF-8") << QStringList{first}
        << QList<qint64>{0};
    QTest::newRow("empty file: one page")
        << "empty" << QByteArray() << QByteArray("UTF-8") << QStringList{first} << QList<qint64>{0};
    QTest::newRow("heading first: empty page 0")
        << "early" << u8(u"第一章 开端\n正文\n") << QByteArray("UTF-8")
        << QStringList{first, str(u"第一章 开端")} << QList<qint64>{0, 0};
    QTest::newRow("book name cut, compared with case")
        << "Foo" << u8(u"Foo 第一章 开端\nFOO 第二章 风起\n") << QByteArray("UTF-8")
        << QStringList{first, str(u"第一章 开端")} << QList<qint64>{0, 0};
    QTest::newRow("table of contents and repeated headings")
        << "toc" << u8(u"目录\n第一章\n第二章\n第一章\n甲\n第二章\n乙\n") << QByteArray("UTF-8")
        << QStringList{first, str(u"第一章"), str(u"第二章"), str(u"第一章"), str(u"第二章")}
        << QList<qint64>{0, 7, 17, 27, 41};
    QTest::newRow("CRLF") << "crlf" << u8(u"序\r\n第一章\r\n正文\r\n第二章\r\n")
                          << QByteArray("UTF-8")
                          << QStringList{first, str(u"第一章"), str(u"第二章")}
                          << QList<qint64>{0, 5, 24};
    QTest::newRow("GBK") << "gbk"
                         << QTextCodec::codecForName("GBK")->fromUnicode(
                                str(u"序\n第一章 开端\n正文\n"))
                         << QByteArray("GB18030-GBK") << QStringList{first, str(u"第一章 开端")}
                         << QList<qint64>{0, 3};
    QTest::newRow("no line end at all")
        << "oneline" << u8(u"第一章 无行尾") << QByteArray("UTF-8")
        << QStringList{first, str(u"第一章 无行尾")} << QList<qint64>{0, 0};
    // Text mode splits lines at '\n' only: the file is one line, too long for a heading.
    QTest::newRow("only CR line ends")
        << "mac"
        << u8(u"序\r第一章 "
              u"开端\r这一行的正文相当长，远远超过了五十个字符的限制，所以整个文件只算一页而已。\r")
        << QByteArray("UTF-8") << QStringList{first} << QList<qint64>{0};
}

void TestBookBrowser::paging()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, codec);
    QFETCH(QStringList, titles);
    QFETCH(QList<qint64>, positions);

    const auto book = open(name, bytes);
    QVERIFY(book);
    QCOMPARE(book->bookName, name);
    QVERIFY(book->bookFile);
    QVERIFY(book->textCodec);
    QCOMPARE(book->textCodec->name(), codec);
    QCOMPARE(QStringList(book->pageTitles), titles);
    QCOMPARE(book->pagePositions, positions);
    QCOMPARE(book->currentPage, 0);
    QCOMPARE(book->pageTitle(titles.size() - 1), titles.last());
    QCOMPARE(book->pageTitle(titles.size()), QString());
    QCOMPARE(book->pageTitle(-1), QString());
    // Page by page, the pages give back the whole file.
    QString all;
    for (int i = 0; i < titles.size(); ++i)
        all += book->pagePreview(
            i,
            int(i + 1 < positions.size() ? positions.at(i + 1) - positions.at(i) : bytes.size()));
    QCOMPARE(all, codecNamed(codec)->toUnicode(bytes));
}

void TestBookBrowser::emptyNameOpensCurrentBook()
{
    ReaderConfig::Instance()->setCurrentBook(QStringLiteral("current"));
    QVERIFY(open(QStringLiteral("current"), u8(u"序\n第一章\n")));
    const StoredBook book{QString()};
    QCOMPARE(book.bookName, QStringLiteral("current"));
    QCOMPARE(book.pageTitles.size(), 2);
}

void TestBookBrowser::noBook()
{
    MessageCapture capture;
    StoredBook none{QString()};
    StoredBook unknown{QStringLiteral("unknown")};
    for (BookBrowser *book : {&none, &unknown}) {
        QVERIFY(!book->bookFile);
        QVERIFY(!book->textCodec);
        QVERIFY(book->pageTitles.isEmpty());
        QVERIFY(book->pagePositions.isEmpty());
        QCOMPARE(book->pageContent(0), QString());
        QCOMPARE(book->pagePreview(0, 800), QString());
        QVERIFY(!book->moveNext());
        QVERIFY(!book->movePrevious());
        QVERIFY(!book->moveToPage(0));
        QVERIFY(!book->moveToRatio(0.5f));
    }
    QVERIFY(capture.debugLines().isEmpty());
    QVERIFY(!stored(QStringLiteral("unknown")).isValid());
}

void TestBookBrowser::pageContent()
{
    const QByteArray chapter1 = u8(u"第一章 开端\r\n　　他来了。\r\n");
    const QByteArray chapter2 = u8(u"第二章 风起\r\n　　风起了。");
    const auto book = open(QStringLiteral("content"), chapter1 + chapter2);
    QVERIFY(book);
    QCOMPARE(book->pageTitles.size(), 3);
    // Page 0 is empty and shows chapter one; the reading position does not move.
    QCOMPARE(book->pageContent(0), QString::fromUtf8(chapter1));
    QCOMPARE(book->currentPage, 0);
    QCOMPARE(book->pageContent(1), QString::fromUtf8(chapter1));
    QCOMPARE(book->pageContent(2), QString::fromUtf8(chapter2));
    QCOMPARE(book->pageContent(3), QString());
    QCOMPARE(book->pageContent(-1), QString());

    // The byte-order mark is not part of the text.
    const auto bom = open(QStringLiteral("bom"), "\xEF\xBB\xBF" + u8(u"序言\n第一章\n正文\n"));
    QVERIFY(bom);
    QCOMPARE(bom->textCodec->name(), QByteArray("UTF-8"));
    QCOMPARE(bom->pageContent(0), str(u"序言\n"));
    QCOMPARE(bom->pagePositions, (QList<qint64>{0, 10}));
}

// Only page 0 can be blank in a file as it was paged; later blank pages come from a file
// rewritten in place, which is also how the reader meets them.
void TestBookBrowser::blankPagesPassedOver()
{
    const auto book =
        open(QStringLiteral("blank"), u8(u"\n\n第一章\n第二章\n第三章\n正文\n第四章\n"));
    QVERIFY(book);
    QCOMPARE(book->pageTitles.size(), 5);
    QCOMPARE(book->pageContent(0), str(u"第一章\n"));

    QFile file(path(QStringLiteral("blank")));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(book->pagePositions.at(1)));
    file.write(QByteArray(int(book->pagePositions.at(3) - book->pagePositions.at(1)), ' '));
    QVERIFY(file.seek(book->pagePositions.at(4)));
    file.write(QByteArray(int(file.size() - book->pagePositions.at(4)), '\t'));
    file.close();

    QCOMPARE(book->pageContent(1), str(u"第三章\n正文\n"));
    QCOMPARE(book->pageContent(0), str(u"第三章\n正文\n"));
    QCOMPARE(book->pageContent(4), QString());
    QCOMPARE(book->currentPage, 0);
}

void TestBookBrowser::pagePreview()
{
    const auto book = open(QStringLiteral("preview"), u8(u"第一章\n甲乙\n第二章\n丙丁\n"));
    QVERIFY(book);
    QCOMPARE(book->pageTitles.size(), 3);
    // A book that begins with a heading: the heading line and chapter one.
    QCOMPARE(book->pagePreview(0, 800), str(u"第一章\n甲乙\n第二章\n丙丁\n"));
    // Runs on into the next page.
    QCOMPARE(book->pagePreview(1, 23), str(u"第一章\n甲乙\n第二"));
    // A character cut by the limit ends as replacement characters.
    const QString cut = book->pagePreview(2, 11);
    QVERIFY2(cut.startsWith(str(u"第二章\n")) && cut.size() > 4, qPrintable(cut));
    for (const QChar c : cut.mid(4))
        QCOMPARE(c, QChar(QChar::ReplacementCharacter));
    QCOMPARE(book->pagePreview(2, 0), QString());
    QCOMPARE(book->pagePreview(2, -5), QString());
    QCOMPARE(book->pagePreview(3, 800), QString());
    QCOMPARE(book->pagePreview(-1, 800), QString());
}

void TestBookBrowser::movesStorePosition()
{
    const QString name = QStringLiteral("moves");
    const auto book = open(name, u8(u"序\n第一章\n甲\n第二章\n乙\n"));
    QVERIFY(book);
    QCOMPARE(book->pageTitles.size(), 3);
    QVERIFY(!stored(name).isValid());

    QVERIFY(!book->movePrevious());
    QVERIFY(!stored(name).isValid());
    QVERIFY(book->moveNext());
    QCOMPARE(stored(name).toInt(), 1);
    QVERIFY(book->moveNext());
    QCOMPARE(book->currentPage, 2);
    QCOMPARE(stored(name).toInt(), 2);
    QVERIFY(!book->moveNext());
    QCOMPARE(book->currentPage, 2);
    QVERIFY(book->movePrevious());
    QCOMPARE(stored(name).toInt(), 1);
    QVERIFY(!book->moveToPage(3));
    QVERIFY(!book->moveToPage(-1));
    QCOMPARE(stored(name).toInt(), 1);
    QVERIFY(book->moveToPage(0));
    QCOMPARE(stored(name).toInt(), 0);
    QVERIFY(book->moveToPage(0));

    // The stored page is where the book opens next time.
    QVERIFY(book->moveToPage(2));
    const StoredBook again(name);
    QCOMPARE(again.currentPage, 2);

    // One page: nowhere to go but page 0.
    const auto single = open(QStringLiteral("single"), u8(u"只有一页\n"));
    QVERIFY(single);
    QVERIFY(!single->moveNext());
    QVERIFY(!single->movePrevious());
    QVERIFY(single->moveToRatio(0.7f));
    QCOMPARE(single->currentPage, 0);
}

void TestBookBrowser::moveToRatio_data()
{
    QTest::addColumn<float>("ratio");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<int>("page");

    QTest::newRow("0.5") << 0.5f << true << 4;
    QTest::newRow("1.0") << 1.0f << true << 9;
    QTest::newRow("0.0") << 0.0f << true << 0;
    QTest::newRow("0.99") << 0.99f << true << 8;
    QTest::newRow("1.5") << 1.5f << false << 3;
    QTest::newRow("-0.1") << -0.1f << false << 3;
    QTest::newRow("NaN") << std::nanf("") << false << 3;
}

void TestBookBrowser::moveToRatio()
{
    QFETCH(float, ratio);
    QFETCH(bool, moved);
    QFETCH(int, page);

    const QString name = QStringLiteral("ratio");
    const auto book = open(name, tenPages());
    QVERIFY(book);
    QCOMPARE(book->pageTitles.size(), 10);
    QVERIFY(book->moveToPage(3));
    QCOMPARE(book->moveToRatio(ratio), moved);
    QCOMPARE(book->currentPage, page);
    QCOMPARE(stored(name).toInt(), page);
}

void TestBookBrowser::storedPositionPastTheEnd()
{
    const QString name = QStringLiteral("shrunk");
    ReaderConfig::Instance()->setBookPosition(name, 7);
    const auto book = open(name, u8(u"序\n第一章\n第二章\n第三章\n第四章\n"));
    QVERIFY(book);
    QCOMPARE(book->pageTitles.size(), 5);
    QCOMPARE(book->currentPage, 7);
    QCOMPARE(book->pageContent(book->currentPage), QString());

    // Nowhere further to go; going back lands on the last page, which the reader can show,
    // rather than storing pages that no longer exist one by one.
    QVERIFY(!book->moveNext());
    QCOMPARE(book->currentPage, 7);
    QCOMPARE(stored(name).toInt(), 7);
    QVERIFY(book->movePrevious());
    QCOMPARE(book->currentPage, 4);
    QCOMPARE(stored(name).toInt(), 4);
    QVERIFY(book->movePrevious());
    QCOMPARE(book->currentPage, 3);
    QVERIFY(book->moveToRatio(1.0f));
    QCOMPARE(book->currentPage, 4);
    QCOMPARE(stored(name).toInt(), 4);
    QVERIFY(!book->moveNext());
}

void TestBookBrowser::storedPositionAtIntLimits_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("next");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<int>("backTo"); // where a move back lands: the last page, from past it

    const int max = std::numeric_limits<int>::max();
    const int min = std::numeric_limits<int>::min();
    // The largest int has no page number (index + 1): it is kept one below, in memory only.
    QTest::newRow("largest int") << QByteArray("2147483647") << max - 1 << QString() << false
                                 << true << 9;
    QTest::newRow("largest int - 1")
        << QByteArray("2147483646") << max - 1 << QString() << false << true << 9;
    QTest::newRow("last page") << QByteArray("9") << 9 << str(u"第9章\n正文\n") << false << true
                               << 8;
    QTest::newRow("-1") << QByteArray("-1") << -1 << QString() << true << false << -1;
    QTest::newRow("smallest int") << QByteArray("-2147483648") << min << QString() << true << false
                                  << min;
    // Neither converts to an int; the settings layer alone would wrap them around.
    QTest::newRow("above int") << QByteArray("4294967303") << 0 << str(u"序言\n") << true << false
                               << 0;
    QTest::newRow("below int") << QByteArray("-2147483649") << 0 << str(u"序言\n") << true << false
                               << 0;
    QTest::newRow("text") << QByteArray("page") << 0 << str(u"序言\n") << true << false << 0;
}

// Every stored position opens the book; a move either is refused and stores nothing, or is
// one page and stores it.
void TestBookBrowser::storedPositionAtIntLimits()
{
    QFETCH(QByteArray, value);
    QFETCH(int, page);
    QFETCH(QString, text);
    QFETCH(bool, next);
    QFETCH(bool, previous);
    QFETCH(int, backTo);

    QVERIFY(writeBook(QStringLiteral("limits.txt"), tenPages()));
    const QByteArray file = m_dir->path().toLatin1() + "/limits.txt";
    // Two names for the same file, one for each direction.
    const QByteArray ini = "[Library]\nback=" + file + "\nforth=" + file +
                           "\n\n[Reading]\nback=" + value + "\nforth=" + value + "\n";
    QVERIFY(writeSettings(ini));

    StoredBook forth(QStringLiteral("forth"));
    QVERIFY(forth.textCodec);
    QCOMPARE(forth.pageTitles.size(), 10);
    QCOMPARE(forth.currentPage, page);
    QCOMPARE(forth.pageContent(forth.currentPage), text);
    QCOMPARE(forth.pagePreview(forth.currentPage, 800).isEmpty(), text.isEmpty());
    QCOMPARE(forth.pageTitle(forth.currentPage).isEmpty(), text.isEmpty());
    QCOMPARE(readSettings(), ini);

    QCOMPARE(forth.moveNext(), next);
    if (next) {
        QCOMPARE(forth.currentPage, page + 1);
        QCOMPARE(stored(QStringLiteral("forth")).toLongLong(), qint64(page) + 1);
    } else {
        QCOMPARE(forth.currentPage, page);
        QCOMPARE(readSettings(), ini);
    }

    const QByteArray beforeBack = readSettings();
    StoredBook back(QStringLiteral("back"));
    QCOMPARE(back.currentPage, page);
    QCOMPARE(back.movePrevious(), previous);
    QCOMPARE(back.currentPage, backTo);
    if (previous) {
        QCOMPARE(stored(QStringLiteral("back")).toInt(), backTo);
    } else {
        QCOMPARE(back.currentPage, page);
        QCOMPARE(readSettings(), beforeBack);
    }

    // Page number and ratio bring the position back among the pages.
    QVERIFY(back.moveToPage(3));
    QCOMPARE(stored(QStringLiteral("back")).toInt(), 3);
    QVERIFY(forth.moveToRatio(1.0f));
    QCOMPARE(stored(QStringLiteral("forth")).toInt(), 9);

    // The largest int set by hand is refused too, without forming its successor; back from
    // there is the last page.
    forth.currentPage = std::numeric_limits<int>::max();
    QVERIFY(!forth.moveNext());
    QVERIFY(forth.movePrevious());
    QCOMPARE(forth.currentPage, 9);
    forth.currentPage = std::numeric_limits<int>::min();
    QVERIFY(!forth.movePrevious());
    QCOMPARE(forth.currentPage, std::numeric_limits<int>::min());
}

// A book named after a reading setting neither reads that setting as its page nor
// overwrites it.
void TestBookBrowser::reservedBookName()
{
    QVERIFY(writeBook(QStringLiteral("FontSize.txt"), tenPages()));
    const QByteArray dir = m_dir->path().toLatin1();
    const QByteArray ini = "[Library]\nFontSize=" + dir +
                           "/FontSize.txt\n\n"
                           "[Reading]\nCurrentBook=FontSize\nFontSize=3\n";
    QVERIFY(writeSettings(ini));
    StoredBook book{QString()};
    QCOMPARE(book.bookName, ConfigKeys::FontSize);
    QCOMPARE(book.pageTitles.size(), 10);
    QCOMPARE(book.currentPage, 0);
    QVERIFY(book.moveNext());
    QVERIFY(book.moveToPage(5));
    QVERIFY(book.moveToRatio(1.0f));
    QVERIFY(book.movePrevious());
    QCOMPARE(book.currentPage, 8);
    QCOMPARE(readSettings(), ini);
}

// A backslash is part of the key as the settings layer keeps it ("a%5Cb" in the file).
void TestBookBrowser::backslashInName()
{
    QVERIFY(writeBook(QStringLiteral("a\\b.txt"), tenPages()));
    const QByteArray dir = m_dir->path().toLatin1();
    QVERIFY(writeSettings("[Library]\na%5Cb=" + dir + "/a\\\\b.txt\n\n[Reading]\na%5Cb=2\n"));
    const QString name = QStringLiteral("a\\b");
    StoredBook book(name);
    QCOMPARE(book.pageTitles.size(), 10);
    QCOMPARE(book.currentPage, 2);
    QCOMPARE(book.pageContent(book.currentPage), str(u"第2章\n正文\n"));
    QVERIFY(book.moveNext());
    QCOMPARE(readSettings(), "[Library]\na%5Cb=" + dir + "/a\\\\b.txt\n\n[Reading]\na%5Cb=3\n");
    QCOMPARE(StoredBook(name).currentPage, 3);
}

// '%' is not an escape of the program's own: these are two books with two files.
void TestBookBrowser::percentNamesAreTwoBooks()
{
    QVERIFY(writeBook(QStringLiteral("x%2Fy.txt"), u8(u"上\n第一章 大写\n")));
    QVERIFY(writeBook(QStringLiteral("x%2fy.txt"), u8(u"下\n第一章 小写\n第二章\n")));
    const QByteArray dir = m_dir->path().toLatin1();
    const QByteArray library =
        "[Library]\nx%252Fy=" + dir + "/x%2Fy.txt\nx%252fy=" + dir + "/x%2fy.txt\n\n";
    QVERIFY(writeSettings(library + "[Reading]\nx%252Fy=1\n"));
    QCOMPARE(ReaderConfig::Instance()->allKeys(ConfigKeys::LibraryGroup),
             QStringList({QStringLiteral("x%2Fy"), QStringLiteral("x%2fy")}));

    StoredBook upper(QStringLiteral("x%2Fy"));
    QCOMPARE(upper.pageTitles, (QList<QString>{QStringLiteral("First Page"), str(u"第一章 大写")}));
    QCOMPARE(upper.currentPage, 1);
    StoredBook lower(QStringLiteral("x%2fy"));
    QCOMPARE(lower.pageTitles,
             (QList<QString>{QStringLiteral("First Page"), str(u"第一章 小写"), str(u"第二章")}));
    QCOMPARE(lower.currentPage, 0);
    QVERIFY(lower.moveToPage(2));
    QCOMPARE(readSettings(), library + "[Reading]\nx%252Fy=1\nx%252fy=2\n");
}

void TestBookBrowser::headingRule_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QVariant>("position"); // stored before the book opens; invalid: none
    QTest::addColumn<QString>("storedRule");
    QTest::addColumn<QStringList>("titles"); // beside "First Page"
    QTest::addColumn<bool>("labels");
    QTest::addColumn<QString>("ruleAfter"); // what "Headings" holds for the book afterwards

    const QString labels = ConfigKeys::LabelledHeadings;
    const QString standard = ConfigKeys::StandardHeadings;
    const QByteArray plain = u8(u"序\n第一回 甲\n文\n第二回 乙\n文\n");
    const QByteArray labelled = u8(u"序\n正文 第一回 甲\n文\n正文 第二回 乙\n文\n");
    const QByteArray mixed =
        u8(u"目录\n第一回 甲\n第二回 乙\n正文 第一回 甲\n文\n正文 第二回 乙\n");
    const QStringList plainTitles{str(u"第一回 甲"), str(u"第二回 乙")};
    const QStringList labelledTitles{str(u"正文 第一回 甲"), str(u"正文 第二回 乙")};
    const QVariant none;

    QTest::newRow("headings only")
        << plain << none << QString() << plainTitles << false << QString();
    QTest::newRow("no headings at all")
        << u8(u"序\n正文\n文\n") << none << QString() << QStringList() << false << QString();
    // The standard rule finds none: the book had one page, every position in it is page 0.
    QTest::newRow("labelled only, new book")
        << labelled << none << QString() << labelledTitles << true << labels;
    QTest::newRow("labelled only, with a position")
        << labelled << QVariant(0) << QString() << labelledTitles << true << labels;
    // The wider rule finds more: only a book without a reading position takes it.
    QTest::newRow("more with labels, new book")
        << mixed << none << QString() << plainTitles + labelledTitles << true << labels;
    QTest::newRow("more with labels, with a position")
        << mixed << QVariant(2) << QString() << plainTitles << false << QString();
    // A stored rule holds, whatever the book has.
    QTest::newRow("stored standard rule")
        << labelled << none << standard << QStringList() << false << standard;
    QTest::newRow("stored wider rule")
        << mixed << QVariant(2) << labels << plainTitles + labelledTitles << true << labels;
    QTest::newRow("stored wider rule, headings only")
        << plain << none << labels << plainTitles << true << labels;
    QTest::newRow("unknown stored rule") << mixed << none << QStringLiteral("wide")
                                         << plainTitles + labelledTitles << true << labels;
}

void TestBookBrowser::headingRule()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QVariant, position);
    QFETCH(QString, storedRule);
    QFETCH(QStringList, titles);
    QFETCH(bool, labels);
    QFETCH(QString, ruleAfter);
    const QString name = QStringLiteral("rules");
    ReaderConfig *config = ReaderConfig::Instance();
    if (position.isValid())
        config->setBookPosition(name, position.toInt());
    if (!storedRule.isEmpty())
        config->setValue(ConfigKeys::HeadingsGroup, name, storedRule);

    const auto book = open(name, bytes);
    QVERIFY(book);
    QCOMPARE(QStringList(book->pageTitles), QStringList{QStringLiteral("First Page")} + titles);
    QCOMPARE(book->headingRule, labels ? HeadingRule::Labels : HeadingRule::Standard);
    QCOMPARE(config->bookHeadings(name), ruleAfter);
    QCOMPARE(config->allKeys(ConfigKeys::HeadingsGroup).size(), ruleAfter.isEmpty() ? 0 : 1);
    // Opened again, the book has the same pages, also once it has a position.
    config->setBookPosition(name, 1);
    QCOMPARE(StoredBook(name).pageTitles, book->pageTitles);
}

void TestBookBrowser::otherEncodings_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<bool>("mark"); // UTF-16: with its byte-order mark in front
    QTest::newRow("Big5") << QStringLiteral("Big5-HKSCS") << false;
    QTest::newRow("GBK read as GB18030") << QStringLiteral("GB18030-GBK") << false;
    QTest::newRow("UTF-16LE") << QStringLiteral("UTF-16LE") << true;
    QTest::newRow("UTF-16BE") << QStringLiteral("UTF-16BE") << true;
    QTest::newRow("UTF-16LE without a mark") << QStringLiteral("UTF-16LE") << false;
    QTest::newRow("UTF-16BE without a mark") << QStringLiteral("UTF-16BE") << false;
}

// Decided by themselves, paged at the first byte of each heading line, and read page by page
// into the whole text.
void TestBookBrowser::otherEncodings()
{
    QFETCH(QString, codec);
    QFETCH(bool, mark);
    QTextCodec *textCodec = codecNamed(codec.toLatin1());
    const QString text = str(u"渡口記\r\n第一回 雨夜\r\n　　那年秋天，雨下得特別久。\r\n"
                             u"第二回 陳家莊\r\n　　天已經全黑了。\r\n");
    // The UTF-16 encoders write a byte-order mark in front.
    const bool wide = codec.startsWith(QLatin1String("UTF-16"));
    const int cut = wide && !mark ? 2 : 0;
    const QByteArray file = textCodec->fromUnicode(text).mid(cut);
    const auto start = [&](const char16_t *heading) {
        return qint64(textCodec->fromUnicode(text.left(text.indexOf(str(heading)))).size() - cut);
    };

    const auto book = open(QStringLiteral("ferry"), file);
    QVERIFY(book);
    QCOMPARE(book->textCodec, textCodec);
    QCOMPARE(
        QStringList(book->pageTitles),
        (QStringList{QStringLiteral("First Page"), str(u"第一回 雨夜"), str(u"第二回 陳家莊")}));
    QCOMPARE(book->pagePositions, (QList<qint64>{0, start(u"第一回"), start(u"第二回")}));

    QString all;
    for (int i = 0; i < book->pageTitles.size(); ++i) {
        const qint64 end =
            i + 1 < book->pagePositions.size() ? book->pagePositions.at(i + 1) : file.size();
        all += book->pagePreview(i, int(end - book->pagePositions.at(i)));
    }
    QCOMPARE(all, text);
    QCOMPARE(book->pageContent(2), str(u"第二回 陳家莊\r\n　　天已經全黑了。\r\n"));
    // A preview of an odd number of bytes ends on the last whole code unit.
    if (wide)
        QCOMPARE(book->pagePreview(2, 9), str(u"第二回 "));
}

// An encoding stored for the book is used whatever the automatic decision would be.
// GB18030 text in a book decided GBK: characters of four bytes and the euro sign as Windows'
// GBK (0x80) and GB18030 (A2 E3) write it, in titles and page texts.
void TestBookBrowser::gb18030TextInAGbkBook()
{
    QTextCodec *gb18030 = QTextCodec::codecForName("GB18030");
    const QByteArray bytes = gb18030->fromUnicode(str(u"序\n第一章 𠀀😀ḿ€\n　　价格五")) + "\x80" +
                             gb18030->fromUnicode(str(u"。\n第二章 价")) + "\x80\n";
    const auto book = open(QStringLiteral("gb18030"), bytes);
    QVERIFY(book);
    QCOMPARE(encodingName(book->textCodec), QStringLiteral("GBK"));
    QCOMPARE(QStringList(book->pageTitles),
             (QStringList{QStringLiteral("First Page"), str(u"第一章 𠀀😀ḿ€"), str(u"第二章 价€")}));
    QCOMPARE(book->pagePositions, (QList<qint64>{0, 3, 37}));
    QCOMPARE(book->pageContent(1), str(u"第一章 𠀀😀ḿ€\n　　价格五€。\n"));
    QCOMPARE(book->pageContent(2), str(u"第二章 价€\n"));
}

void TestBookBrowser::chosenEncoding()
{
    const QString name = QStringLiteral("chosen");
    const QByteArray bytes = QTextCodec::codecForName("GBK")->fromUnicode(str(u"序\n第一章\n"));
    ReaderConfig *config = ReaderConfig::Instance();
    config->setBookEncoding(name, QStringLiteral("Big5"));
    auto book = open(name, bytes);
    QVERIFY(book);
    QCOMPARE(book->textCodec->name(), QByteArray("Big5-HKSCS"));
    QCOMPARE(book->pageTitles.size(), 1);
    config->setBookEncoding(name, QString());
    QVERIFY(config->allKeys(ConfigKeys::EncodingGroup).isEmpty());
    book = ReadingSession::open(name);
    QCOMPARE(encodingName(book->textCodec), QStringLiteral("GBK"));
    QCOMPARE(book->textCodec, GbkBookCodec::instance());
    QCOMPARE(book->pageTitles.size(), 2);
}

void TestBookBrowser::pageAtByte()
{
    const auto book = open(QStringLiteral("bytes"), u8(u"第一章\n甲\n第二章\n乙\n"));
    QVERIFY(book);
    QCOMPARE(book->pagePositions, (QList<qint64>{0, 0, 14}));
    // Where two pages start at one byte, the first of them holds it.
    QCOMPARE(book->pageAtByte(0), 0);
    QCOMPARE(book->pageAtByte(1), 1);
    QCOMPARE(book->pageAtByte(13), 1);
    QCOMPARE(book->pageAtByte(14), 2);
    QCOMPARE(book->pageAtByte(1000), 2);
    QCOMPARE(book->pageAtByte(-1), -1);
}

void TestBookBrowser::missingFile()
{
    const QString name = QStringLiteral("gone");
    ReaderConfig::Instance()->setValue(ConfigKeys::LibraryGroup, name, path(name));
    MessageCapture capture;
    StoredBook book(name);
    QVERIFY(book.bookFile);
    QVERIFY(!book.textCodec);
    QVERIFY(book.pageTitles.isEmpty());
    QCOMPARE(capture.debugLines().size(), 1);
    const QString line = capture.debugLines().constFirst();
    QVERIFY2(line.contains(QStringLiteral("Can not find book ")) && line.contains(name) &&
                 line.contains(QStringLiteral("'s corresponding file:")) &&
                 line.contains(path(name)),
             qPrintable(line));

    QCOMPARE(book.pageContent(0), QString());
    QCOMPARE(book.pagePreview(0, 800), QString());
    // A book without pages cannot move at all.
    QVERIFY(!book.moveNext());
    QVERIFY(!book.movePrevious());
    QVERIFY(!book.moveToPage(0));
    QVERIFY(!book.moveToRatio(0.0f));
    QCOMPARE(book.currentPage, 0);
    QVERIFY(!stored(name).isValid());
    // The missing file is logged by every read.
    QCOMPARE(capture.debugLines().size(), 2);
}

// Holds under root too: the stored path is a directory.
void TestBookBrowser::unreadableFile()
{
    const QString name = QStringLiteral("folder");
    QVERIFY(QDir(m_dir->path()).mkdir(name + QStringLiteral(".txt")));
    ReaderConfig::Instance()->setValue(ConfigKeys::LibraryGroup, name, path(name));
    StoredBook book(name);
    QVERIFY(book.bookFile);
    QVERIFY(!book.textCodec);
    QVERIFY(book.pageTitles.isEmpty());
    QCOMPARE(book.pageContent(0), QString());
    QCOMPARE(book.pagePreview(0, 100), QString());
    QVERIFY(!book.moveNext());
    QVERIFY(!book.moveToRatio(1.0f));
}

void TestBookBrowser::randomBytes()
{
    QRandomGenerator random(7);
    QByteArray bytes(100000, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    const auto book = open(QStringLiteral("noise"), bytes);
    QVERIFY(book);
    QVERIFY(book->textCodec);
    QVERIFY(!book->pageTitles.isEmpty());
    QCOMPARE(book->pagePositions.constFirst(), qint64(0));
    for (int i = 0; i < book->pageTitles.size(); ++i) {
        if (i > 0)
            QVERIFY(book->pagePositions.at(i) >= book->pagePositions.at(i - 1));
        book->pageContent(i);
    }
    QVERIFY(!book->pagePreview(0, 100).isEmpty());
}

void TestBookBrowser::fileDeletedAfterPaging()
{
    const QString name = QStringLiteral("deleted");
    const auto book = open(name, tenPages());
    QVERIFY(book);
    QVERIFY(QFile::remove(path(name)));
    MessageCapture capture;
    QCOMPARE(book->pageContent(1), QString());
    QCOMPARE(book->pagePreview(1, 100), QString());
    QCOMPARE(capture.debugLines().size(), 2);
    QVERIFY(capture.debugLines().constFirst().contains(path(name)));
}

void TestBookBrowser::fileTruncatedAfterPaging()
{
    const QString name = QStringLiteral("truncated");
    const QByteArray bytes = tenPages();
    const auto book = open(name, bytes);
    QVERIFY(book);
    QCOMPARE(book->pageTitles.size(), 10);
    // Cut in the middle of page 5's body.
    const qint64 cut = book->pagePositions.at(5) + 11;
    QVERIFY(QFile::resize(path(name), cut));
    QCOMPARE(book->pageContent(4), str(u"第4章\n正文\n"));
    QCOMPARE(book->pageContent(5), str(u"第5章\n正"));
    QCOMPARE(book->pageContent(6), QString());
    QCOMPARE(book->pageContent(9), QString());
    QCOMPARE(book->pagePreview(5, 800), str(u"第5章\n正"));
    QCOMPARE(book->pagePreview(8, 800), QString());
    QVERIFY(QFile::resize(path(name), 0));
    QCOMPARE(book->pageContent(0), QString());
    QVERIFY(book->moveNext());
}

void TestBookBrowser::reopen_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("kept");
    QTest::newRow("nothing changed") << QString() << true;
    QTest::newRow("file grown") << QStringLiteral("grow") << false;
    QTest::newRow("file of the same size rewritten later") << QStringLiteral("touch") << false;
    QTest::newRow("library names another file") << QStringLiteral("relink") << false;
    QTest::newRow("another current book") << QStringLiteral("current") << false;
    QTest::newRow("file deleted") << QStringLiteral("delete") << false;
    QTest::newRow("encoding chosen") << QStringLiteral("encoding") << false;
    QTest::newRow("heading rule chosen") << QStringLiteral("rule") << false;
}

// A paged book stands for a new one only while nothing a new one would read has changed; it
// then has the stored page a new one would load, and its pages are those of a new one.
// A book told its file and choices, with no recorder (as the book tool opens one), reads no
// settings and writes none: its moves and the rule it settles on stay in memory.
void TestBookBrowser::toldBookKeepsNothing()
{
    const QByteArray text = QStringLiteral("序\n正文 第一回 起\n甲\n正文 第二回 承\n乙\n").toUtf8();
    QVERIFY(writeBook(QStringLiteral("told.txt"), text));
    BookSource source;
    source.name = QStringLiteral("told");
    source.path = path(QStringLiteral("told"));
    BookBrowser book(source);
    QVERIFY(book.textCodec);
    // A new book: the wider rule finds the labelled headings.
    QCOMPARE(book.pageTitles.size(), 3);
    QCOMPARE(book.headingRule, HeadingRule::Labels);
    QVERIFY(book.moveNext());
    QCOMPARE(book.currentPage, 1);
    QVERIFY(!QFileInfo::exists(settingsFile()));

    // Told it has a stored page, it opens there; the standard rule finds nothing in this book,
    // so the wider one pages it as before.
    source.hasPosition = true;
    source.page = 1;
    BookBrowser read(source);
    QCOMPARE(read.currentPage, 1);
    QCOMPARE(read.pageTitles, book.pageTitles);
    QVERIFY(!QFileInfo::exists(settingsFile()));
}

void TestBookBrowser::reopen()
{
    QFETCH(QString, change);
    QFETCH(bool, kept);
    ReaderConfig *config = ReaderConfig::Instance();
    const QString name = QStringLiteral("novel");
    QVERIFY(writeBook(QStringLiteral("novel.txt"), tenPages()));
    config->setValue(ConfigKeys::LibraryGroup, name, path(name));
    config->setCurrentBook(name);
    config->setBookPosition(name, 3);
    const int before = BookBrowserTestAccess::pagings();
    StoredBook book{QString()};
    QCOMPARE(BookBrowserTestAccess::pagings(), before + 1);
    QCOMPARE(book.pageTitles.size(), 10);
    QCOMPARE(book.currentPage, 3);

    config->setBookPosition(name, 7);
    QFile file(path(name));
    if (change == QLatin1String("grow")) {
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.write(u8(u"第十章\n")) > 0);
    } else if (change == QLatin1String("touch")) {
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QFileInfo(file).lastModified().addSecs(5),
                                 QFileDevice::FileModificationTime));
    } else if (change == QLatin1String("relink")) {
        QVERIFY(writeBook(QStringLiteral("copy.txt"), tenPages()));
        config->setValue(ConfigKeys::LibraryGroup, name,
                         m_dir->filePath(QStringLiteral("copy.txt")));
    } else if (change == QLatin1String("current")) {
        config->setCurrentBook(QStringLiteral("other"));
    } else if (change == QLatin1String("delete")) {
        QVERIFY(file.remove());
    } else if (change == QLatin1String("encoding")) {
        config->setBookEncoding(name, QStringLiteral("GBK"));
    } else if (change == QLatin1String("rule")) {
        config->setBookHeadings(name, ConfigKeys::LabelledHeadings);
    }
    file.close();

    QCOMPARE(ReadingSession::reopen(book), kept);
    QCOMPARE(BookBrowserTestAccess::pagings(), before + 1);
    if (!kept)
        return;
    QCOMPARE(book.currentPage, 7);
    const StoredBook fresh{QString()};
    QCOMPARE(book.bookName, fresh.bookName);
    QCOMPARE(book.pageTitles, fresh.pageTitles);
    QCOMPARE(book.pagePositions, fresh.pagePositions);
    QCOMPARE(book.currentPage, fresh.currentPage);
}

void TestBookBrowser::preparedPaging_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("pagings"); // from preparing to the book made afterwards
    QTest::newRow("taken") << QString() << 1;
    QTest::newRow("file grown meanwhile") << QStringLiteral("grow") << 2;
    QTest::newRow("another current book meanwhile") << QStringLiteral("current") << 2;
    QTest::newRow("no current book") << QStringLiteral("none") << 0;
    QTest::newRow("encoding chosen before") << QStringLiteral("chosen") << 1;
    QTest::newRow("encoding chosen meanwhile") << QStringLiteral("encoding") << 2;
    // The program prepares it before its window is built, and the window asks again.
    QTest::newRow("asked again") << QStringLiteral("again") << 1;
    QTest::newRow("asked again after another current book")
        << QStringLiteral("again, current") << 2;
    // Prepared by the rule the book's first scan uses: the wider one for a new book, the
    // standard one for a book with a position, which finds nothing here, so the book pages
    // itself again by the wider rule.
    QTest::newRow("labelled headings, new book") << QStringLiteral("labelled") << 1;
    QTest::newRow("labelled headings, with a position") << QStringLiteral("positioned") << 2;
}

// The paging prepared on a thread of its own gives the book what paging it there and then
// gives; it is taken only for the same book and an unchanged file.
void TestBookBrowser::preparedPaging()
{
    QFETCH(QString, change);
    QFETCH(int, pagings);
    ReaderConfig *config = ReaderConfig::Instance();
    const bool labelled =
        change == QLatin1String("labelled") || change == QLatin1String("positioned");
    QVERIFY(writeBook(QStringLiteral("novel.txt"),
                      labelled ? u8(u"序\n正文 第一回 甲\n文\n正文 第二回 乙\n文\n") : tenPages()));
    QVERIFY(writeBook(QStringLiteral("other.txt"), u8(u"序\n第一章\n")));
    if (change == QLatin1String("positioned"))
        config->setBookPosition(QStringLiteral("novel"), 1);
    if (change == QLatin1String("chosen"))
        config->setBookEncoding(QStringLiteral("novel"), QStringLiteral("GBK"));
    config->setValue(ConfigKeys::LibraryGroup, QStringLiteral("novel"),
                     path(QStringLiteral("novel")));
    config->setValue(ConfigKeys::LibraryGroup, QStringLiteral("other"),
                     path(QStringLiteral("other")));
    config->setCurrentBook(change == QLatin1String("none") ? QString() : QStringLiteral("novel"));

    const int before = BookBrowserTestAccess::pagings();
    ReadingSession::preparePaging();
    if (change == QLatin1String("grow")) {
        QFile file(path(QStringLiteral("novel")));
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.write(u8(u"第十章\n尾声\n")) > 0);
    } else if (change == QLatin1String("current")) {
        config->setCurrentBook(QStringLiteral("other"));
    } else if (change == QLatin1String("encoding")) {
        config->setBookEncoding(QStringLiteral("novel"), QStringLiteral("GBK"));
    } else if (change == QLatin1String("again")) {
        ReadingSession::preparePaging();
    } else if (change == QLatin1String("again, current")) {
        config->setCurrentBook(QStringLiteral("other"));
        ReadingSession::preparePaging();
    }
    const StoredBook book{QString()};
    QCOMPARE(BookBrowserTestAccess::pagings(), before + pagings);

    // What paging now, without anything prepared, gives.
    const StoredBook fresh{QString()};
    QCOMPARE(book.bookName, fresh.bookName);
    QCOMPARE(book.pageTitles, fresh.pageTitles);
    QCOMPARE(book.pagePositions, fresh.pagePositions);
    QCOMPARE(book.currentPage, fresh.currentPage);
    if (change == QLatin1String("grow"))
        QCOMPARE(book.pageTitles.size(), 11);
    if (change == QLatin1String("encoding") || change == QLatin1String("chosen")) {
        QCOMPARE(encodingName(book.textCodec), QStringLiteral("GBK"));
        QCOMPARE(book.textCodec, GbkBookCodec::instance());
    }
    if (labelled) {
        QCOMPARE(book.pageTitles.size(), 3);
        QCOMPARE(book.headingRule, HeadingRule::Labels);
    }
}

void TestBookBrowser::preparedPagingEndedByABookThatStops_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("book left the library meanwhile") << QStringLiteral("unlisted");
    QTest::newRow("file deleted meanwhile") << QStringLiteral("deleted");
    QTest::newRow("file replaced by a folder meanwhile") << QStringLiteral("folder");
    QTest::newRow("no current book meanwhile") << QStringLiteral("none");
    QTest::newRow("a book without a file made instead") << QStringLiteral("other");
}

// The paging prepared for the current book ends with the first book made, also when that book
// stops before its own scan (and so never takes it): not only when the program exits.
void TestBookBrowser::preparedPagingEndedByABookThatStops()
{
    QFETCH(QString, change);
    ReaderConfig *config = ReaderConfig::Instance();
    const QString name = QStringLiteral("novel");
    QVERIFY(writeBook(QStringLiteral("novel.txt"), tenPages()));
    config->setValue(ConfigKeys::LibraryGroup, name, path(name));
    config->setCurrentBook(name);
    ReadingSession::preparePaging();
    QVERIFY(BookBrowserTestAccess::pagingPrepared());

    QString opened; // the current book
    if (change == QLatin1String("unlisted"))
        config->removeKey(ConfigKeys::LibraryGroup, name);
    else if (change == QLatin1String("deleted"))
        QVERIFY(QFile::remove(path(name)));
    else if (change == QLatin1String("folder"))
        QVERIFY(QFile::remove(path(name)) && QDir().mkpath(path(name)));
    else if (change == QLatin1String("none"))
        config->setCurrentBook(QString());
    else
        opened = QStringLiteral("ghost");
    MessageCapture capture; // a missing file is logged
    const StoredBook book{opened};
    QVERIFY(book.pageTitles.isEmpty()); // stopped before paging
    QVERIFY(!BookBrowserTestAccess::pagingPrepared());
}

QTEST_GUILESS_MAIN(TestBookBrowser)
#include "tst_bookbrowser.moc"
