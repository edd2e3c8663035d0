// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <unistd.h>

// Runs the built quorvel-bramoli-book as a user would and checks what it prints.
class TestBookTool : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the other slots, and a skip or failure in it keeps them from
    // running.
    void initTestCase();

    void tocOfUtf8CrlfBook();
    void tocOfGbkBook();
    void bookWithoutHeadings();
    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // per row.
    void encodingsAndRules_data();
    void encodingsAndRules();
    void unusualBookNames_data();
    void unusualBookNames();
    void pageBytes_data();
    void pageBytes();
    void previewBytes();
    void cleanRules();
    void cleanRulesRefused_data();
    void cleanRulesRefused();
    void cannotOpen_data();
    void cannotOpen();
    void usageErrors_data();
    void usageErrors();
    // Declared last because slots run in the order of declaration: by then the earlier tests have
    // used the same scratch profile too.
    void userSettingsUntouched();

private:
    struct Run {
        // Stays -1 when the tool did not start, crashed or ran too long, so a comparison with a
        // real exit code fails.
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    Run run(const QStringList &arguments) const;
    QString writeBook(const QString &name, const QByteArray &bytes) const;

    QString m_tool;
    // Holds the books, the rule files and the scratch profile; it is deleted with the test object.
    QTemporaryDir m_dir;
    // Paths of the two books whose byte tables stand below. initTestCase() sets them and the tests
    // just read them.
    QString m_utf8Book;
    QString m_gbkBook;
};

namespace
{

// Byte positions worked out by hand: every Han character and "。" is 3 bytes in UTF-8,
// every line ends in "\r\n".
//   0  青山记\r\n            11 bytes
//  11  第一章 入山\r\n       18 bytes
//  29  山路很长。\r\n        17 bytes
//  46  第二章 下山\r\n       18 bytes
//  64  天黑了。\r\n          14 bytes
//  78  青山 第三章 归来\r\n  25 bytes (the book's own name in front is dropped from the title)
// 103  完\r\n                 5 bytes
const char *const Utf8Book = "青山记\r\n"
                             "第一章 入山\r\n"
                             "山路很长。\r\n"
                             "第二章 下山\r\n"
                             "天黑了。\r\n"
                             "青山 第三章 归来\r\n"
                             "完\r\n";

// In GBK every Han character and "。" is 2 bytes; lines end in "\n".
//   0  旧事\n           5 bytes
//   5  第一回 雪夜\n   12 bytes
//  17  炉火很暖。\n    11 bytes
//  28  第12回 天明\n   12 bytes
//  40  鸡叫了。\n       9 bytes
const char *const GbkBookText = "旧事\n"
                                "第一回 雪夜\n"
                                "炉火很暖。\n"
                                "第12回 天明\n"
                                "鸡叫了。\n";

// Builds an expected listing with a line end after each item, the last included: {"a", "b"} gives
// "a\nb\n". In a toc listing the codec comes first, then index, byte offset and title, parted by
// tabs.
QByteArray lines(std::initializer_list<const char *> items)
{
    QByteArray bytes;
    for (const char *item : items)
        bytes += QByteArray(item) + '\n';
    return bytes;
}

} // namespace

void TestBookTool::initTestCase()
{
    // QB_BINARY_DIR has to be a string literal from the build, as it is joined to the path at
    // compile time.
    m_tool = QStringLiteral(QB_BINARY_DIR "/tools/quorvel-bramoli-book");
    if (!QFileInfo(m_tool).isExecutable())
        QSKIP("quorvel-bramoli-book is not built yet: build that target before this test");
    QVERIFY(m_dir.isValid());
    m_utf8Book = writeBook(QStringLiteral("青山.txt"), Utf8Book);
    // The source text is UTF-8, so it goes through QString to become GBK bytes.
    m_gbkBook =
        writeBook(QStringLiteral("旧事.txt"),
                  QTextCodec::codecForName("GBK")->fromUnicode(QString::fromUtf8(GbkBookText)));
    // Guards the tables above: the offsets expected below hold only if the files have these sizes.
    // 11+18+17+18+14+25+5 is 108, and 5+12+11+12+9 is 49. It also catches a failed write, which
    // leaves an empty path.
    QCOMPARE(QFileInfo(m_utf8Book).size(), qint64(108));
    QCOMPARE(QFileInfo(m_gbkBook).size(), qint64(49));
}

