// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <DApplicationSettings>
#include <DWidgetUtil>

#include <system_error>
#include <thread>

#include "app/application.h"
#include "core/book/readingsession.h"
#include "core/settings/readerconfig.h"
#include "gui/window/mainwindow.h"

namespace
{
// "--help" and "--version" answer on the terminal, so they are handled before anything that
// insists on an X display. Qt's own options (such as -platform or -reverse) are left alone:
// single-dash words are read as long options, and unknown ones are not errors here.
void answerInformationOptions(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("A Chinese novel reader for txt files."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A .txt book to import and open."),
                                 QStringLiteral("[file]"));
    parser.parse(arguments);
    // Qt adds "--help-all" (with its own options), which only process() prints.
    const bool helpAll = parser.optionNames().contains(QStringLiteral("help-all"));
    if (!parser.isSet(help) && !parser.isSet(version) && !helpAll)
        return;
    // Each needs an application object for the program's name; none returns.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-bramoli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QB_VERSION));
    if (helpAll)
        parser.process(app);
    if (parser.isSet(version))
        parser.showVersion();
    parser.showHelp();
}

// The files named on the command line. Qt has taken out its own options by now; anything else
// that looks like an option is not a book, unless it comes after "--".
QStringList bookArguments(const QStringList &arguments)
{
    QStringList files;
    bool optionsEnded = false;
    for (const QString &argument : arguments.mid(1)) {
        if (!optionsEnded && argument == QLatin1String("--"))
            optionsEnded = true;
        else if (optionsEnded || !argument.startsWith(QLatin1Char('-')))
            files << argument;
    }
    return files;
}
} // namespace

int main(int argc, char **argv)
{
    answerInformationOptions(argc, argv);
    // Deprecated in DTK 5.5, but still what selects DTK's platform plugin where it exists.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Dtk::Widget::DApplication::loadDXcbPlugin();
#pragma GCC diagnostic pop
    // The settings file is read, and the current book's paging started, while the application
    // object loads the toolkit and the translations, which need none of them. The configuration
    // takes the names, and its way of writing, here; nothing else uses it until the thread is
    // joined.
    Application::setNames();
    ReaderConfig::Instance()->setWritesDeferred(true);
    std::thread early;
    try {
        early = std::thread(&ReadingSession::preparePaging);
    } catch (const std::system_error &) {
        // No thread to be had: the window reads and pages it all itself.
    }
    Application app(argc, argv);
    if (early.joinable())
        early.join();
    Dtk::Widget::DApplicationSettings settings;
    MainWindow window;
    window.show();
    Dtk::Widget::moveToCenter(&window);
    window.openBooks(bookArguments(app.arguments()));
    return app.exec();
}
