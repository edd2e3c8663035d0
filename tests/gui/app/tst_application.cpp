// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>

#include "app/application.h"

namespace
{
// Checks the application object's identity and translations, and the log file its message handler
// writes. main() first points the cache and configuration directories at a temporary directory,
// then builds the one Application that the tests reach through app(), which gives null if the
// running instance is of another type. Most log tests clear the log directory, call the handler
// function directly and read the file back. The translation test needs another locale, so it
// starts this same program again with --product-name, and main() then prints the name instead of
// running tests.
Application *app()
{
    return qobject_cast<Application *>(QCoreApplication::instance());
}
} // namespace

// The application object is built once, in main(), under the C locale and with the cache and
// configuration directories in a temporary directory of this run.
class ApplicationTest : public QObject
{
    Q_OBJECT
private slots:
    void identity();
    void englishWithoutTranslation();
    void translationFoundFromBuildTree();
    void recordFormat_data();
    void recordFormat();
    void placeMarkersKept();
    void appendsRecords();
    void recreatesRemovedDirectory();
    void uncreatableDirectoryDropsMessage();
    void handlerCatchesQtMessages();

private:
    static QByteArray readLog();
    static void removeLogDirectory();
};

// Returns empty bytes both for a missing log and for an empty one; callers notice through their
// checks on the content.
QByteArray ApplicationTest::readLog()
{
    QFile log(Application::logFilePath());
    if (!log.open(QIODevice::ReadOnly))
        return QByteArray();
    return log.readAll();
}

// Removes only the last directory level. The parent stays, and uncreatableDirectoryDropsMessage
// relies on it to put a plain file in the directory's place.
void ApplicationTest::removeLogDirectory()
{
    QDir(QFileInfo(Application::logFilePath()).absolutePath()).removeRecursively();
}

void ApplicationTest::identity()
{
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("quorvel"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("quorvel-bramoli"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.1.9"));
    // The icon comes from the built-in resources, which must be registered.
    QVERIFY(!app()->productIcon().isNull());
    QVERIFY(!app()->applicationHomePage().isEmpty());
    // Built from the variable that main() set, so this also shows that the log stays inside the
    // temporary directory.
    QCOMPARE(Application::logFilePath(),
             qEnvironmentVariable("XDG_CACHE_HOME") +
                 QStringLiteral("/quorvel/quorvel-bramoli/program.log"));
}

void ApplicationTest::englishWithoutTranslation()
{
    // main() sets the C locale before the application is built, so the untranslated source texts
    // are expected here.
    QCOMPARE(app()->productName(), QStringLiteral("Quorvel Bramoli"));
    QCOMPARE(app()->applicationDescription(),
             QStringLiteral("A Chinese novel reader for txt files."));
}

// Run from the build tree, the program finds the translations that the build made in
// build/translations, beside the directory of the program.
void ApplicationTest::translationFoundFromBuildTree()
{
    QVERIFY2(QFile::exists(QStringLiteral(QB_BINARY_DIR "/translations/quorvel-bramoli_zh_CN.qm")),
             "the build makes the translations");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Replaces the C locale that this process set for itself and that the child would otherwise
    // inherit.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("zh_CN.UTF-8"));
    // Qt prefers LANGUAGE to the locale when it picks translation languages, so a leftover value
    // could hide the Chinese one.
    env.remove(QStringLiteral("LANGUAGE"));
    // DTK clears the platform variable in this process once the application exists.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--product-name")});
    // Waits up to a minute; the result is also false if the child could not be started.
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             child.readAllStandardError().constData());
    const QString name = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    // One character in the range of the common Chinese ideographs is enough. The exact name is
    // left open, while the English name or empty output fails.
    const bool chinese = std::any_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff;
    });
    QVERIFY2(chinese, qPrintable(name));
}

