// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "core/chapters/headingcorrections.h"

// The user's corrections on top of a rule's pages.
class TestHeadingCorrections : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void apply();
    void applyUtf16();
    void lastWordCounts();
    void storedValue_data();
    void storedValue();

private:
    QString write(const QString &name, const QByteArray &bytes);
    QTemporaryDir m_dir;
};

void TestHeadingCorrections::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString TestHeadingCorrections::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

namespace
{
// Positions by hand, UTF-8 (Han characters 3 bytes):
//   0  书名\n                    7
//   7  第一章 起\n              14
//  21  正文\n                    7
//  28  楔子 一个人\n            17   the line the rule missed
//  45  更多正文\n               13
//  58  第二章 是句话不是标题\n  32   taken for a heading by mistake
//  90  尾\n
const char *const Book =
    "书名\n第一章 起\n正文\n楔子 一个人\n更多正文\n第二章 是句话不是标题\n尾\n";
} // namespace

void TestHeadingCorrections::apply()
{
    QFile file(write(QStringLiteral("c.txt"), Book));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    ChapterPages pages;
    pages.append(QStringLiteral("First Page"), 0);
    pages.append(QStringLiteral("第一章 起"), 7);
    pages.append(QStringLiteral("第二章 是句话不是标题"), 58);

    HeadingCorrections corrections;
    corrections.makeHeading(33); // inside the line at 28: the line counts
    corrections.makeNotHeading(58);
    corrections.makeHeading(0);    // the first line: a page after the first page, at byte 0
    corrections.makeHeading(1000); // past the end: passed over
    corrections.makeNotHeading(0); // taken back again: the first page itself always stays
    corrections.makeHeading(7);    // already a heading: kept once
    const ChapterPages out = corrections.apply(pages, file, utf8, QStringLiteral("书名"));
    QCOMPARE(out.titles, (QList<QString>{QStringLiteral("First Page"), QStringLiteral("第一章 起"),
                                         QStringLiteral("楔子 一个人")}));
    QCOMPARE(out.positions, (QList<qint64>{0, 7, 28}));

    // A heading made on the book's first line comes right after the first page; the line that
    // is only the book's name keeps its name as title.
    HeadingCorrections first;
    first.makeHeading(3);
    const ChapterPages top = first.apply(pages, file, utf8, QStringLiteral("书名"));
    QCOMPARE(top.positions, (QList<qint64>{0, 0, 7, 58}));
    QCOMPARE(top.titles.at(1), QStringLiteral("书名"));

    // A blank line is no heading.
    QFile blank(write(QStringLiteral("blank.txt"), "a\n   \nb\n"));
    QVERIFY(blank.open(QIODevice::ReadOnly));
    HeadingCorrections none;
    none.makeHeading(3);
    ChapterPages one;
    one.append(QStringLiteral("First Page"), 0);
    QCOMPARE(none.apply(one, blank, utf8, QString()).size(), 1);
}

void TestHeadingCorrections::applyUtf16()
{
    QTextCodec *codec = QTextCodec::codecForName("UTF-16LE");
    const QByteArray bytes = QByteArray("\xFF\xFE", 2) + [&] {
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        const QString text = QString::fromUtf8(Book);
        return codec->fromUnicode(text.constData(), text.size(), &state);
    }();
    QFile file(write(QStringLiteral("u16.txt"), bytes));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // 书名\n is 3 units after the mark (2 bytes): the second line starts at byte 8.
    QCOMPARE(HeadingCorrections::lineStartAt(file, codec, 0), qint64(0));
    QCOMPARE(HeadingCorrections::lineStartAt(file, codec, 9), qint64(8));
    QCOMPARE(HeadingCorrections::lineStartAt(file, codec, 8), qint64(8));
    HeadingCorrections corrections;
    corrections.makeHeading(20); // inside the third line (正文, from byte 20)
    ChapterPages pages;
    pages.append(QStringLiteral("First Page"), 0);
    const ChapterPages out = corrections.apply(pages, file, codec, QString());
    QCOMPARE(out.positions, (QList<qint64>{0, 20}));
    QCOMPARE(out.titles.at(1), QStringLiteral("正文"));
}

void TestHeadingCorrections::lastWordCounts()
{
    HeadingCorrections c;
    c.makeHeading(5);
    c.makeNotHeading(5);
    QCOMPARE(c.headings, QList<qint64>());
    QCOMPARE(c.notHeadings, QList<qint64>{5});
    c.makeHeading(5);
    QCOMPARE(c.headings, QList<qint64>{5});
    QCOMPARE(c.notHeadings, QList<qint64>());
    c.clear(5);
    QVERIFY(c.isEmpty());
}

void TestHeadingCorrections::storedValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QList<qint64>>("headings");
    QTest::addColumn<QList<qint64>>("notHeadings");
    QTest::newRow("both") << QStringLiteral("+12 +30 -7") << QList<qint64>{12, 30}
                          << QList<qint64>{7};
    QTest::newRow("empty") << QString() << QList<qint64>() << QList<qint64>();
    QTest::newRow("garbage passed over") << QStringLiteral("+x -5 12 +-3 ++4 +9999999999999")
                                         << QList<qint64>{9999999999999} << QList<qint64>{5};
    QTest::newRow("both for one line: the later")
        << QStringLiteral("+5 -5") << QList<qint64>() << QList<qint64>{5};
}

void TestHeadingCorrections::storedValue()
{
    QFETCH(QString, value);
    QFETCH(QList<qint64>, headings);
    QFETCH(QList<qint64>, notHeadings);
    const HeadingCorrections c = HeadingCorrections::fromValue(value);
    QCOMPARE(c.headings, headings);
    QCOMPARE(c.notHeadings, notHeadings);
    const HeadingCorrections again = HeadingCorrections::fromValue(c.toValue());
    QCOMPARE(again.headings, headings);
    QCOMPARE(again.notHeadings, notHeadings);
}

QTEST_GUILESS_MAIN(TestHeadingCorrections)
#include "tst_headingcorrections.moc"
