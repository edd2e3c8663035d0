// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "core/chapters/chapterrule.h"
#include "core/chapters/chapterrulepicker.h"
#include "core/encoding/bookencoding.h"
#include "novelgen.h"
#include "stylednovel.h"

// The rule a new book gets: every style of heading finds its rule, and a book that pages well by
// the standard rule keeps it.
class TestChapterRulePicker : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void styles_data();
    void styles();
    void standardNovelsKeepTheStandardRule_data();
    void standardNovelsKeepTheStandardRule();
    void samplesKeepTheirRule_data();
    void samplesKeepTheirRule();
    void labelledHeadingsStayInTheFamily();
    void disabledRulesAreNotPicked();
    void userRuleCanWin();
    void numberedListsInsideChaptersAreNoHeadings();
    void readsOnlyTheSample();
    void bytesAndTextAgree_data();
    void bytesAndTextAgree();

private:
    // The defaults run a test with the full set of built-in rules and the picker's own sample
    // size. A test passes its own list to drop or add a rule, or its own limit to cut the book
    // short.
    RuleChoice pickFile(const QString &path,
                        const QList<ChapterRule> &rules = ChapterRule::builtIns(),
                        qint64 sample = ChapterRulePicker::SampleBytes);
    // Returns a null path when the file can't be opened or is written short. pickFile() then fails
    // to open it and hands back a default RuleChoice, so the trouble shows up in the caller's
    // comparisons.
    QString write(const QString &name, const QByteArray &bytes);
    // Shared by the tests of this class and removed with the object. A name used twice, as
    // styled.txt is, replaces the earlier book.
    QTemporaryDir m_dir;
};

void TestChapterRulePicker::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString TestChapterRulePicker::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    // The file is closed, and its buffer flushed, when it goes out of scope here, so the caller
    // can open the path at once.
    return path;
}

RuleChoice TestChapterRulePicker::pickFile(const QString &path, const QList<ChapterRule> &rules,
                                           qint64 sample)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return RuleChoice();
    // The codec is looked up from the path. A test that writes GBK does not pass that on, so its
    // result also depends on the codec found here.
    QTextCodec *codec = GetCorrectTextCodec(path, 100);
    // The base name stands in for the book's name: styled.txt is picked for as "styled".
    return ChapterRulePicker::pick(file, codec, QFileInfo(path).baseName(), rules, sample);
}

void TestChapterRulePicker::styles_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("first");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("gbk");
    // Adds two rows for each style, one per encoding, both expecting the same key: the encoding
    // must not sway the choice.
    const auto row = [](const char *name, HeadingStyle style, int first, const QString &key) {
        QTest::addRow("%s", name) << int(style) << first << key << false;
        QTest::addRow("%s, GBK", name) << int(style) << first << key << true;
    };
    row("第一章", HeadingStyle::Standard, 1, ChapterRule::StandardKey);
    // Counting from 100 brings in numbers with a zero inside, such as 105, written with 〇 as in
    // the row's name.
    row("第一〇五回", HeadingStyle::Wide, 100, ChapterRule::WideKey);
    row("【第一回】", HeadingStyle::Brackets, 1, ChapterRule::BracketsKey);
    row("Chapter 5", HeadingStyle::English, 1, ChapterRule::EnglishKey);
    row("005 title", HeadingStyle::Numbered, 1, ChapterRule::NumberedKey);
    // Arabic and Chinese numbered lines are two styles of heading but share one rule, so both rows
    // expect the same key.
    row("五、title", HeadingStyle::ChineseNumbered, 1, ChapterRule::NumberedKey);
    // With nothing to find, the standard rule is the fallback.
    row("no headings", HeadingStyle::None, 1, ChapterRule::StandardKey);
}

