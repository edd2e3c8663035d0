// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>

#include "gui/window/readinghistory.h"

// The choice of books for the history menu, apart from the menu: which books, in which order,
// and how little of a long history it reads.
class ReadingHistoryTest : public QObject
{
    Q_OBJECT
private slots:
    void books_data();
    void books();
    void readsOnlyTheNewestEnd();
};

void ReadingHistoryTest::books_data()
{
    QTest::addColumn<QStringList>("history"); // oldest first
    QTest::addColumn<QString>("open");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("empty") << QStringList() << QString() << 10 << QStringList();
    QTest::newRow("newest first") << QStringList{"A", "B", "C"} << QString() << 10
                                  << QStringList{"C", "B", "A"};
    QTest::newRow("the newest count")
        << QStringList{"A", "B", "C", "D"} << QString() << 2 << QStringList{"D", "C"};
    QTest::newRow("runs once") << QStringList{"A", "A", "B", "B", "B", "A"} << QString() << 10
                               << QStringList{"A", "B", "A"};
    QTest::newRow("open book's newest run left out")
        << QStringList{"A", "C", "B", "C", "C"} << "C" << 10 << QStringList{"B", "C", "A"};
    QTest::newRow("only the open book") << QStringList{"C", "C"} << "C" << 10 << QStringList();
    QTest::newRow("nameless entries are no books")
        << QStringList{"A", "", "A", "B", ""} << QString() << 10 << QStringList{"B", "A"};
}

void ReadingHistoryTest::books()
{
    QFETCH(QStringList, history);
    QFETCH(QString, open);
    QFETCH(int, count);
    QFETCH(QStringList, shown);
    // Keys as the store has them: opening times, oldest first; each names one book.
    QStringList keys;
    for (int i = 0; i < history.size(); ++i)
        keys.append(QStringLiteral("202001010000%1").arg(i, 2, 10, QLatin1Char('0')));
    const auto bookOf = [&](const QString &key) { return history.value(keys.indexOf(key)); };
    QCOMPARE(recentlyReadBooks(keys, bookOf, open, count), shown);
}

// A history of years holds thousands of openings; the menu is built each time it opens.
void ReadingHistoryTest::readsOnlyTheNewestEnd()
{
    QStringList keys;
    for (int i = 0; i < 5000; ++i)
        keys.append(QString::number(i));
    int asked = 0;
    const auto bookOf = [&asked](const QString &key) {
        ++asked;
        return QStringLiteral("book") + key;
    };
    const QStringList shown = recentlyReadBooks(keys, bookOf, QString(), 10);
    QCOMPARE(shown.size(), 10);
    QCOMPARE(shown.first(), QStringLiteral("book4999"));
    QCOMPARE(asked, 10);
}

QTEST_APPLESS_MAIN(ReadingHistoryTest)
#include "tst_readinghistory.moc"