// Starts the tool, waits for it to end and collects both output streams. On failure it returns a
// default Run, whose exit code of -1 the callers' checks catch.
TestBookTool::Run TestBookTool::run(const QStringList &arguments) const
{
    // The tool must not need the caller's profile; it gets a scratch one it must not use.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Neither directory is created here, so userSettingsUntouched() can take their mere existence
    // as a sign that the tool wrote to the profile.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(m_tool, arguments);
    Run result;
    // The wait is at most two minutes and also returns false if the process could not start. A
    // crash ends the process too, so the exit status is checked as well.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Writes a book below books/ and returns its path, or an empty string if the file could not be
// opened or written in full. An older file of that name is replaced, so table rows may share one.
QString TestBookTool::writeBook(const QString &name, const QByteArray &bytes) const
{
    const QString path = m_dir.filePath(QStringLiteral("books/") + name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // An empty book passes: writing nothing returns 0, which equals its size.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TestBookTool::tocOfUtf8CrlfBook()
{
    const Run result = run({QStringLiteral("toc"), m_utf8Book});
    QCOMPARE(result.exitCode, 0);
    // Page 0 holds what stands before the first heading. Page 3 has lost the book's name from its
    // title, yet its offset is still 78, the start of the whole line. The \r of the line ends must
    // not show up in a title.
    QCOMPARE(result.out, lines({"codec\tUTF-8", "0\t0\tFirst Page", "1\t11\t第一章 入山",
                                "2\t46\t第二章 下山", "3\t78\t第三章 归来"}));
}

void TestBookTool::tocOfGbkBook()
{
    const Run result = run({QStringLiteral("toc"), m_gbkBook});
    QCOMPARE(result.exitCode, 0);
    // Offsets count bytes of the file as stored, here GBK, while the titles are printed in UTF-8.
    // Counted in UTF-8 the first heading would be at 7, not 5.
    QCOMPARE(result.out,
             lines({"codec\tGBK", "0\t0\tFirst Page", "1\t5\t第一回 雪夜", "2\t28\t第12回 天明"}));
}

void TestBookTool::bookWithoutHeadings()
{
    // The last line starts with 第三 like a heading but has no chapter word after the number, so it
    // must not open a page.
    const QString path =
        writeBook(QStringLiteral("随笔.txt"), "今天天气很好。\n这里没有章节。\n第三者不是标题。\n");
    const Run result = run({QStringLiteral("toc"), path});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, lines({"codec\tUTF-8", "0\t0\tFirst Page"}));

    // An empty file is a valid book: it still has its first page, and the codec is given as UTF-8.
    const QString empty = writeBook(QStringLiteral("空白.txt"), QByteArray());
    const Run emptyResult = run({QStringLiteral("toc"), empty});
    QCOMPARE(emptyResult.exitCode, 0);
    QCOMPARE(emptyResult.out, lines({"codec\tUTF-8", "0\t0\tFirst Page"}));
}

void TestBookTool::encodingsAndRules_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("toc");

    QTextCodec *big5 = QTextCodec::codecForName("Big5");
    // In Big5 序 is 2 bytes and the line end 1, which puts the heading at 3 in the rows below.
    const QString traditional =
        QString::fromUtf8("序\n第一回 雨夜\n　　雨下得特別久，天還沒亮。\n");
    // With its byte-order mark.
    const QByteArray utf16be =
        QTextCodec::codecForName("UTF-16BE")->fromUnicode(QString::fromUtf8("序\n第一回 夜\n"));
    // 序 and its line end take 4 bytes. The first labelled heading is 21 bytes long and the line
    // after it 4, so the second heading is at 4+21+4 = 29.
    const QByteArray labelled = "序\n正文 第一回 甲\n文\n正文 第二回 乙\n";

    QTest::newRow("Big5 decided") << big5->fromUnicode(traditional) << QStringList()
                                  << lines(
                                         {"codec\tBig5", "0\t0\tFirst Page", "1\t3\t第一回 雨夜"});
    // The byte-order mark counts: 2 bytes for it, 2 for 序 and 2 for the line end put the heading
    // at 6.
    QTest::newRow("UTF-16BE decided")
        << utf16be << QStringList()
        << lines({"codec\tUTF-16BE", "0\t0\tFirst Page", "1\t6\t第一回 夜"});
    // The named encoding wins over detection even where it does not fit. Read as GBK, the same
    // bytes show no heading, so just the first page is left.
    QTest::newRow("GBK chosen for Big5 bytes")
        << big5->fromUnicode(traditional) << QStringList{"--encoding", "GBK"}
        << lines({"codec\tGBK", "0\t0\tFirst Page"});
    // The name is accepted in lower case, but the listing gives it in its usual spelling.
    QTest::newRow("Big5 chosen, any case")
        << big5->fromUnicode(traditional) << QStringList{"--encoding", "big5"}
        << lines({"codec\tBig5", "0\t0\tFirst Page", "1\t3\t第一回 雨夜"});
    // The length is passed because the bytes contain zeros, at which a plain C string would end.
    // The heading opens the file, so page 0 is empty and pages 0 and 1 both start at 0.
    QTest::newRow("UTF-16 chosen for bytes without a mark")
        << QByteArray("\x2C\x7B\x00\x4E\xDE\x56\x0A\x00", 8) << QStringList{"--encoding", "UTF-16"}
        << lines({"codec\tUTF-16LE", "0\t0\tFirst Page", "1\t0\t第一回"});
    // A new book takes the wider rule where it finds more.
    QTest::newRow("labels decided") << labelled << QStringList()
                                    << lines({"codec\tUTF-8", "0\t0\tFirst Page",
                                              "1\t4\t正文 第一回 甲", "2\t29\t正文 第二回 乙"});
    // The standard rule does not take a heading with 正文 in front, so the same bytes that gave two
    // chapters above give none.
    QTest::newRow("standard chosen") << labelled << QStringList{"--headings", "standard"}
                                     << lines({"codec\tUTF-8", "0\t0\tFirst Page"});
    QTest::newRow("both chosen") << labelled
                                 << QStringList{"--headings", "labels", "--encoding", "UTF-8"}
                                 << lines({"codec\tUTF-8", "0\t0\tFirst Page",
                                           "1\t4\t正文 第一回 甲", "2\t29\t正文 第二回 乙"});
}

void TestBookTool::encodingsAndRules()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, toc);
    // The rows share one file name, so a choice remembered from an earlier run would show up as a
    // wrong codec or heading rule.
    const QString path = writeBook(QStringLiteral("choices.txt"), bytes);
    // Options go before the command; after it they are a usage error, as usageErrors() checks.
    const Run result = run(options + QStringList{QStringLiteral("toc"), path});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, toc);
}

