// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QMessageBox>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QDialog;
class QMenu;
class QWidget;

// Every step that would run a modal loop goes through here. The program calls the toolkit;
// a test sets a replacement that answers at once, so that no test ever waits on a dialog,
// a question or a menu. An empty replacement means the toolkit.
class ModalSeam
{
public:
    static QStringList openFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                     const QString &filter);
    static QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir);
    // Where to write a new file (QFileDialog::getSaveFileName); empty when the user gave none.
    static QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                const QString &filter);
    static QMessageBox::StandardButton
    question(QWidget *parent, const QString &title, const QString &text,
             QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // A message the user acknowledges (QMessageBox::information with its OK button).
    static void information(QWidget *parent, const QString &title, const QString &text);
    // A failure the user acknowledges (QMessageBox::warning with its OK button).
    static void warning(QWidget *parent, const QString &title, const QString &text);
    static QFont font(bool *ok, const QFont &initial, QWidget *parent);
    static QColor color(const QColor &initial, QWidget *parent);
    // As QMenu::exec: the chosen entry is triggered, and returned.
    static QAction *execMenu(QMenu *menu, const QPoint &pos);
    static int execDialog(QDialog *dialog);

    struct Replacements {
        std::function<QStringList(QWidget *, const QString &caption, const QString &dir,
                                  const QString &filter)>
            openFileNames;
        std::function<QString(QWidget *, const QString &caption, const QString &dir)>
            existingDirectory;
        std::function<QString(QWidget *, const QString &caption, const QString &dir,
                              const QString &filter)>
            saveFileName;
        std::function<QMessageBox::StandardButton(QWidget *, const QString &title,
                                                  const QString &text)>
            question;
        std::function<void(QWidget *, const QString &title, const QString &text)> information;
        std::function<void(QWidget *, const QString &title, const QString &text)> warning;
        std::function<QFont(bool *ok, const QFont &initial, QWidget *)> font;
        std::function<QColor(const QColor &initial, QWidget *)> color;
        // Gets the menu as it would be shown; returns the entry to choose, or null.
        std::function<QAction *(QMenu *, const QPoint &)> execMenu;
        // Gets the dialog, built and ready; acts on it and returns its result.
        std::function<int(QDialog *)> execDialog;
    };
    // Tests fill this; cleared, every step goes to the toolkit again.
    static Replacements replacements;
};
