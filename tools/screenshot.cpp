// SPDX-License-Identifier: GPL-3.0-or-later
// Saves a picture of the whole X screen: quorvel-screenshot FILE.png
// A window that has just been mapped may not have drawn yet (under DTK's platform plugin its
// frame shows before the widgets), so the screen is grabbed until the picture holds still and
// shows something drawn, or until a deadline; the last grab is saved either way.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTextStream>
#include <QThread>

namespace
{
// Text drawn with anti-aliasing brings many shades; an empty screen or a bare frame a few.
bool showsDrawing(const QImage &image)
{
    constexpr int enough = 64;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            colours.insert(line[x]);
            if (colours.size() >= enough)
                return true;
        }
    }
    return false;
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: quorvel-screenshot FILE.png\n";
        return 2;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        QTextStream(stderr) << "quorvel-screenshot: no screen\n";
        return 1;
    }
    constexpr qint64 deadlineMs = 30000;
    constexpr unsigned long intervalMs = 300;
    QElapsedTimer clock;
    clock.start();
    QImage previous;
    QImage current = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    while (!(current == previous && showsDrawing(current)) && clock.elapsed() < deadlineMs) {
        QThread::msleep(intervalMs);
        previous = current;
        current = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    }
    if (clock.elapsed() >= deadlineMs)
        QTextStream(stderr)
            << "quorvel-screenshot: the screen did not settle; saving it as it is\n";
    if (!current.save(QString::fromLocal8Bit(argv[1]))) {
        QTextStream(stderr) << "could not save the screen to " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