// Names that could be mistaken for something else if they were used unescaped as a settings key, a
// path or a search pattern. The book's text is the same in each row, so the name is all that
// differs.
void TestBookTool::unusualBookNames_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("a setting's key") << QStringLiteral("FontSize.txt");
    QTest::newRow("the current-book key") << QStringLiteral("CurrentBook.txt");
    QTest::newRow("backslash") << QStringLiteral("上\\下.txt");
    QTest::newRow("percent and underscore") << QStringLiteral("100%_真.txt");
}

void TestBookTool::unusualBookNames()
{
    QFETCH(QString, fileName);
    const QString path = writeBook(fileName, "前言\n第一章 起\n正文\n");
    const Run result = run({QStringLiteral("toc"), path});
    QCOMPARE(result.exitCode, 0);
    // 前言 and its line end take 7 bytes, so the chapter starts at 7 whatever the file is called.
    QCOMPARE(result.out, lines({"codec\tUTF-8", "0\t0\tFirst Page", "1\t7\t第一章 起"}));
    // The page is asked for in a second process, which has to find the same pages without help
    // from the first.
    const Run page = run({QStringLiteral("page"), path, QStringLiteral("1")});
    QCOMPARE(page.exitCode, 0);
    QCOMPARE(page.out, QByteArray("第一章 起\n正文\n"));
}

// The index is kept as text so that it reaches the command line just as written, "-1" included.
void TestBookTool::pageBytes_data()
{
    QTest::addColumn<bool>("gbk");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QByteArray>("text");
    // Ends where the first heading starts, at byte 11.
    QTest::newRow("first page") << false << QStringLiteral("0") << QByteArray("青山记\r\n");
    QTest::newRow("middle page keeps CRLF")
        << false << QStringLiteral("2") << QByteArray("第二章 下山\r\n天黑了。\r\n");
    // The page text keeps the book's name before the heading; it is dropped from the listed title
    // alone.
    QTest::newRow("last page runs to the end")
        << false << QStringLiteral("3") << QByteArray("青山 第三章 归来\r\n完\r\n");
    // A page that does not exist is no error: the output is empty and the exit code stays 0. The
    // negative index below is treated in the same way.
    QTest::newRow("past the last page") << false << QStringLiteral("4") << QByteArray();
    QTest::newRow("negative index") << false << QStringLiteral("-1") << QByteArray();
    // The page is cut in GBK bytes but printed in UTF-8.
    QTest::newRow("gbk page in utf-8")
        << true << QStringLiteral("1") << QByteArray("第一回 雪夜\n炉火很暖。\n");
}

