// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick of the start-up benchmark: the least a DTK program that shows a main window
// with a text view does, as the reader's main does it (platform plugin, application, window
// at the reader's default size, centred).
#include <QTextEdit>

#include <DApplication>
#include <DMainWindow>
#include <DWidgetUtil>

int main(int argc, char **argv)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Dtk::Widget::DApplication::loadDXcbPlugin();
#pragma GCC diagnostic pop
    Dtk::Widget::DApplication app(argc, argv);
    Dtk::Widget::DMainWindow window;
    window.setCentralWidget(new QTextEdit(&window));
    window.resize(1000, 600);
    window.show();
    Dtk::Widget::moveToCenter(&window);
    return app.exec();
}
