// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTextStream>
#include <QTranslator>
#include <QUrl>

#include "core/settings/readerconfig.h"

// The icons are compiled into a static library; naming their registration here keeps the
// linker from dropping it from every program that constructs the application.
static void registerResources()
{
    Q_INIT_RESOURCE(images);
}

namespace
{
const char *typedFormat(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "Debug: %s (%s:%u, %s)\n";
    case QtInfoMsg:
        return "Info: %s (%s:%u, %s)\n";
    case QtWarningMsg:
        return "Warning: %s (%s:%u, %s)\n";
    case QtCriticalMsg:
        return "Critical: %s (%s:%u, %s)\n";
    case QtFatalMsg:
        return "Fatal: %s (%s:%u, %s)\n";
    }
    return "Debug: %s (%s:%u, %s)\n";
}
} // namespace

Application::Application(int &argc, char **argv) : DApplication(argc, argv)
{
    registerResources();
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    setNames();
    // As soon as the log has its place (the two names): what loading the translations reports
    // (DTK says when it finds no translation for the locale) goes to the log too, not the
    // terminal.
    setMessageLogging();
    // A page turn and the first window do not wait for the settings file to be written.
    ReaderConfig::Instance()->setWritesDeferred(true);
    setApplicationVersion(QStringLiteral(QB_VERSION));
    // Lets the desktop match the window to its launcher and icon.
    setDesktopFileName(QStringLiteral(QB_APP_ID));
    setProductIcon(QIcon(QStringLiteral(":/images/logo.png")));
    setApplicationHomePage(homePageUrl());
    if (!loadTranslator(QList<QLocale>() << QLocale::system()))
        _loadTranslatorBesideProgram();
    _loadToolkitTranslations();
    setProductName(tr("Quorvel Bramoli"));
    setApplicationDescription(tr("A Chinese novel reader for txt files."));
    // A second instance is allowed to run; the key only tells DTK who we are.
    setSingleInstance(QStringLiteral("quorvel-bramoli_20200930"));
    connect(this, &QCoreApplication::aboutToQuit, this, &Application::_aboutToQuit);
}

void Application::setNames()
{
    setOrganizationName(QStringLiteral("quorvel"));
    setApplicationName(QStringLiteral("quorvel-bramoli"));
}

void Application::setMessageLogging()
{
    qInstallMessageHandler(_messageOutput);
}

void Application::_messageOutput(QtMsgType type, const QMessageLogContext &context,
                                 const QString &message)
{
    const QByteArray localMessage = message.toLocal8Bit();
    const char *file = context.file ? context.file : "";
    const char *function = context.function ? context.function : "";
    const QString typed = QString::asprintf(typedFormat(type), localMessage.constData(), file,
                                            static_cast<unsigned>(context.line), function);
    const QString position = QStringLiteral("File:(%1) Line:(%2)")
                                 .arg(QString::fromLocal8Bit(file), QString::number(context.line));
    const QString stamp = QLocale::system().toString(QDateTime::currentDateTime(),
                                                     QStringLiteral("yyyy-MM-dd hh:mm:ss ddd"));
    // One multi-argument arg(): a "%1" inside the message or a file name stays as it is.
    const QString record = QStringLiteral("%1 %2 (%3)").arg(typed, position, stamp);

    const QString path = logFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile log(path);
    if (!log.open(QIODevice::ReadWrite | QIODevice::Append))
        return;
    QTextStream stream(&log);
    stream << record << "\r\n";
    stream.flush();
    log.close();
}

QString Application::logFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/program.log");
}

QString Application::guideUrl(const QString &programDir)
{
    const QString guide = QStringLiteral("guide/index.html");
    const QString installed =
        QDir::cleanPath(programDir + QStringLiteral("/" QB_DATA_FROM_PROGRAM "/") + guide);
    const QString buildTree = QDir::cleanPath(programDir + QStringLiteral("/../") + guide);
    QString found;
    if (QFileInfo::exists(installed))
        found = installed;
    else if (QFileInfo::exists(buildTree))
        found = buildTree;
    else
        found = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                       QStringLiteral("quorvel-bramoli/") + guide);
    return QUrl::fromLocalFile(found.isEmpty() ? installed : found).toString();
}

QString Application::homePageUrl()
{
    const QString configured = QStringLiteral(QB_HOMEPAGE_URL);
    return configured.isEmpty() ? guideUrl() : configured;
}

QString Application::makerUrl()
{
    const QString configured = QStringLiteral(QB_MAKER_URL);
    return configured.isEmpty() ? homePageUrl() : configured;
}

void Application::handleAboutAction()
{
    if (!aboutDialog())
        emit aboutDialogWanted();
    DApplication::handleAboutAction();
}

void Application::_aboutToQuit() {}

// DTK looks for translations in the data directories and beside the program. The build tree
// keeps them in build/translations, next to build/src, and an installation under a prefix that
// is not among the data directories keeps them in the program's data directory
// (<prefix>/share/<name>/translations): both are found from the program's own directory.
// Qt's own texts (the Yes and No of a question, the key editor's prompt) in the reader's language.
void Application::_loadToolkitTranslations()
{
    QLocale locale = QLocale::system();
    // Qt ships one traditional Chinese translation, Taiwan's; Hong Kong and Macau read it too.
    if (locale.language() == QLocale::Chinese &&
        locale.script() == QLocale::TraditionalChineseScript)
        locale = QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    auto *translator = new QTranslator(this);
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    else
        delete translator;
}

void Application::_loadTranslatorBesideProgram()
{
    const QString programDir = applicationDirPath();
    const QStringList dirs = {
        programDir + QStringLiteral("/../translations"),
        programDir + QStringLiteral("/" QB_DATA_FROM_PROGRAM "/translations"),
    };
    for (const QString &dir : dirs) {
        auto *translator = new QTranslator(this);
        if (translator->load(QLocale::system(), applicationName(), QStringLiteral("_"), dir)) {
            installTranslator(translator);
            return;
        }
        delete translator;
    }
}
