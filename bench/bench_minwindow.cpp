// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick of the start-up benchmark: the least a DTK program that shows a main window
// with a text view does, as the reader's main does it (platform plugin, application, window
// at the reader's default size, centred). Given a UTF-8 text file, it shows the file's first
// lines (about a page of a novel) in the text view, so that what drawing Chinese text costs can be
// told from what the reader adds.
#include <QFile>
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
    auto *view = new QTextEdit(&window);
    window.setCentralWidget(view);
    if (argc > 1) {
        QFile text(QString::fromLocal8Bit(argv[1]));
        if (!text.open(QIODevice::ReadOnly))
            return 1;
        QByteArray bytes = text.read(12 * 1024);
        bytes.truncate(bytes.lastIndexOf('\n') + 1);
        view->setPlainText(QString::fromUtf8(bytes));
    }
    window.resize(1000, 600);
    window.show();
    Dtk::Widget::moveToCenter(&window);
    return app.exec();
}
