// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QtTest>

#include "core/cleaning/textcleaner.h"

// The examples that ship with the reader, on a real novel carrying what download sites add.
class TestShippedExamples : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shipSwitchedOffAndValid();
    void switchedOffEveryLineAsBefore();
    void switchedOnNoNoticeLeft();
    void storyLinesThatLookLikeNoticesStay_data();
    void storyLinesThatLookLikeNoticesStay();

private:
    QString m_novel;
    QString m_noticed;
    QStringList m_notices;
};

namespace
{

QVector<CleaningRule> examples(bool enabled)
{
    QVector<CleaningRule> rules = CleaningRule::shippedExamples();
    for (CleaningRule &rule : rules)
        rule.isEnabled = enabled;
    return rules;
}

// The novel's lines with every blank line that follows a blank line left out.
QString withoutBlankRuns(const QString &text)
{
    QString out;
    bool lastBlank = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const bool blank = line.trimmed().isEmpty();
        if (!(blank && lastBlank))
            out += line + QLatin1Char('\n');
        lastBlank = blank;
    }
    out.chop(1);
    return out;
}

} // namespace

void TestShippedExamples::initTestCase()
{
    QFile file(QStringLiteral(QB_SOURCE_DIR "/data/sample/qingshan.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_novel = QString::fromUtf8(file.readAll());
    QVERIFY(m_novel.size() > 3000);

    // The notices as sites put them: whole lines of their own, and a note at a paragraph's end.
    m_notices = QStringList{QStringLiteral("本书由飞卢小说网首发，请勿转载！"),
                            QStringLiteral("天涯在线书库《www.tianyabook.com》"),
                            QStringLiteral("手机用户请浏览 m.xxx.com 阅读，更优质的阅读体验。"),
                            QStringLiteral("欢迎加入书友QQ群：123456789，一起讨论剧情"),
                            QStringLiteral("读者群：书友群 87654321"),
                            QStringLiteral("（未完待续）"),
                            QStringLiteral("(未完待续，请搜索小说网，更多好章节等着您！)")};
    QStringList lines = m_novel.split(QLatin1Char('\n'));
    QStringList noticed;
    int chapter = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.startsWith(QStringLiteral("第")) && line.contains(QStringLiteral("章"))) {
            // Before each chapter: the end of the last one's notes and a run of blank lines.
            if (chapter > 0) {
                noticed.last() += m_notices.at(chapter % 2 ? 5 : 6);
                noticed << QString() << QStringLiteral("　　") << QString();
            }
            noticed << line << m_notices.at(chapter % 5);
            ++chapter;
            continue;
        }
        noticed << line;
    }
    QVERIFY(chapter >= 3);
    noticed.insert(0, m_notices.at(1));
    noticed.insert(noticed.size() - 1, m_notices.at(3));
    m_noticed = noticed.join(QLatin1Char('\n'));
    for (const QString &notice : qAsConst(m_notices))
        QVERIFY2(m_noticed.contains(notice), qPrintable(notice));
    QVERIFY(m_noticed.contains(QStringLiteral("\n\n　　\n\n")));
}

void TestShippedExamples::shipSwitchedOffAndValid()
{
    const QVector<CleaningRule> rules = CleaningRule::shippedExamples();
    QVERIFY(rules.size() >= 5);
    for (const CleaningRule &rule : rules) {
        QVERIFY2(rule.problem().isEmpty(), qPrintable(rule.problem()));
        QVERIFY(!rule.isEnabled);
        QVERIFY(!rule.name.isEmpty());
    }
}

void TestShippedExamples::switchedOffEveryLineAsBefore()
{
    const TextCleaner cleaner(CleaningRule::shippedExamples(), QStringLiteral("qingshan"));
    QVERIFY(!cleaner.cleansText());
    const CleanedText cleaned = cleaner.cleanPage(m_noticed);
    QCOMPARE(cleaned.text(), m_noticed);
    QVERIFY(!cleaned.isChanged());
}

void TestShippedExamples::switchedOnNoNoticeLeft()
{
    const TextCleaner cleaner(examples(true), QStringLiteral("qingshan"));
    const CleanedText cleaned = cleaner.cleanPage(m_noticed);
    QVERIFY(cleaned.stoppedRules().isEmpty());
    for (const QString &notice : m_notices)
        QVERIFY2(!cleaned.text().contains(notice.left(6)), qPrintable(notice));
    QVERIFY(!cleaned.text().contains(QStringLiteral("未完待续")));
    // Every line of the story as it was, the runs of blank lines made one.
    QCOMPARE(cleaned.text(), withoutBlankRuns(m_novel));
    // The story itself, without notices, loses nothing but its runs of blank lines.
    QCOMPARE(cleaner.cleanPage(m_novel).text(), withoutBlankRuns(m_novel));
}

void TestShippedExamples::storyLinesThatLookLikeNoticesStay_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("a website in the story") << "　　他打开www.example.com看了一眼新闻。";
    QTest::newRow("a phone in the story") << "　　她拿起手机，给外公打了个电话。";
    QTest::newRow("a book in the story") << "　　这本书由他亲手抄写，首先送给了老师。";
    QTest::newRow("continued in the story") << "　　未完待续的故事，总让人惦记。";
    QTest::newRow("a group in the story") << "　　一群人围在井边看热闹。";
}

void TestShippedExamples::storyLinesThatLookLikeNoticesStay()
{
    QFETCH(QString, line);
    const QString page = QStringLiteral("第一章 山雨\n") + line + QLatin1Char('\n');
    QCOMPARE(TextCleaner(examples(true), QString()).cleanPage(page).text(), page);
}

QTEST_APPLESS_MAIN(TestShippedExamples)
#include "tst_shippedexamples.moc"
