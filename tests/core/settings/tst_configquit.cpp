// SPDX-License-Identifier: GPL-3.0-or-later
// Deferred stores reach the settings file when the program ends, however it ends normally: its
// event loop told to quit long before the delay is over, or no event loop at all. Each run is a
// process of its own (this program with --worker), since quitting is once per process.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "core/settings/readerconfig.h"
#include "filewrites.h"

#include <cstdio>
#include <cstring>

namespace
{

// Stores a page and a place deferred, then ends as `how` says. Prints whether the stores were
// still pending when the program was about to end, and whether one made when it was about to
// quit was written before that store returned.
int runWorker(const char *how)
{
    ReaderConfig *config = ReaderConfig::Instance();
    config->setWritesDeferred(true);
    if (!config->setBookPosition(QStringLiteral("story"), 12) ||
        !config->setBookPlace(QStringLiteral("story"), 12, 345))
        return 2;
    const bool pending = config->hasPendingWrite();
    if (std::strcmp(how, "quit") == 0) {
        // Long before the delay is over.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        bool lateWritten = false;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [&] {
            config->setValue(ConfigKeys::WindowGroup, ConfigKeys::Width, 777);
            lateWritten = !config->hasPendingWrite();
        });
        QCoreApplication::exec();
        std::printf("pending %d late %d\n", int(pending), int(lateWritten));
    } else {
        std::printf("pending %d\n", int(pending));
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestConfigQuit : public QObject
{
    Q_OBJECT

private slots:
    void writtenWhenTheProgramEnds_data();
    void writtenWhenTheProgramEnds();
};

void TestConfigQuit::writtenWhenTheProgramEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QByteArray>("report");
    QTest::newRow("event loop quits") << QStringLiteral("quit") << QByteArray("pending 1 late 1");
    QTest::newRow("no event loop") << QStringLiteral("return") << QByteArray("pending 1");
}

void TestConfigQuit::writtenWhenTheProgramEnds()
{
    QFETCH(QString, how);
    QFETCH(QByteArray, report);
    QTemporaryDir config;
    QVERIFY(config.isValid());
    const QString file = config.filePath(QStringLiteral("quorvel/quorvel-bramoli.conf"));
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    {
        QFile existing(file);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("[Reading]\nstory=1\n");
    }
    FileWrites writes(file);
    QVERIFY(writes.isValid());

    QProcess worker;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    worker.setProcessEnvironment(environment);
    worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    worker.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--worker"), how});
    QVERIFY(worker.waitForFinished(60000));
    QCOMPARE(worker.exitStatus(), QProcess::NormalExit);
    QCOMPARE(worker.exitCode(), 0);
    QCOMPARE(worker.readAllStandardOutput().trimmed(), report);

    QCOMPARE(groupOnDisk(file, ConfigKeys::ReadingGroup).value(QStringLiteral("story")),
             QStringLiteral("12"));
    QCOMPARE(groupOnDisk(file, ConfigKeys::OffsetGroup).value(QStringLiteral("story")),
             QStringLiteral("12:345"));
    if (how == QLatin1String("quit")) {
        QCOMPARE(groupOnDisk(file, ConfigKeys::WindowGroup).value(ConfigKeys::Width),
                 QStringLiteral("777"));
        // The stores made before quitting in one write, the one made on quitting in another.
        QCOMPARE(writes.count(), 2);
    } else {
        QCOMPARE(writes.count(), 1);
    }
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-bramoli"));
    if (argc == 3 && std::strcmp(argv[1], "--worker") == 0)
        return runWorker(argv[2]);
    TestConfigQuit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_configquit.moc"
