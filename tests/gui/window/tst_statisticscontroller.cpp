// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDate>
#include <QFile>
#include <QTest>

#include "core/stats/readingstatistics.h"
#include "gui/window/statisticscontroller.h"
#include "windowfixture.h"

// The reading statistics of a window: their file, which years of reading make long, is read
// after the window's first page is on the screen, not while the window is built.
class StatisticsControllerTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_fixture.setUp()); }
    void cleanup() { m_fixture.tearDown(); }
    void fileReadAfterTheStart();

private:
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    WindowFixture m_fixture;
};

void StatisticsControllerTest::fileReadAfterTheStart()
{
    const QString path = ReadingStatistics::defaultFilePath(*ReaderConfig::Instance());
    {
        ReadingStatistics earlier(path, QStringLiteral("here"));
        earlier.addSeconds(QStringLiteral("前一本"), QDate(2026, 12, 1), 600);
        QVERIFY(earlier.flush());
    }
    // A torn line, which reading the file drops by writing it anew.
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QVERIFY(file.write("{\"book\":\n") > 0);
    file.close();
    const QByteArray stored = readAll(path);

    m_fixture.addBook(QStringLiteral("novel"), WindowFixture::pagedBook(3), true);
    const auto window = m_fixture.startWindow();
    auto *controller = window->findChild<StatisticsController *>();
    QVERIFY(controller);
    QCOMPARE(readAll(path), stored);

    // Read by itself soon after, and holding what was there.
    QTRY_VERIFY_WITH_TIMEOUT(readAll(path) != stored, 10 * StatisticsController::StartDelayMs);
    QVERIFY(!readAll(path).contains("{\"book\":\n"));
    QCOMPARE(controller->statistics().totals().seconds, 600);
}

QB_WINDOW_TEST_MAIN(StatisticsControllerTest)
#include "tst_statisticscontroller.moc"
