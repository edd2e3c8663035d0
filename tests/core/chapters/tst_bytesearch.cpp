// SPDX-License-Identifier: GPL-3.0-or-later
#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QStringList>
#include <QtTest>

#include "core/chapters/bytesearch.h"

#include <functional>
#include <tuple>

namespace
{

const QByteArray Utf8Mark("\xE7\xAC\xAC"); // 第 in UTF-8
const QByteArray GbkMark("\xB5\xDA");      // 第 in GBK

using Search = std::function<const char *(const char *, const char *, const QByteArray &)>;

// Every candidate from `from` on, each search starting just after the one before.
QList<qint64> allCandidates(const Search &search, const QByteArray &bytes, int from,
                            const QByteArray &mark)
{
    QList<qint64> found;
    const char *const end = bytes.constData() + bytes.size();
    for (const char *p = bytes.constData() + from; p < end;) {
        const char *hit = search(p, end, mark);
        if (hit < p || hit > end)
            return found << -1; // outside the range searched
        found.append(hit - bytes.constData());
        if (hit == end)
            break;
        p = hit + 1;
    }
    return found;
}

} // namespace

class TestByteSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void definition_data();
    void definition();
    void randomBuffers_data();
    void randomBuffers();

private:
    // The variant's search, or a skip that says why it cannot run here.
    Search searchOf(const QString &row) const;
};

// Says in the log which variants this processor ran and which it could not.
void TestByteSearch::initTestCase()
{
    QStringList ran;
    QStringList notRun;
    for (const ByteSearch::Variant v : {ByteSearch::Variant::Scalar, ByteSearch::Variant::Sse2,
                                        ByteSearch::Variant::Avx2, ByteSearch::Variant::Avx512})
        (ByteSearch::variant(v) ? ran : notRun) << QString::fromLatin1(ByteSearch::variantName(v));
    qInfo("byte search variants run on this processor: %s; not run: %s",
          qPrintable(ran.join(QStringLiteral(", "))),
          notRun.isEmpty() ? "none" : qPrintable(notRun.join(QStringLiteral(", "))));
}

// The variants by row name: one per variant alone, and the search paging uses, both ways.
Search TestByteSearch::searchOf(const QString &row) const
{
    const QString variant = row.section(QLatin1Char(' '), 0, 0);
    if (variant == QLatin1String("paging-wide") || variant == QLatin1String("paging-narrow")) {
        const bool wide = variant == QLatin1String("paging-wide");
        return [wide](const char *p, const char *end, const QByteArray &mark) {
            return ByteSearch::findCandidate(p, end, mark, wide);
        };
    }
    for (const ByteSearch::Variant v : {ByteSearch::Variant::Scalar, ByteSearch::Variant::Sse2,
                                        ByteSearch::Variant::Avx2, ByteSearch::Variant::Avx512}) {
        if (variant == QLatin1String(ByteSearch::variantName(v)))
            return ByteSearch::variant(v);
    }
    return nullptr;
}

namespace
{
QStringList variantRows()
{
    return {QStringLiteral("scalar"),      QStringLiteral("SSE2"),
            QStringLiteral("AVX2"),        QStringLiteral("AVX-512"),
            QStringLiteral("paging-wide"), QStringLiteral("paging-narrow")};
}
} // namespace

// What a candidate is, checked on every variant: the case is put at every offset of a
// buffer long enough for the widest steps, so each variant meets it in its wide loop and in
// its tail.
void TestByteSearch::definition_data()
{
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<qint64>("hit"); // offset in the piece, -1 for none

    const QList<std::tuple<const char *, QByteArray, QByteArray, qint64>> cases = {
        {"UTF-8 mark",
         "ab\xE7\xAC\xAC"
         "c",
         Utf8Mark, 2},
        {"GBK mark",
         "ab\xB5\xDA"
         "c",
         GbkMark, 2},
        {"first two bytes of the UTF-8 mark only",
         "ab\xE7\xAC"
         "c",
         Utf8Mark, -1},
        {"GBK mark bytes apart", "\xB5 \xDA", GbkMark, -1},
        {"lone '\\r'", "ab\rc", Utf8Mark, 2},
        {"'\\r' before '\\n'", "ab\r\nc", Utf8Mark, -1},
        {"'\\r' before '\\r'", "a\r\r\n", GbkMark, 1},
        {"nothing", "abcdef\n", Utf8Mark, -1},
    };
    for (const QString &row : variantRows()) {
        for (const auto &[name, piece, mark, hit] : cases)
            QTest::newRow(qPrintable(row + QLatin1Char(' ') + QLatin1String(name)))
                << piece << mark << hit;
    }
}

