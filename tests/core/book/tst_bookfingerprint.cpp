// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/book/bookfingerprint.h"

// Checks that a book's fingerprint follows its size and the bytes at its two ends, not its file
// name. Each data row gives two contents, which are written under different names and
// fingerprinted, and says whether the results must match. A missing file or an empty path must
// give an empty fingerprint.
class TestBookFingerprint : public QObject
{
    Q_OBJECT
private slots:
    void sameContentSameFingerprint_data();
    void sameContentSameFingerprint();
    void missingFileHasNone();

private:
    QString write(const QString &name, const QByteArray &bytes);
    QTemporaryDir m_dir;
};

QString TestBookFingerprint::write(const QString &name, const QByteArray &bytes)
{
    QFile file(m_dir.filePath(name));
    // WriteOnly truncates, so a later row reusing the name leaves no bytes of the earlier one.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    // The file is closed and flushed as it goes out of scope, before the caller fingerprints it.
    return file.fileName();
}

void TestBookFingerprint::sameContentSameFingerprint_data()
{
    QTest::addColumn<QByteArray>("book");
    QTest::addColumn<QByteArray>("other");
    QTest::addColumn<bool>("same");

    const QByteArray big = QByteArray(300 * 1024, 'a');
    QByteArray middle = big;
    // Offset 153600 of 307200, as far as possible from both ends.
    middle[150 * 1024] = 'b';
    QByteArray lastByte = big;
    lastByte[lastByte.size() - 1] = 'b';
    QByteArray firstByte = big;
    firstByte[0] = 'b';
    QTest::newRow("a copy") << big << big << true;
    // Only the two ends are read: a change in the middle of a large book goes unseen.
    QTest::newRow("middle changed") << big << middle << true;
    QTest::newRow("last byte changed") << big << lastByte << false;
    QTest::newRow("first byte changed") << big << firstByte << false;
    // Both ends still read as 'a'; only the size differs, 307201 against 307200.
    QTest::newRow("one byte longer") << big << big + 'a' << false;
    // Both are 10 bytes in UTF-8, so the size alone can't tell them apart.
    QTest::newRow("small books differ")
        << QByteArray("第一章\n") << QByteArray("第二章\n") << false;
    // An empty book still has a fingerprint, starting with "0-".
    QTest::newRow("empty books") << QByteArray() << QByteArray() << true;
}

void TestBookFingerprint::sameContentSameFingerprint()
{
    QFETCH(QByteArray, book);
    QFETCH(QByteArray, other);
    QFETCH(bool, same);
    const QString a = bookFingerprint(write(QStringLiteral("三体.txt"), book));
    const QString b = bookFingerprint(write(QStringLiteral("santi copy.txt"), other));
    QVERIFY(!a.isEmpty());
    QVERIFY(a.startsWith(QString::number(book.size()) + QLatin1Char('-')));
    QCOMPARE(a == b, same);
}

void TestBookFingerprint::missingFileHasNone()
{
    QVERIFY(bookFingerprint(m_dir.filePath(QStringLiteral("gone.txt"))).isEmpty());
    QVERIFY(bookFingerprint(QString()).isEmpty());
}

QTEST_GUILESS_MAIN(TestBookFingerprint)
#include "tst_bookfingerprint.moc"
