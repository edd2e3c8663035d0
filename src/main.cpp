// SPDX-License-Identifier: GPL-3.0-or-later
#include <DApplicationSettings>
#include <DWidgetUtil>

#include "application.h"
#include "mainwindow.h"

int main(int argc, char **argv)
{
    // Deprecated in DTK 5.5, but still what selects DTK's platform plugin where it exists.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Dtk::Widget::DApplication::loadDXcbPlugin();
#pragma GCC diagnostic pop
    Application app(argc, argv);
    Dtk::Widget::DApplicationSettings settings;
    MainWindow window;
    window.show();
    Dtk::Widget::moveToCenter(&window);
    return app.exec();
}
