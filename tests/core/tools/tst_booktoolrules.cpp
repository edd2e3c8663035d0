// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "core/settings/chapterrulestore.h"
#include "stylednovel.h"

// The book tool with the chapter rules: the rule it picks for a new book, a rule asked for by
// name, and the long chapters cut.
class TestBookToolRules : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other slots; if the tool has not been built, the skip here covers them as
    // well.
    void initTestCase();
    void picked_data();
    void picked();
    void chosen_data();
    void chosen();
    void samplesKeepTheirPages();
    void cutChapters();
    void pageOfACutBook();
    void usersOwnRule();
    void stoppedRuleKeepsTheEnginesPages();
    void badOptions_data();
    void badOptions();

private:
    struct Run {
        // -1 stands for a run that did not end normally, so it matches no exit code the tests
        // expect.
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    Run run(const QStringList &arguments) const;
    QString writeBook(const QString &name, const QByteArray &bytes) const;
    // Needs no member of the test object; the tests use it to count pages or compare titles when
    // offsets do not matter.
    static QList<QByteArray> titles(const QByteArray &toc);

    QString m_tool;
    QTemporaryDir m_dir;
};

void TestBookToolRules::initTestCase()
{
    m_tool = QStringLiteral(QB_BINARY_DIR "/tools/quorvel-bramoli-book");
    if (!QFileInfo(m_tool).isExecutable())
        QSKIP("quorvel-bramoli-book is not built yet: build that target before this test");
    QVERIFY(m_dir.isValid());
}

// Runs the tool with a scratch profile and returns its exit code and output, or a default Run if
// it failed to start, crashed or took over two minutes.
TestBookToolRules::Run TestBookToolRules::run(const QStringList &arguments) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Two tests below put a settings file in this directory before they call run(), and the tool
    // finds its user rules there. In the other tests it has none to read.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(m_tool, arguments);
    Run result;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Returns the path of the written book, or an empty string if it could not be written in full. An
// existing file is replaced, so the rows of a table can use the same name.
QString TestBookToolRules::writeBook(const QString &name, const QByteArray &bytes) const
{
    const QString path = m_dir.filePath(QStringLiteral("books/") + name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// The titles of a "toc" listing, without the codec line.
QList<QByteArray> TestBookToolRules::titles(const QByteArray &toc)
{
    QList<QByteArray> out;
    const QList<QByteArray> lines = toc.split('\n');
    // Starts at 1 to pass over the codec line.
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).split('\t');
        // The line end that closes the listing leaves an empty last piece with a single field,
        // which is dropped here. So "codec\tUTF-8\n0\t0\tFirst Page\n" gives one title.
        if (fields.size() == 3)
            out.append(fields.at(2));
    }
    return out;
}

// The style is passed as an int, which needs no registered meta type, and picked() casts it back.
// The first heading tells whether the lone 序章 is taken as well as the numbered chapters.
void TestBookToolRules::picked_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("first");
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<QByteArray>("firstHeading");
    QTest::newRow("standard") << int(HeadingStyle::Standard) << 1 << QByteArray("standard")
                              << QByteArray("第一章 ");
    // The numbering starts at 100, and the wider numerals rule is expected to be picked for it.
    QTest::newRow("wider numerals")
        << int(HeadingStyle::Wide) << 100 << QByteArray("numerals") << QByteArray("序章 ");
    QTest::newRow("brackets") << int(HeadingStyle::Brackets) << 1 << QByteArray("brackets")
                              << QByteArray("序章 ");
    QTest::newRow("Chapter N") << int(HeadingStyle::English) << 1 << QByteArray("english")
                               << QByteArray("序章 ");
    QTest::newRow("numbered") << int(HeadingStyle::Numbered) << 1 << QByteArray("numbered")
                              << QByteArray("序章 ");
}

void TestBookToolRules::picked()
{
    QFETCH(int, style);
    QFETCH(int, first);
    QFETCH(QByteArray, rule);
    QFETCH(QByteArray, firstHeading);
    StyledNovelSpec spec;
    // The row's style and first number shape a made-up book of 50 chapters, and the tool must work
    // out the fitting rule from the text alone.
    spec.style = HeadingStyle(style);
    spec.firstNumber = first;
    spec.chapters = 50;
    QList<QString> headings;
    const QString text = styledNovel(spec, &headings);
    const QString path = writeBook(QStringLiteral("styled.txt"), text.toUtf8());
    const Run result = run({QStringLiteral("toc"), path});
    QCOMPARE(result.exitCode, 0);
    // The whole error output is compared, so a warning about a stopped rule would fail the row
    // too.
    QCOMPARE(result.err, "quorvel-bramoli-book: headings: " + rule + " (picked)\n");
    const QList<QByteArray> found = titles(result.out);
    // The page before the first heading is listed in any case, so the chapters start at entry 1.
    QCOMPARE(found.first(), QByteArray("First Page"));
    QVERIFY2(found.at(1).startsWith(firstHeading), found.at(1).constData());
    // Every chapter, and the lone headings beside them where the rule takes them.
    const int expected = rule == "standard" ? spec.chapters : spec.chapters + 2;
    // The leading 1 is that first page: 1 + 50 = 51 titles for the standard rule, 1 + 52 = 53 for
    // the others.
    QCOMPARE(found.size(), 1 + expected);
}