void TestBookTool::pageBytes()
{
    QFETCH(bool, gbk);
    QFETCH(QString, index);
    QFETCH(QByteArray, text);
    const Run result = run({QStringLiteral("page"), gbk ? m_gbkBook : m_utf8Book, index});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, text);
}

void TestBookTool::cleanRules()
{
    const QString book = writeBook(QStringLiteral("渡口.txt"),
                                   "第一章 渡口\n本书由XX网首发\n茶铺在镇子东头。（未完待续）\n"
                                   "柜台上<b>杯</b>。\n");
    const QString rules = m_dir.filePath(QStringLiteral("rules.json"));
    QFile file(rules);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Two of the four rules should act. The first removes a whole line, the second a phrase within
    // one; the third is disabled, and the last is meant for the book 青山 while this one is 渡口.
    file.write(R"([{"name": "首发", "pattern": "^本书由.*首发$", "isRegex": true},
                   {"name": "待续", "pattern": "（未完待续）", "order": 2},
                   {"name": "关", "pattern": "茶铺", "isEnabled": false},
                   {"name": "别的书", "pattern": "柜台", "books": ["青山"]}])");
    // Closing writes the buffered text out; the tool is another process and would otherwise find
    // the file empty or cut short.
    file.close();

    Run result =
        run({QStringLiteral("--clean"), rules, QStringLiteral("page"), book, QStringLiteral("1")});
    QCOMPARE(result.exitCode, 0);
    // Markup in the book stays text: the tool prints what the page shows.
    QCOMPARE(result.out, QByteArray("第一章 渡口\n茶铺在镇子东头。\n柜台上<b>杯</b>。\n"));
    // Without --clean the page comes out as stored, so the changes above are the rules' work.
    result = run({QStringLiteral("page"), book, QStringLiteral("1")});
    QCOMPARE(result.out, QByteArray("第一章 渡口\n本书由XX网首发\n茶铺在镇子东头。（未完待续）\n"
                                    "柜台上<b>杯</b>。\n"));
    // The preview's bytes are cut first, then cleaned: 17 + 21 bytes are the first two lines.
    result = run({QStringLiteral("--clean"), rules, QStringLiteral("preview"), book,
                  QStringLiteral("1"), QStringLiteral("38")});
    QCOMPARE(result.exitCode, 0);
    // The second line falls within the 38 bytes and is then removed. Text from further on does not
    // fill the gap.
    QCOMPARE(result.out, QByteArray("第一章 渡口\n"));

    // A rule that is stopped is named, and the page is shown without it.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // In a raw string both backslashes reach the file, and JSON reads the pair as one, so the
    // pattern is [\s\S]*, which can take in the whole page.
    file.write(R"([{"name": "一切", "pattern": "[\\s\\S]*", "isRegex": true}])");
    file.close();
    result =
        run({QStringLiteral("--clean"), rules, QStringLiteral("page"), book, QStringLiteral("1")});
    QCOMPARE(result.exitCode, 0);
    // The second line is back because the rule file was replaced, which took the earlier rules
    // away.
    QVERIFY(result.out.startsWith("第一章 渡口\n本书由XX网首发\n"));
    QVERIFY2(result.err.contains("\"一切\""), result.err.constData());
}

// BOOK stands for the path of the UTF-8 book, which cleanRulesRefused() puts in. Exit code 1 means
// that the rule file was refused, 2 that the command line was wrong.
void TestBookTool::cleanRulesRefused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");

    const QStringList page{"page", "BOOK", "1"};
    QTest::newRow("not JSON") << QByteArray("[{") << page << 1 << QByteArray("refused");
    // The message must give the rule's name, so that the user can find it among others.
    QTest::newRow("a pattern that does not compile")
        << QByteArray(R"([{"name": "坏", "pattern": "(未完", "isRegex": true}])") << page << 1
        << QByteArray("\"坏\"");
    // Empty bytes tell the test to write no file at all.
    QTest::newRow("no such file") << QByteArray() << page << 1 << QByteArray("cannot be read");
    // The rule file is a valid empty list, so the refusal can only come from joining --clean with
    // toc.
    QTest::newRow("with toc") << QByteArray("[]") << QStringList{"toc", "BOOK"} << 2
                              << QByteArray("usage");
}

