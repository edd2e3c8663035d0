// SPDX-License-Identifier: GPL-3.0-or-later
#include <DApplicationSettings>
#include <DWidgetUtil>

#include "application.h"
#include "mainwindow.h"

int main(int argc, char **argv)
{
    Application app(argc, argv);
    Dtk::Widget::DApplicationSettings settings;
    MainWindow window;
    window.show();
    Dtk::Widget::moveToCenter(&window);
    return app.exec();
}