void ApplicationTest::recordFormat_data()
{
    // Kept as int, which needs no metatype declaration; recordFormat casts it back to QtMsgType.
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("function");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("position");

    QTest::newRow("debug without context")
        << int(QtDebugMsg) << QByteArray() << 0 << QByteArray()
        << QStringLiteral("Debug: hello (:0, )") << QStringLiteral(" File:() Line:(0)");
    QTest::newRow("warning with context")
        << int(QtWarningMsg) << QByteArray("reader.cpp") << 42 << QByteArray("void f()")
        << QStringLiteral("Warning: hello (reader.cpp:42, void f())")
        << QStringLiteral(" File:(reader.cpp) Line:(42)");
    QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray("a.cpp") << 7 << QByteArray("g")
                              << QStringLiteral("Critical: hello (a.cpp:7, g)")
                              << QStringLiteral(" File:(a.cpp) Line:(7)");
    QTest::newRow("info") << int(QtInfoMsg) << QByteArray() << 0 << QByteArray()
                          << QStringLiteral("Info: hello (:0, )")
                          << QStringLiteral(" File:() Line:(0)");
}

// Two lines per record: the typed text ends with LF, the position and time stamp follow, the
// record ends with CR LF.
void ApplicationTest::recordFormat()
{
    QFETCH(int, type);
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    QFETCH(QByteArray, function);
    QFETCH(QString, firstLine);
    QFETCH(QString, position);

    // Starts from no log at all, so the file holds just the one record written below.
    removeLogDirectory();
    // The context keeps the raw pointers without copying, so file and function must outlive the
    // call.
    const QMessageLogContext context(file.isNull() ? nullptr : file.constData(), line,
                                     function.isNull() ? nullptr : function.constData(), "default");
    Application::_messageOutput(QtMsgType(type), context, QStringLiteral("hello"));

    const QString log = QString::fromUtf8(readLog());
    QVERIFY(log.endsWith(QStringLiteral("\r\n")));
    // One record holds two LFs and so splits into three parts; the CR stays at the end of the
    // second, where the pattern expects it.
    const QStringList lines = log.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3); // the last part is empty, after the final LF
    QCOMPARE(lines.at(0), firstLine);
    QVERIFY(lines.at(2).isEmpty());

    // The groups are the position text, the date, the time and the day name. For the critical row
    // the first is " File:(a.cpp) Line:(7)", with its leading space.
    const QRegularExpression second(
        QStringLiteral("^(.*) \\((\\d{4}-\\d{2}-\\d{2}) (\\d{2}:\\d{2}:\\d{2}) (\\S+)\\)\r$"));
    const QRegularExpressionMatch match = second.match(lines.at(1));
    QVERIFY2(match.hasMatch(), qPrintable(lines.at(1)));
    QCOMPARE(match.captured(1), position);
    const QDate date = QDate::fromString(match.captured(2), QStringLiteral("yyyy-MM-dd"));
    // The pattern accepts any digits, such as month 13; parsing them rejects such a date.
    QVERIFY(date.isValid());
    // The day name is worked out from the date in the record, not from today, so a run across
    // midnight still passes.
    QCOMPARE(match.captured(4), QLocale::system().toString(date, QStringLiteral("ddd")));
}

// Guards against filling in the record with chained QString::arg calls, where a %1 inside the
// message or file name would be replaced by a later value. The comparison stops before the time
// stamp, which varies.
void ApplicationTest::placeMarkersKept()
{
    removeLogDirectory();
    const QMessageLogContext context("a%1.cpp", 3, "f%2", "default");
    Application::_messageOutput(QtDebugMsg, context, QStringLiteral("%1 of %2 %3"));
    const QString log = QString::fromUtf8(readLog());
    QVERIFY2(log.startsWith(QStringLiteral("Debug: %1 of %2 %3 (a%1.cpp:3, f%2)\n"
                                           " File:(a%1.cpp) Line:(3) (")),
             qPrintable(log));
}

void ApplicationTest::appendsRecords()
{
    removeLogDirectory();
    Application::_messageOutput(QtDebugMsg, QMessageLogContext(), QStringLiteral("first"));
    Application::_messageOutput(QtWarningMsg, QMessageLogContext(), QStringLiteral("second"));
    const QString log = QString::fromUtf8(readLog());
    QCOMPARE(log.count(QStringLiteral("\r\n")), 2);
    QVERIFY(log.startsWith(QStringLiteral("Debug: first (:0, )\n")));
    // The CR LF in front shows that the second record starts right after the end of the first.
    QVERIFY(log.contains(QStringLiteral("\r\nWarning: second (:0, )\n")));
}