void TestBookTool::cleanRulesRefused()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, command);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);
    const QString rules = m_dir.filePath(QStringLiteral("refused.json"));
    // The rows share one path; a file left by an earlier row would spoil the one that needs it
    // missing.
    QFile::remove(rules);
    if (!json.isEmpty()) {
        // The inner scope closes the file, and so writes it out, before the tool is started.
        QFile file(rules);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    command.replaceInStrings(QStringLiteral("BOOK"), m_utf8Book);
    const Run result = run(QStringList{QStringLiteral("--clean"), rules} + command);
    QCOMPARE(result.exitCode, exitCode);
    // Nothing of the page may be printed before the rules have been accepted.
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.err.contains(message), result.err.constData());
}

void TestBookTool::previewBytes()
{
    // 18 bytes are exactly the heading line of page 1.
    Run result =
        run({QStringLiteral("preview"), m_utf8Book, QStringLiteral("1"), QStringLiteral("18")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QByteArray("第一章 入山\r\n"));

    // A preview is not held to its page: from page 2 it runs on into page 3.
    result =
        run({QStringLiteral("preview"), m_utf8Book, QStringLiteral("2"), QStringLiteral("38")});
    QCOMPARE(result.exitCode, 0);
    // Page 2 starts at 46 and has 18+14 = 32 bytes. The other 6 of the 38 are the two characters
    // that open page 3.
    QCOMPARE(result.out, QByteArray("第二章 下山\r\n天黑了。\r\n青山"));

    // Two bytes into a three-byte character: the cut character ends as replacement characters.
    result =
        run({QStringLiteral("preview"), m_utf8Book, QStringLiteral("1"), QStringLiteral("20")});
    QCOMPARE(result.exitCode, 0);
    const QString text = QString::fromUtf8(result.out);
    QVERIFY2(text.startsWith(QStringLiteral("第一章 入山\r\n")), result.out.constData());
    const QString tail = text.mid(QStringLiteral("第一章 入山\r\n").size());
    QVERIFY(!tail.isEmpty());
    // How many replacement characters stand for the cut bytes is left open; the tail must hold
    // nothing else.
    QCOMPARE(tail, QString(tail.size(), QChar::ReplacementCharacter));

    // The count is in bytes of the book, not of the output: the line is 12 bytes in GBK but 16 in
    // the UTF-8 that is printed.
    result = run({QStringLiteral("preview"), m_gbkBook, QStringLiteral("2"), QStringLiteral("12")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QByteArray("第12回 天明\n"));

    // Zero is a valid count with empty output, unlike a negative one, which usageErrors() expects
    // to be refused.
    result = run({QStringLiteral("preview"), m_utf8Book, QStringLiteral("1"), QStringLiteral("0")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QByteArray());
}

void TestBookTool::cannotOpen_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");

    const QString missing = m_dir.filePath(QStringLiteral("books/不存在.txt"));
    const QString folder = m_dir.filePath(QStringLiteral("books/folder.txt"));
    // A directory with a book's file name, so that the name cannot be what gives it away.
    QDir().mkpath(folder);
    // Nothing is left of this name once the suffix is taken off, though the file itself can be
    // read.
    const QString nameless = writeBook(QStringLiteral(".txt"), "第一章\n");
    QTest::newRow("missing file") << missing << QStringLiteral("toc")
                                  << QStringLiteral("no such file");
    QTest::newRow("missing file, page")
        << missing << QStringLiteral("page") << QStringLiteral("no such file");
    QTest::newRow("directory") << folder << QStringLiteral("toc")
                               << QStringLiteral("is a directory");
    QTest::newRow("no book name") << nameless << QStringLiteral("toc")
                                  << QStringLiteral("no book name");
    // Written with normal permissions here; cannotOpen() takes them away just before the run.
    QTest::newRow("unreadable") << writeBook(QStringLiteral("locked.txt"), "第一章\n")
                                << QStringLiteral("toc") << QStringLiteral("cannot be read");
}

void TestBookTool::cannotOpen()
{
    QFETCH(QString, path);
    QFETCH(QString, command);
    QFETCH(QString, message);
    if (message == QLatin1String("cannot be read")) {
        // Permissions do not stop root from reading, so the run would succeed and the row would
        // fail for no good reason.
        if (geteuid() == 0)
            QSKIP("root reads a file of mode 000; the directory row covers the failure path");
        // An empty set of flags is mode 000: not even the owner may read the file.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    }
    QStringList arguments{command, path};
    // Without an index, page would be a usage error with exit code 2 and the file would not be
    // what is tested.
    if (command == QLatin1String("page"))
        arguments << QStringLiteral("0");
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QByteArray());
    const QString err = QString::fromLocal8Bit(result.err);
    // Together with the next check this asks for exactly one line, properly ended.
    QCOMPARE(err.count(QLatin1Char('\n')), 1);
    QVERIFY2(err.endsWith(QLatin1Char('\n')), qPrintable(err));
    QVERIFY2(err.contains(path), qPrintable(err));
    QVERIFY2(err.contains(message), qPrintable(err));
}

// BOOK is replaced by a good book in usageErrors(), so what is wrong in a row is its arguments and
// not the file.
void TestBookTool::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QString book = QStringLiteral("BOOK");
    QTest::newRow("no arguments") << QStringList();
    QTest::newRow("unknown command") << QStringList{QStringLiteral("list"), book};
    QTest::newRow("toc without file") << QStringList{QStringLiteral("toc")};
    QTest::newRow("toc with extra")
        << QStringList{QStringLiteral("toc"), book, QStringLiteral("1")};
    QTest::newRow("page without index") << QStringList{QStringLiteral("page"), book};
    QTest::newRow("page index not a number")
        << QStringList{QStringLiteral("page"), book, QStringLiteral("two")};
    // The whole argument must be a number; reading the 2 and leaving the x is not enough.
    QTest::newRow("page index with text")
        << QStringList{QStringLiteral("page"), book, QStringLiteral("2x")};
    QTest::newRow("preview without bytes")
        << QStringList{QStringLiteral("preview"), book, QStringLiteral("1")};
    QTest::newRow("preview bytes not a number") << QStringList{
        QStringLiteral("preview"), book, QStringLiteral("1"), QStringLiteral("many")};
    // Differs from a negative page index, which is accepted and gives an empty page.
    QTest::newRow("preview negative bytes")
        << QStringList{QStringLiteral("preview"), book, QStringLiteral("1"), QStringLiteral("-5")};
    QTest::newRow("unknown encoding") << QStringList{
        QStringLiteral("--encoding"), QStringLiteral("Latin-1"), QStringLiteral("toc"), book};
    QTest::newRow("unknown heading rule") << QStringList{
        QStringLiteral("--headings"), QStringLiteral("wide"), QStringLiteral("toc"), book};
    // The list ends where the value should be, so the tool must not read past its last argument.
    QTest::newRow("option without value") << QStringList{QStringLiteral("--encoding")};
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("--fast"), QStringLiteral("1"), QStringLiteral("toc"), book};
    // The encoding is a known one; its place after the command is what makes this wrong.
    QTest::newRow("option after the command") << QStringList{
        QStringLiteral("toc"), book, QStringLiteral("--encoding"), QStringLiteral("GBK")};
    QTest::newRow("preview with extra")
        << QStringList{QStringLiteral("preview"), book, QStringLiteral("1"), QStringLiteral("8"),
                       QStringLiteral("9")};
}

void TestBookTool::usageErrors()
{
    QFETCH(QStringList, arguments);
    // The usage is checked before the file: a good book does not change the verdict.
    arguments.replaceInStrings(QStringLiteral("BOOK"), m_utf8Book);
    const Run result = run(arguments);
    // 2 is kept for a wrong command line, while a book that cannot be opened gives 1, so scripts
    // can tell them apart.
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.startsWith("usage: quorvel-bramoli-book "), result.err.constData());
    // One line end in all: the usage text is a single line with no further message.
    QCOMPARE(result.err.count('\n'), 1);
}

void TestBookTool::userSettingsUntouched()
{
    // Two runs of its own, so the check means something even when this slot is started alone.
    QVERIFY(run({QStringLiteral("toc"), m_utf8Book}).exitCode == 0);
    QVERIFY(run({QStringLiteral("page"), m_gbkBook, QStringLiteral("1")}).exitCode == 0);
    // run() names these directories but does not make them, so if one exists the tool has written
    // there.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("config"))));
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("home"))));
}

// Sets up a QCoreApplication without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestBookTool)
#include "tst_booktool.moc"