void TestChapterRulePicker::styles()
{
    QFETCH(int, style);
    QFETCH(int, first);
    QFETCH(QString, key);
    QFETCH(bool, gbk);
    StyledNovelSpec spec;
    // The style travels through the data table as an int, a type QTest columns already know, and
    // becomes the enum again here.
    spec.style = HeadingStyle(style);
    spec.firstNumber = first;
    spec.chapters = 60;
    const QString text = styledNovel(spec);
    const QByteArray bytes =
        gbk ? QTextCodec::codecForName("GBK")->fromUnicode(text) : text.toUtf8();
    const RuleChoice choice = pickFile(write(QStringLiteral("styled.txt"), bytes));
    QCOMPARE(choice.key, key);
    // The family is wider than the standard key, since the labels rule belongs to it too. No row
    // here expects the labels key, so comparing with the standard key alone is enough.
    QCOMPARE(choice.standardFamily, key == ChapterRule::StandardKey);
    // Losing rules are scored as well, one entry for each rule tried. Other tests rely on this
    // when they look up a score by the rule's place in the list.
    QCOMPARE(choice.scores.size(), ChapterRule::builtIns().size());
    // The same book, the same choice.
    QCOMPARE(pickFile(write(QStringLiteral("styled.txt"), bytes)).key, key);
}

void TestChapterRulePicker::standardNovelsKeepTheStandardRule_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("gbk");
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("small") << quint32(1) << false << qint64(64 * 1024);
    QTest::newRow("small GBK") << quint32(2) << true << qint64(64 * 1024);
    QTest::newRow("larger than the sample") << quint32(3) << false << qint64(6 * 1024 * 1024);
    QTest::newRow("another seed") << quint32(4) << false << qint64(1024 * 1024);
}

// The generated novels hold many lines the wider rules take and the standard one does not
// (第两章, 第一〇章, 第萬章 as near misses): they are no reason to leave it.
void TestChapterRulePicker::standardNovelsKeepTheStandardRule()
{
    QFETCH(quint32, seed);
    QFETCH(bool, gbk);
    QFETCH(qint64, bytes);
    NovelSpec spec;
    spec.seed = seed;
    spec.gbk = gbk;
    spec.targetBytes = bytes;
    const QString path = m_dir.filePath(QStringLiteral("novel.txt"));
    // The novel goes to disk through the generator, not through write(), so its success has to be
    // checked before the picker reads the path.
    QVERIFY(writeNovel(path, spec));
    const RuleChoice choice = pickFile(path);
    QVERIFY(choice.standardFamily);
    QCOMPARE(choice.key, ChapterRule::StandardKey);
}

void TestChapterRulePicker::samplesKeepTheirRule_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("qingshan") << QStringLiteral(QB_SOURCE_DIR "/data/sample/qingshan.txt");
    QTest::newRow("qingshan GBK") << QStringLiteral(QB_SOURCE_DIR "/data/sample/qingshan-gbk.txt");
}

void TestChapterRulePicker::samplesKeepTheirRule()
{
    QFETCH(QString, path);
    // Checked first because pickFile() answers a missing file with a default RuleChoice, which
    // would blur the reason for a failure.
    QVERIFY(QFileInfo::exists(path));
    const RuleChoice choice = pickFile(path);
    // Only the family is asked for, so either the standard or the labels key would pass.
    QVERIFY(choice.standardFamily);
}

void TestChapterRulePicker::labelledHeadingsStayInTheFamily()
{
    QString text;
    // Thirty headings numbered in order, each followed by a line of 800 characters, so that they
    // are spaced like chapters and not like a list.
    for (int i = 1; i <= 30; ++i)
        text += QStringLiteral("正文 第%1回 甲\n").arg(chineseNumber(i)) +
                QString(800, QChar(0x6C34)) + QLatin1Char('\n');
    const RuleChoice choice = pickFile(write(QStringLiteral("labels.txt"), text.toUtf8()));
    QVERIFY(choice.standardFamily);
    QCOMPARE(choice.key, ChapterRule::LabelsKey);
}

