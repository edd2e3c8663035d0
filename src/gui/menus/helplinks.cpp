// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/menus/helplinks.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include "app/application.h"

void HelpLinks::viewInstructions()
{
    // The address is found at run time, so a translation cannot key on it: it translates this
    // fixed text instead, and left untranslated the instructions are the product's web page.
    //: The instructions page in this language: a full address, or one relative to the product's
    //: web page, such as "#zh" for the Chinese half of the user guide that ships with the program.
    //: Leave it untranslated to open the web page itself.
    static const char *const instructions = QT_TRANSLATE_NOOP("MainWindow", "instructions-address");
    const QString translated = QCoreApplication::translate("MainWindow", instructions);
    QUrl address(Application::homePageUrl(), QUrl::TolerantMode);
    if (translated != QLatin1String(instructions))
        address = address.resolved(QUrl(translated, QUrl::TolerantMode));
    QDesktopServices::openUrl(address);
}

void HelpLinks::sendFeedback()
{
    QDesktopServices::openUrl(QUrl(Application::homePageUrl(), QUrl::TolerantMode));
}
