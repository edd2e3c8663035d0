// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/application.h"
#include "gui/library/librarypanel.h"
#include "gui/menus/commandregistry.h"
#include "gui/reading/pagenavigator.h"
#include "gui/window/mainwindow.h"
#include "gui/window/windowhider.h"
#include "gui/dialogs/modalseam.h"
#include "core/settings/readerconfig.h"

#include <memory>

// What the window tests share: a clean settings file and a scratch folder per test, book
// files written for the case, the window, and the modal seam reset after each test.
class WindowFixture
{
public:
    // Call from init(): empty settings, a new scratch folder, every modal step unanswered.
    bool setUp()
    {
        QSettings(QStringLiteral("quorvel"), QStringLiteral("quorvel-bramoli")).clear();
        ModalSeam::replacements = ModalSeam::Replacements();
        WindowHider::trayAvailable = nullptr;
        dir = std::make_unique<QTemporaryDir>();
        return dir->isValid();
    }
    // Call from cleanup(): a box left open by a failing test must not leak into the next one.
    void tearDown()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox *>(widget))
                widget->close();
        }
        ModalSeam::replacements = ModalSeam::Replacements();
        WindowHider::trayAvailable = nullptr;
        dir.reset();
    }
    // Whether the desktop is to show tray icons (the offscreen platform has no tray).
    static void setTray(bool available)
    {
        WindowHider::trayAvailable = [available] { return available; };
    }

    QString writeBook(const QString &fileName, const QByteArray &bytes) const
    {
        const QString path = dir->filePath(fileName);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }
    // A book of `pages` pages: a first page, then one chapter per further page; page i holds
    // the word "page-<i+1>".
    static QByteArray pagedBook(int pages)
    {
        QByteArray bytes = "序言 page-1\n";
        for (int i = 2; i <= pages; ++i)
            bytes += "第" + QByteArray::number(i - 1) + "章 标题" + QByteArray::number(i - 1) +
                     "\npage-" + QByteArray::number(i) + "\n";
        return bytes;
    }
    static void setValue(const QString &group, const QString &key, const QVariant &value)
    {
        ReaderConfig::Instance()->setValue(group, key, value);
    }
    static QVariant value(const QString &group, const QString &key)
    {
        return ReaderConfig::Instance()->value(group, key);
    }
    // Writes the file, puts it in the library and, if asked, makes it the current book.
    QString addBook(const QString &name, const QByteArray &bytes, bool current = false) const
    {
        const QString path = writeBook(name + QStringLiteral(".txt"), bytes);
        setValue(ConfigKeys::LibraryGroup, name, path);
        if (current)
            setValue(ConfigKeys::ReadingGroup, ConfigKeys::CurrentBook, name);
        return path;
    }
    static std::unique_ptr<MainWindow> startWindow() { return std::make_unique<MainWindow>(); }
    static QString box(const QWidget &window, const char *name)
    {
        auto *edit = window.findChild<QLineEdit *>(QLatin1String(name));
        return edit ? edit->text() : QStringLiteral("<no box>");
    }

    std::unique_ptr<QTemporaryDir> dir;
};

// The main of a window test: never the user's own files, even when run by hand, the C locale
// for untranslated captions, and the offscreen platform unless one is chosen.
#define QB_WINDOW_TEST_MAIN(TestClass)                                                             \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QTemporaryDir scratch;                                                                     \
        if (!scratch.isValid())                                                                    \
            return 1;                                                                              \
        qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("cache"))));   \
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config")))); \
        qputenv("LC_ALL", "C");                                                                    \
        qunsetenv("LANGUAGE");                                                                     \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        Application app(argc, argv);                                                               \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