void TestChapterRulePicker::disabledRulesAreNotPicked()
{
    StyledNovelSpec spec;
    spec.style = HeadingStyle::Brackets;
    const QString path = write(QStringLiteral("brackets.txt"), styledNovel(spec).toUtf8());
    QList<ChapterRule> rules = ChapterRule::builtIns();
    // The control: with the full list the brackets win, so the different answer below can only
    // come from the removed rule.
    QCOMPARE(pickFile(path, rules).key, ChapterRule::BracketsKey);
    // The index follows the order of ChapterRule::builtIns(), which TestHeadingForms::builtIns()
    // pins down. A change of that order must be carried over to the indexes used in this class.
    rules.removeAt(3); // the brackets
    QCOMPARE(pickFile(path, rules).key, ChapterRule::StandardKey);
}

void TestChapterRulePicker::userRuleCanWin()
{
    QString text;
    for (int i = 1; i <= 40; ++i)
        text +=
            QStringLiteral("卷%1·风雪\n").arg(i) + QString(900, QChar(0x6C34)) + QLatin1Char('\n');
    const QString path = write(QStringLiteral("own.txt"), text.toUtf8());
    QList<ChapterRule> rules = ChapterRule::builtIns();
    // No built-in wins with lines like 卷1·风雪, so the book falls back to the standard rule until
    // the user's rule joins the list.
    QCOMPARE(pickFile(path, rules).key, ChapterRule::StandardKey);
    ChapterRule own;
    own.key = ChapterRule::userKey(1);
    own.name = QStringLiteral("卷N");
    own.pattern = QStringLiteral("^卷\\d+·");
    // Appended at the end, which is why its score is read with scores.last() below.
    rules.append(own);
    const RuleChoice choice = pickFile(path, rules);
    QCOMPARE(choice.key, own.key);
    QCOMPARE(choice.scores.last().headings, 40);
    // The numbers run from 1 to 40 without a gap, so each heading counts as in sequence, the first
    // one included.
    QCOMPARE(choice.scores.last().inSequence, 40);
}

// Lists numbered 1、2、3、 inside chapters are close together and restart in every chapter:
// the numbered rule is not picked for them.
void TestChapterRulePicker::numberedListsInsideChaptersAreNoHeadings()
{
    QString text;
    for (int chapter = 0; chapter < 20; ++chapter) {
        text += QString(1500, QChar(0x6C34)) + QLatin1Char('\n');
        for (int item = 1; item <= 4; ++item)
            text += QStringLiteral("%1、要点\n").arg(item);
    }
    const RuleChoice choice = pickFile(write(QStringLiteral("lists.txt"), text.toUtf8()));
    QCOMPARE(choice.key, ChapterRule::StandardKey);
    const RuleScore numbered = choice.scores.at(5);
    QCOMPARE(numbered.key, ChapterRule::NumberedKey);
    // 20 chapters with 4 items each give 80 matches. The rule does take these lines; it fails on
    // how they are spaced and numbered, not for want of headings.
    QCOMPARE(numbered.headings, 80);
    QVERIFY(!numbered.qualifies);
}

// Only the start of the book is read: a style that begins later is not seen.
void TestChapterRulePicker::readsOnlyTheSample()
{
    StyledNovelSpec first;
    first.style = HeadingStyle::None;
    first.chapters = 30;
    StyledNovelSpec second;
    second.style = HeadingStyle::Brackets;
    const QByteArray bytes = (styledNovel(first) + styledNovel(second)).toUtf8();
    const QString path = write(QStringLiteral("late.txt"), bytes);
    // The limit is a third of the file's bytes. It has to leave out enough of the bracketed part
    // for the brackets rule not to be picked.
    const qint64 half = bytes.size() / 3;
    const RuleChoice part = pickFile(path, ChapterRule::builtIns(), half);
    // The limit is an upper bound: the picker may use less than it is allowed, but not more.
    QVERIFY(part.sampleBytes <= half);
    QCOMPARE(part.key, ChapterRule::StandardKey);
    const RuleChoice whole = pickFile(path);
    // The same file under the default limit is read to its end, which shows that the first result
    // came from the limit and not from the text.
    QCOMPARE(whole.sampleBytes, qint64(bytes.size()));
    QCOMPARE(whole.scores.at(3).headings, second.chapters + 2); // with 序章 and 尾声
}