void TestByteSearch::definition()
{
    QFETCH(QByteArray, piece);
    QFETCH(QByteArray, mark);
    QFETCH(qint64, hit);
    const Search search = searchOf(QString::fromLatin1(QTest::currentDataTag()));
    if (!search)
        QSKIP("this variant does not run on this processor (or was not built for it)");

    for (int at = 0; at <= 80; ++at) {
        const QByteArray bytes = QByteArray(at, 'x') + piece + QByteArray(80 - at, 'y');
        const char *const end = bytes.constData() + bytes.size();
        const char *found = search(bytes.constData(), end, mark);
        QCOMPARE(found - bytes.constData(), hit < 0 ? qint64(bytes.size()) : at + hit);
        // The piece at the very end: a mark or a "\r" cut by the end is no candidate.
        const QByteArray last = QByteArray(at, 'x') + piece;
        const char *lastEnd = last.constData() + last.size();
        QCOMPARE(search(last.constData(), lastEnd, mark) - last.constData(),
                 hit < 0 ? qint64(last.size()) : at + hit);
        const QByteArray cut = last.left(last.size() - piece.size() + int(hit < 0 ? 0 : hit) + 1);
        if (hit >= 0)
            QCOMPARE(search(cut.constData(), cut.constData() + cut.size(), mark) - cut.constData(),
                     qint64(cut.size()));
    }
}

void TestByteSearch::randomBuffers_data()
{
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<quint32>("seed");
    for (const QString &row : variantRows()) {
        QTest::newRow(qPrintable(row + QStringLiteral(" UTF-8"))) << Utf8Mark << 11u;
        QTest::newRow(qPrintable(row + QStringLiteral(" GBK"))) << GbkMark << 12u;
    }
}

// Random bytes with planted marks, parts of marks, '\r' and '\n', of every length up to a
// few hundred bytes and from every alignment: each variant finds what the scalar one finds.
void TestByteSearch::randomBuffers()
{
    QFETCH(QByteArray, mark);
    QFETCH(quint32, seed);
    const Search search = searchOf(QString::fromLatin1(QTest::currentDataTag()));
    if (!search)
        QSKIP("this variant does not run on this processor (or was not built for it)");
    const Search scalar = ByteSearch::variant(ByteSearch::Variant::Scalar);

    QRandomGenerator random(seed);
    const QList<QByteArray> plants = {mark, mark.left(1), mark.mid(1), "\r", "\r\n", "\n", "\r\r"};
    int planted = 0;
    for (int round = 0; round < 3000; ++round) {
        const int length = int(random.bounded(round < 2000 ? 100 : 400));
        QByteArray bytes;
        while (bytes.size() < length) {
            if (random.bounded(4) == 0)
                bytes += plants.at(int(random.bounded(plants.size())));
            else
                bytes += char(random.bounded(256));
        }
        bytes.truncate(length);
        const int from = length > 0 ? int(random.bounded(qMin(length, 40))) : 0;
        const QList<qint64> expected = allCandidates(scalar, bytes, from, mark);
        planted += int(expected.size()) - 1; // all but the end
        const QList<qint64> found = allCandidates(search, bytes, from, mark);
        if (found != expected)
            QFAIL(qPrintable(QStringLiteral("round %1, from %2, bytes %3")
                                 .arg(round)
                                 .arg(from)
                                 .arg(QString::fromLatin1(bytes.toHex()))));
    }
    QVERIFY2(planted > 3000, qPrintable(QString::number(planted))); // not only buffer ends
}

QTEST_APPLESS_MAIN(TestByteSearch)
#include "tst_bytesearch.moc"
