// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "core/chapters/chapterrule.h"
#include "core/chapters/chapterruletrial.h"

#include <atomic>

// A rule tried on a book as the rules dialog shows it.
class TestChapterRuleTrial : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void outcome();
    void builtIn();
    void unusable_data();
    void unusable();
    void stopped();
    void cancelled();

private:
    // Path of the book written once by initTestCase() and read by the tests that don't need a
    // special one.
    QString m_book;
    // Length of that book in characters, not bytes; builtIn() compares the first page with it.
    qint64 m_characters = 0;
    QTemporaryDir m_dir;
};

void TestChapterRuleTrial::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // 卷1 ... 卷5, the third the longest (500 characters of text).
    QString text = QStringLiteral("前面的话\n");
    // The third body has 500 characters and the others 100, so the longest chapter is neither the
    // first nor the last and can't be mistaken for either.
    for (int i = 1; i <= 5; ++i)
        text += QStringLiteral("卷%1 名%1\n").arg(i) + QString(i == 3 ? 500 : 100, QChar(0x6C34)) +
                QLatin1Char('\n');
    m_book = m_dir.filePath(QStringLiteral("trial.txt"));
    QFile file(m_book);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    // QString::size() counts UTF-16 units, one for each character used here, while the file holds
    // three bytes for a Han character.
    m_characters = text.size();
}

void TestChapterRuleTrial::outcome()
{
    ChapterRule rule;
    rule.name = QStringLiteral("卷");
    rule.pattern = QStringLiteral("^卷\\d+");
    const TrialOutcome outcome = ChapterRuleTrial::run(
        rule, m_book, QTextCodec::codecForName("UTF-8"), QStringLiteral("trial"));
    QVERIFY(outcome.usable);
    QVERIFY(!outcome.stopped);
    // The line before 卷1 belongs to the first page, which is not counted as a chapter.
    QCOMPARE(outcome.chapters, 5);
    // The pattern matches only 卷1, yet the title is the whole line.
    QCOMPARE(outcome.firstTitle, QStringLiteral("卷1 名1"));
    QCOMPARE(outcome.lastTitle, QStringLiteral("卷5 名5"));
    QCOMPARE(outcome.longestTitle, QStringLiteral("卷3 名3"));
    // The length covers the heading line as well as the body: 6 characters for the heading with
    // its line feed, then 500 and another line feed, 507 in all.
    QCOMPARE(outcome.longestCharacters, qint64(QStringLiteral("卷3 名3\n").size() + 501));
}

void TestChapterRuleTrial::builtIn()
{
    const TrialOutcome outcome =
        ChapterRuleTrial::run(ChapterRule::builtIn(ChapterRule::StandardKey), m_book,
                              QTextCodec::codecForName("UTF-8"), QStringLiteral("trial"));
    // A rule that finds nothing is still usable; only the count tells that it doesn't fit the
    // book.
    QVERIFY(outcome.usable);
    QCOMPARE(outcome.chapters, 0);
    QCOMPARE(outcome.longestTitle, QStringLiteral("First Page"));
    // No heading: the first page is the whole book.
    QCOMPARE(outcome.longestCharacters, m_characters);
}

void TestChapterRuleTrial::unusable_data()
{
    QTest::addColumn<QString>("pattern");
    // A fragment to look for in the message, not its full text, so the wording around it may
    // change.
    QTest::addColumn<QString>("reason");
    QTest::newRow("does not compile") << QStringLiteral("卷(") << QStringLiteral("compile");
    // This one compiles, but it also accepts a line with nothing in it.
    QTest::newRow("matches the empty line")
        << QStringLiteral("^.*") << QStringLiteral("empty line");
}

void TestChapterRuleTrial::unusable()
{
    QFETCH(QString, pattern);
    QFETCH(QString, reason);
    ChapterRule rule;
    rule.name = QStringLiteral("x");
    rule.pattern = pattern;
    const TrialOutcome outcome =
        ChapterRuleTrial::run(rule, m_book, QTextCodec::codecForName("UTF-8"), QString());
    QVERIFY(!outcome.usable);
    QVERIFY2(outcome.reason.contains(reason), qPrintable(outcome.reason));
    QCOMPARE(outcome.chapters, 0);
}

void TestChapterRuleTrial::stopped()
{
    const QString path = m_dir.filePath(QStringLiteral("many.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A thousand lines that each match, with no text between them, to make the trial give up
    // early.
    for (int i = 0; i < 1000; ++i)
        file.write("x\n");
    // Closed by hand because run() opens the book by its path within this same function; lines
    // still in the buffer would be missing.
    file.close();
    ChapterRule rule;
    rule.name = QStringLiteral("Every x");
    rule.pattern = QStringLiteral("x");
    const TrialOutcome outcome =
        ChapterRuleTrial::run(rule, path, QTextCodec::codecForName("UTF-8"), QString());
    // Giving up on a book is not the same as a bad pattern: the rule stays usable, and stopped and
    // reason tell what happened.
    QVERIFY(outcome.usable);
    QVERIFY(outcome.stopped);
    // The message must name the rule, so that the user can tell which one it is about.
    QVERIFY2(outcome.reason.contains(QStringLiteral("Every x")), qPrintable(outcome.reason));
}

void TestChapterRuleTrial::cancelled()
{
    // Set before the run begins, so the result doesn't hang on timing and no second thread is
    // needed.
    std::atomic<bool> cancel{true};
    ChapterRule rule;
    rule.name = QStringLiteral("卷");
    rule.pattern = QStringLiteral("^卷\\d+");
    // Only the flag's address is passed, so it has to outlive the call. Being atomic, it could
    // also be set from another thread during a run.
    const TrialOutcome outcome =
        ChapterRuleTrial::run(rule, m_book, QTextCodec::codecForName("UTF-8"), QString(), &cancel);
    QVERIFY(outcome.cancelled);
    QCOMPARE(outcome.chapters, 0);
}

QTEST_GUILESS_MAIN(TestChapterRuleTrial)
#include "tst_chapterruletrial.moc"