void TestChapterRulePicker::bytesAndTextAgree_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QByteArray>("codecName");
    // Bytes are harder to search in some encodings. In UTF-16LE the character 上 (U+4E0A) contains
    // the byte 0A, the same value as a line feed, and in GBK and Big5 the second byte of a
    // character can equal an ASCII letter.
    for (const QByteArray &codec : {QByteArray("UTF-8"), QByteArray("GBK"),
                                    QByteArray("Big5-HKSCS"), QByteArray("UTF-16LE")}) {
        for (const HeadingStyle style :
             {HeadingStyle::Standard, HeadingStyle::Wide, HeadingStyle::Brackets,
              HeadingStyle::English, HeadingStyle::ChineseNumbered}) {
            QTest::addRow("%s, style %d", codec.constData(), int(style)) << int(style) << codec;
        }
    }
}

// The lines the start of a book is judged by without decoding it all are the lines every rule
// would take from the decoded text: the same headings, the same choice.
void TestChapterRulePicker::bytesAndTextAgree()
{
    QFETCH(int, style);
    QFETCH(QByteArray, codecName);
    StyledNovelSpec spec;
    spec.style = HeadingStyle(style);
    spec.firstNumber = 100;
    // The same name is given to both picks below, so that headings standing behind the book's name
    // are treated alike.
    spec.bookName = QStringLiteral("书名");
    QString text = styledNovel(spec);
    // Headings behind the book's name and after white space of every kind.
    text += QStringLiteral(
        "书名 第一〇三回 名后\n\u2003\u00A0【第五回】\n\u3000Chapter 9\n书名 Chapter 12\n");
    QTextCodec *codec = QTextCodec::codecForName(codecName);
    QByteArray bytes = codec->fromUnicode(text);
    if (codecName == "UTF-16LE")
        bytes.prepend("\xFF\xFE", 2);
    const QString path = write(QStringLiteral("书名.txt"), bytes);
    QList<ChapterRule> rules = ChapterRule::builtIns();
    ChapterRule own;
    own.key = ChapterRule::userKey(1);
    own.name = QStringLiteral("own");
    // The pattern looks one character back, so a match depends on what stands before the heading.
    // Both ways of reading have to agree on that too.
    own.pattern =
        QStringLiteral("(?<=[　\\s])(?:序章|尾声|第\\s*[〇一二三四五六七八九十百]+\\s*[章回])");
    rules.append(own);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const RuleChoice fromBytes =
        ChapterRulePicker::pick(file, codec, QStringLiteral("书名"), rules);
    // Decodes the written bytes instead of using text itself. A character the codec can't express
    // is then lost on both sides and makes no false difference.
    const RuleChoice fromText =
        ChapterRulePicker::pickFromText(codec->toUnicode(bytes), QStringLiteral("书名"), rules);
    QCOMPARE(fromBytes.key, fromText.key);
    // Must come before the loop: QCOMPARE leaves the test on a mismatch, so at(i) is not reached
    // with an index one list lacks.
    QCOMPARE(fromBytes.scores.size(), fromText.scores.size());
    for (int i = 0; i < fromBytes.scores.size(); ++i) {
        // Compared rule by rule, because the same winner could hide different counts among the
        // losing rules.
        QCOMPARE(fromBytes.scores.at(i).headings, fromText.scores.at(i).headings);
        QCOMPARE(fromBytes.scores.at(i).inSequence, fromText.scores.at(i).inSequence);
    }
}

QTEST_GUILESS_MAIN(TestChapterRulePicker)
#include "tst_chapterrulepicker.moc"