void TestBookToolRules::chosen_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("pages");
    // 第一章 and 第两百章 (序 alone is no lone heading).
    QTest::newRow("numerals") << QStringLiteral("numerals") << QByteArray("numerals (chosen)") << 3;
    // The page counts include the first page, so 2 means one heading found and 3 means two.
    QTest::newRow("standard") << QStringLiteral("standard") << QByteArray("standard (chosen)") << 2;
    QTest::newRow("labels") << QStringLiteral("labels") << QByteArray("labels (chosen)") << 3;
    QTest::newRow("english") << QStringLiteral("english") << QByteArray("english (chosen)") << 2;
}

void TestBookToolRules::chosen()
{
    QFETCH(QString, rule);
    QFETCH(QByteArray, err);
    QFETCH(int, pages);
    // One text with several kinds of heading, so that the page count depends on the rule asked
    // for.
    const QString path =
        writeBook(QStringLiteral("mixed.txt"),
                  "序\n第一章 起\n文\n正文 第二回 乙\n文\n第两百章 末\nChapter 9\n");
    const Run result = run({QStringLiteral("--headings"), rule, QStringLiteral("toc"), path});
    QCOMPARE(result.exitCode, 0);
    // "chosen" marks a rule named on the command line, in contrast to "picked" for one the tool
    // found by itself.
    QCOMPARE(result.err, "quorvel-bramoli-book: headings: " + err + "\n");
    QCOMPARE(titles(result.out).size(), pages);
}

// The books the reader pages today get the same pages.
void TestBookToolRules::samplesKeepTheirPages()
{
    const QString sample = QStringLiteral(QB_SOURCE_DIR "/data/sample/qingshan.txt");
    const Run picked = run({QStringLiteral("toc"), sample});
    const Run standard = run(
        {QStringLiteral("--headings"), QStringLiteral("standard"), QStringLiteral("toc"), sample});
    QCOMPARE(picked.exitCode, 0);
    QCOMPARE(picked.err, QByteArray("quorvel-bramoli-book: headings: standard (picked)\n"));
    // Compares the whole listing, offsets included, not just the number of pages.
    QCOMPARE(picked.out, standard.out);
    // Fixes the count as well, since two equally wrong listings would pass the comparison above:
    // the first page and seven headings.
    QCOMPARE(titles(picked.out).size(), 8);
}

void TestBookToolRules::cutChapters()
{
    // Lines of 100 characters (and the line end): 200 of them, no heading.
    QByteArray bytes;
    // The character is 3 bytes in UTF-8, so a line has 101 characters but 301 bytes. The limit
    // counts characters and the offsets count bytes.
    for (int i = 0; i < 200; ++i)
        bytes += QString(100, QChar(0x6C34)).toUtf8() + '\n';
    const QString path = writeBook(QStringLiteral("随笔.txt"), bytes);
    Run result = run(
        {QStringLiteral("--chapter-limit"), QStringLiteral("5000"), QStringLiteral("toc"), path});
    QCOMPARE(result.exitCode, 0);
    // 49 lines of 101 characters fit in 5000.
    QByteArray expected = "codec\tUTF-8\n0\t0\tFirst Page\n";
    // 49 lines are 4949 characters, and a fiftieth would make 5050. The 200 lines thus give four
    // parts of 49 and a fifth of 4. The second starts at byte 49 * 301 = 14749. Numbers in titles
    // count from 1 and page indexes from 0, hence part - 1, and the first part keeps its plain
    // title.
    for (int part = 2; part <= 5; ++part)
        expected += QByteArray::number(part - 1) + '\t' +
                    QByteArray::number((part - 1) * 49 * 301) + "\t随笔 (" +
                    QByteArray::number(part) + ")\n";
    QCOMPARE(result.out, expected);
    // A limit of 0 turns cutting off; it does not mean parts of no length.
    result =
        run({QStringLiteral("--chapter-limit"), QStringLiteral("0"), QStringLiteral("toc"), path});
    QCOMPARE(result.out, QByteArray("codec\tUTF-8\n0\t0\tFirst Page\n"));
    // The default limit is 50,000 characters: this book of 20,200 is one page.
    result = run({QStringLiteral("toc"), path});
    QCOMPARE(titles(result.out).size(), 1);
}

// Checks that page uses the same cuts as toc, so that an index from the listing leads to the right
// text.
void TestBookToolRules::pageOfACutBook()
{
    QByteArray bytes;
    for (int i = 0; i < 10; ++i)
        bytes += "line " + QByteArray::number(i) + '\n';
    const QString path = writeBook(QStringLiteral("short.txt"), bytes);
    const Run result = run({QStringLiteral("--chapter-limit"), QStringLiteral("20"),
                            QStringLiteral("page"), path, QStringLiteral("1")});
    QCOMPARE(result.exitCode, 0);
    // Lines of 7 characters: two to a part of at most 20.
    QCOMPARE(result.out, QByteArray("line 2\nline 3\n"));
}

