// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/modalseam.h"

#include <QAction>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMenu>

// Runs file choosers, message boxes, font and colour pickers, menus and whole dialogs, each
// through a static method that first looks in one shared table of replacements. A filled entry
// answers in place of Qt; an empty std::function tests as false, and the call goes on to Qt's
// modal version, which returns when the user is done. The table belongs to the whole process, so
// an entry stays in force for later calls until it is cleared.
ModalSeam::Replacements ModalSeam::replacements;

QStringList ModalSeam::openFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                     const QString &filter)
{
    if (replacements.openFileNames)
        return replacements.openFileNames(parent, caption, dir, filter);
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString ModalSeam::existingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    if (replacements.existingDirectory)
        return replacements.existingDirectory(parent, caption, dir);
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QString ModalSeam::saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                const QString &filter)
{
    if (replacements.saveFileName)
        return replacements.saveFileName(parent, caption, dir, filter);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QMessageBox::StandardButton ModalSeam::question(QWidget *parent, const QString &title,
                                                const QString &text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton)
{
    // The replacement is not told the buttons or the default, so its answer has to be one the
    // caller handles.
    if (replacements.question)
        return replacements.question(parent, title, text);
    return QMessageBox::question(parent, title, text, buttons, defaultButton);
}

void ModalSeam::information(QWidget *parent, const QString &title, const QString &text)
{
    if (replacements.information) {
        replacements.information(parent, title, text);
        return;
    }
    // Names in the text come from files: never markup.
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ModalSeam::warning(QWidget *parent, const QString &title, const QString &text)
{
    if (replacements.warning) {
        replacements.warning(parent, title, text);
        return;
    }
    // Names in the text come from files: never markup.
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QFont ModalSeam::font(bool *ok, const QFont &initial, QWidget *parent)
{
    // Nothing here writes to ok, so a replacement has to set it as QFontDialog would.
    if (replacements.font)
        return replacements.font(ok, initial, parent);
    return QFontDialog::getFont(ok, initial, parent);
}

QColor ModalSeam::color(const QColor &initial, QWidget *parent)
{
    if (replacements.color)
        return replacements.color(initial, parent);
    return QColorDialog::getColor(initial, parent);
}

QAction *ModalSeam::execMenu(QMenu *menu, const QPoint &pos)
{
    if (!replacements.execMenu)
        return menu->exec(pos);
    // exec() announces the menu before it shows: entries made on demand must be there.
    emit menu->aboutToShow();
    // The replacement only names an entry; triggering it is done here, so the action's slots run
    // as they do after a real choice.
    QAction *chosen = replacements.execMenu(menu, pos);
    // Null stands for a menu closed without a choice.
    if (chosen)
        chosen->trigger();
    return chosen;
}

// Returns the dialog's result code. The dialog remains the caller's, which can still read the
// choices from it afterwards.
int ModalSeam::execDialog(QDialog *dialog)
{
    if (replacements.execDialog)
        return replacements.execDialog(dialog);
    return dialog->exec();
}
