// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <DApplication>

// The application object: identity, translations, log file, single-instance key, and the
// settings file's writes deferred off the page turn.
class Application : public Dtk::Widget::DApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    // The organisation and application names, which place the settings file and the log; the
    // constructor sets them too. Static, so that the settings can be read before the
    // application object exists.
    static void setNames();

    void setMessageLogging();
    static void _messageOutput(QtMsgType type, const QMessageLogContext &context,
                               const QString &message);
    // Where _messageOutput appends its records.
    static QString logFilePath();

    // The user guide that ships with the program, as a file URL: the installed copy beside the
    // program's data directory, else the build tree's copy (build/guide beside build/src), else
    // one in the data directories; if none exists, where the installed copy belongs.
    static QString guideUrl(const QString &programDir = QCoreApplication::applicationDirPath());
    // The product's web page (home page, "Instructions", "Feedback"): the address the build was
    // given, else the user guide.
    static QString homePageUrl();
    // The maker's address in the about dialog: the address the build was given, else the
    // product's web page.
    static QString makerUrl();

    // The title bar's "About": the dialog is made the first time it is asked for (it takes a
    // noticeable part of the start), by whoever answers aboutDialogWanted.
    void handleAboutAction() override;

signals:
    void aboutDialogWanted();

private slots:
    void _aboutToQuit();

private:
    void _loadTranslatorBesideProgram();
    void _loadToolkitTranslations();
};