void ApplicationTest::recreatesRemovedDirectory()
{
    // Makes sure that the directory and a log exist before they are removed.
    Application::_messageOutput(QtDebugMsg, QMessageLogContext(), QStringLiteral("before"));
    const QString dir = QFileInfo(Application::logFilePath()).absolutePath();
    // Remove the whole cache tree of the organisation, not only the last level.
    QVERIFY(QDir(QFileInfo(dir).absolutePath()).removeRecursively());
    QVERIFY(!QFileInfo::exists(dir));
    // Two directory levels have to be made again, and the log opened anew by path: a file handle
    // kept from the first message would write to the deleted file.
    Application::_messageOutput(QtDebugMsg, QMessageLogContext(), QStringLiteral("after"));
    const QString log = QString::fromUtf8(readLog());
    QVERIFY(log.startsWith(QStringLiteral("Debug: after (:0, )\n")));
    QVERIFY(!log.contains(QStringLiteral("before")));
}

// A regular file where the log directory should be: nothing can be created, even by root.
void ApplicationTest::uncreatableDirectoryDropsMessage()
{
    removeLogDirectory();
    const QString dir = QFileInfo(Application::logFilePath()).absolutePath();
    {
        // The inner block closes the file, so its text is on disk before the handler runs into it.
        QFile blocker(dir);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a directory");
    }
    Application::_messageOutput(QtWarningMsg, QMessageLogContext(), QStringLiteral("lost"));
    QVERIFY(QFileInfo(dir).isFile());
    QVERIFY(!QFileInfo::exists(Application::logFilePath()));
    QFile blocker(dir);
    // "not a directory" is 15 bytes long, so an equal size shows that the message was not appended
    // to the blocking file.
    QCOMPARE(blocker.size(), qint64(15));
    // Has to succeed before the next message, because the log directory takes this same path.
    QVERIFY(blocker.remove());

    // The next message, once the way is clear, is written again.
    Application::_messageOutput(QtWarningMsg, QMessageLogContext(), QStringLiteral("kept"));
    QVERIFY(QString::fromUtf8(readLog()).startsWith(QStringLiteral("Warning: kept")));
}

// Qt's own messages and the program's go to the file once the handler is installed.
void ApplicationTest::handlerCatchesQtMessages()
{
    removeLogDirectory();
    // Installing null brings back Qt's default handler and returns the current one, Qt Test's own,
    // which is kept to be put back.
    const QtMessageHandler testHandler = qInstallMessageHandler(nullptr);
    app()->setMessageLogging();
    qDebug("raised %s", "by the program");
    // Put back before the check, so that a failure is reported by Qt Test and not written to the
    // program's log.
    qInstallMessageHandler(testHandler);
    QVERIFY(QString::fromUtf8(readLog()).contains(QStringLiteral("raised by the program")));
}

// The order matters: the environment is set before an Application exists, because its paths and
// language depend on it. The temporary directory is declared first and so outlives the
// application.
int main(int argc, char **argv)
{
    // Never the user's own cache or settings, even when run by hand outside CTest.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("cache"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    // The child started by translationFoundFromBuildTree leaves here, before the C locale is
    // forced, so it keeps the Chinese locale its parent gave it.
    if (argc > 1 && qstrcmp(argv[1], "--product-name") == 0) {
        // Hides the option from the application. Qt keeps a reference to the count, so it must be
        // a variable that outlives the object.
        int childArgc = 1;
        Application app(childArgc, argv);
        QTextStream out(stdout);
        // The parent decodes the output as UTF-8, whatever the locale's own encoding.
        out.setCodec("UTF-8");
        out << app.productName() << '\n';
        return 0;
    }
    qputenv("LC_ALL", "C");
    qunsetenv("LANGUAGE");
    Application app(argc, argv);
    ApplicationTest test;
    // The exit code is not zero when a test fails, which is how CTest sees the failure.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
