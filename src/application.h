// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <DApplication>

// The application object: identity, translations, log file and single-instance key.
class Application : public Dtk::Widget::DApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    void setMessageLogging();
    static void _messageOutput(QtMsgType type, const QMessageLogContext &context,
                               const QString &message);
    // Where _messageOutput appends its records.
    static QString logFilePath();

private slots:
    void _aboutToQuit();

private:
    void _loadTranslatorBesideProgram();
};