// A rule of the user's, by its name, from the user's settings, which stay as they were.
void TestBookToolRules::usersOwnRule()
{
    // Has to lie under the config directory that run() hands to the tool, or the rule would not be
    // found.
    const QString settingsFile =
        m_dir.filePath(QStringLiteral("config/quorvel/quorvel-bramoli.conf"));
    QDir().mkpath(QFileInfo(settingsFile).absolutePath());
    {
        // The braces matter: QSettings writes its changes out when it is destroyed, and the tool
        // must find them on disk.
        QSettings settings(settingsFile, QSettings::IniFormat);
        settings.beginGroup(ChapterRuleKeys::Group);
        settings.setValue(
            ChapterRuleKeys::UserRules,
            QStringLiteral(R"([{"id":4,"name":"卷N","rule":"^卷\\d+","enable":true}])"));
    }
    QFile stored(settingsFile);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    // Kept as raw bytes, so that even a rewrite with the same values in another form would be
    // noticed.
    const QByteArray before = stored.readAll();
    stored.close();
    const QString path = writeBook(QStringLiteral("volumes.txt"), "前\n卷1 甲\n文\n卷2 乙\n文\n");
    // A user's rule can be asked for by its name or by "user:" and its id. Both must lead to the
    // same rule, which is reported by its id.
    for (const QString &name : {QStringLiteral("卷N"), QStringLiteral("user:4")}) {
        const Run result = run({QStringLiteral("--headings"), name, QStringLiteral("toc"), path});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QByteArray("quorvel-bramoli-book: headings: user:4 (chosen)\n"));
        // 前 stands before the first match and falls to the first page; the other two titles are
        // the lines that begin with 卷 and a number.
        QCOMPARE(titles(result.out), (QList<QByteArray>{"First Page", "卷1 甲", "卷2 乙"}));
    }
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), before);
    stored.close();
    // Otherwise the rule would still be there for the tests that run after this one.
    QVERIFY(QFile::remove(settingsFile));
}

// A user's rule that runs away must not cost the reader the book: the tool reports it, falls back
// to the standard rule and still ends with 0.
void TestBookToolRules::stoppedRuleKeepsTheEnginesPages()
{
    const QString settingsFile =
        m_dir.filePath(QStringLiteral("config/quorvel/quorvel-bramoli.conf"));
    QDir().mkpath(QFileInfo(settingsFile).absolutePath());
    {
        QSettings settings(settingsFile, QSettings::IniFormat);
        settings.beginGroup(ChapterRuleKeys::Group);
        // This pattern can split a run of a in a vast number of ways, which it tries when $ does
        // not hold after the run.
        settings.setValue(ChapterRuleKeys::UserRules,
                          QStringLiteral(R"([{"id":1,"name":"Greedy","rule":"(a+)+$"}])"));
    }
    // The 200 a's feed the pattern and the ! makes it fail. The headings around them are ones the
    // standard rule finds.
    const QString path = writeBook(QStringLiteral("bad.txt"),
                                   "第一章 起\n" + QByteArray(200, 'a') + "!\n第二章 末\n");
    const Run result =
        run({QStringLiteral("--headings"), QStringLiteral("Greedy"), QStringLiteral("toc"), path});
    // Removed before the checks, since a failed check leaves the function at once and would leave
    // the rule behind for later tests.
    QVERIFY(QFile::remove(settingsFile));
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.contains("Greedy") && result.err.contains("stopped"),
             result.err.constData());
    // The fallback is still marked as chosen, and this line comes last, after the message about
    // the stopped rule.
    QVERIFY2(result.err.endsWith("headings: standard (chosen)\n"), result.err.constData());
    // The same pages as if the standard rule had been asked for, with no part of the stopped
    // rule's work among them.
    QCOMPARE(titles(result.out), (QList<QByteArray>{"First Page", "第一章 起", "第二章 末"}));
}

void TestBookToolRules::badOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("unknown rule") << QStringList{"--headings", "wide"};
    // 0 is allowed and turns cutting off, so -1 is the first value to be refused.
    QTest::newRow("negative limit") << QStringList{"--chapter-limit", "-1"};
    QTest::newRow("limit not a number") << QStringList{"--chapter-limit", "many"};
}

void TestBookToolRules::badOptions()
{
    QFETCH(QStringList, options);
    // A real book with a good heading, which leaves the option as the one thing that can be wrong.
    const QString path = writeBook(QStringLiteral("any.txt"), "第一章\n");
    const Run result = run(options + QStringList{QStringLiteral("toc"), path});
    QCOMPARE(result.exitCode, 2);
    // The options have to be checked before the listing starts, so standard output stays empty.
    QVERIFY(result.out.isEmpty());
    QVERIFY(result.err.startsWith("usage: "));
}

// A QCoreApplication is enough here, as the tool runs as a separate process and nothing is drawn.
QTEST_GUILESS_MAIN(TestBookToolRules)
#include "tst_booktoolrules.moc"
