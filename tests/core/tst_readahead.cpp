// SPDX-License-Identifier: GPL-3.0-or-later
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "readahead.h"

#include <fcntl.h>
#include <unistd.h>

namespace
{

// Bytes that differ from one position to the next, so that a block handed over twice, or
// left out, shows.
QByteArray patterned(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// Reads everything ReadAhead gives, `step` bytes a call, until it reports the end.
QByteArray readAll(ReadAhead &ahead, qint64 step, qint64 *last)
{
    QByteArray out;
    QByteArray piece(int(step), Qt::Uninitialized);
    for (;;) {
        const qint64 n = ahead.read(piece.data(), step);
        *last = n;
        if (n <= 0)
            return out;
        if (n > step)
            return out + "overrun";
        out.append(piece.constData(), int(n));
    }
}

} // namespace

class TestReadAhead : public QObject
{
    Q_OBJECT

private slots:
    void wholeFile_data();
    void wholeFile();
    void readError();
    void stopsWhileAhead();

private:
    QTemporaryDir m_dir;
};

void TestReadAhead::wholeFile_data()
{
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("blockSize");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<qint64>("step");

    QTest::newRow("empty file") << 0 << qint64(0) << qint64(16) << 2 << qint64(16);
    QTest::newRow("one byte, one-byte blocks") << 1 << qint64(0) << qint64(1) << 2 << qint64(1);
    QTest::newRow("a block less one") << 15 << qint64(0) << qint64(16) << 2 << qint64(16);
    QTest::newRow("exactly one block") << 16 << qint64(0) << qint64(16) << 2 << qint64(16);
    QTest::newRow("a block and one") << 17 << qint64(0) << qint64(16) << 2 << qint64(16);
    QTest::newRow("reads smaller than blocks") << 1000 << qint64(0) << qint64(64) << 3 << qint64(5);
    QTest::newRow("reads larger than blocks") << 1000 << qint64(0) << qint64(7) << 4 << qint64(50);
    QTest::newRow("from the middle") << 1000 << qint64(333) << qint64(64) << 4 << qint64(64);
    QTest::newRow("from the end") << 1000 << qint64(1000) << qint64(64) << 4 << qint64(64);
    QTest::newRow("many blocks") << 300000 << qint64(1) << qint64(4096) << 4 << qint64(4096);
}

// The bytes come out in file order, each once, from the start position to the end, whatever
// the sizes of the blocks and of the reads; then the end, for good; and the descriptor's own
// position has not moved.
void TestReadAhead::wholeFile()
{
    QFETCH(int, fileSize);
    QFETCH(qint64, start);
    QFETCH(qint64, blockSize);
    QFETCH(int, blocks);
    QFETCH(qint64, step);

    const QByteArray bytes = patterned(fileSize);
    const QString path = m_dir.filePath(QStringLiteral("book.txt"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(bytes), qint64(bytes.size()));
    out.close();

    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::lseek(fd, 3, SEEK_SET), off_t(3));
    {
        ReadAhead ahead(fd, start, blockSize, blocks);
        QVERIFY(ahead.started());
        qint64 last = -2;
        QCOMPARE(readAll(ahead, step, &last), bytes.mid(int(start)));
        QCOMPARE(last, qint64(0));
        char byte = 0;
        QCOMPARE(ahead.read(&byte, 1), qint64(0));
    }
    QCOMPARE(::lseek(fd, 0, SEEK_CUR), off_t(3));
    ::close(fd);
}

// A descriptor that cannot be read (a folder) gives an error, and keeps giving it.
void TestReadAhead::readError()
{
    const int fd = ::open(QFile::encodeName(m_dir.path()).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    {
        ReadAhead ahead(fd, 0, 64, 2);
        QVERIFY(ahead.started());
        char buffer[64];
        QCOMPARE(ahead.read(buffer, sizeof buffer), qint64(-1));
        QCOMPARE(ahead.read(buffer, sizeof buffer), qint64(-1));
    }
    ::close(fd);
}

// Left after a few reads, with the thread waiting for a free block or still reading, the
// object stops its thread and returns from its destructor.
void TestReadAhead::stopsWhileAhead()
{
    const QByteArray bytes = patterned(64 * 1024);
    const QString path = m_dir.filePath(QStringLiteral("long.txt"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(bytes), qint64(bytes.size()));
    out.close();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    for (int taken = 0; taken < 4; ++taken) {
        ReadAhead ahead(fd, 0, 1024, 2);
        QVERIFY(ahead.started());
        QByteArray piece(1024, Qt::Uninitialized);
        for (int i = 0; i < taken; ++i) {
            QCOMPARE(ahead.read(piece.data(), piece.size()), qint64(1024));
            QCOMPARE(piece, bytes.mid(i * 1024, 1024));
        }
    }
    ::close(fd);
}

QTEST_GUILESS_MAIN(TestReadAhead)
#include "tst_readahead.moc"
