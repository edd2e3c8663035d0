// SPDX-License-Identifier: GPL-3.0-or-later
// Build aid: writes the product icon at one of the sizes that icon themes ask for.
// Usage: quorvel-scale-icon INPUT.png SIZE OUTPUT.png

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: quorvel-scale-icon INPUT.png SIZE OUTPUT.png\n");
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    bool ok = false;
    const int size = QByteArray(argv[2]).toInt(&ok);
    if (source.isNull() || !ok || size <= 0) {
        std::fprintf(stderr, "quorvel-scale-icon: cannot read %s or size %s\n", argv[1], argv[2]);
        return 1;
    }
    const QString output = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(QFileInfo(output).absolutePath());
    const QImage scaled =
        source.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!scaled.save(output, "PNG")) {
        std::fprintf(stderr, "quorvel-scale-icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
