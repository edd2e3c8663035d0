// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/book/bookfingerprint.h"

#include <QCryptographicHash>
#include <QFile>

namespace
{
// Builds a book's fingerprint from its size and one SHA-256 over its two ends. The path overload
// opens the file and passes it to the device overload; a failed open or seek, or a short read,
// gives an empty string, not a partial hash.
constexpr qint64 EndBytes = 64 * 1024;
} // namespace

QString bookFingerprint(QIODevice &device)
{
    if (!device.isOpen() || device.isSequential())
        return QString();
    const qint64 size = device.size();
    const qint64 was = device.pos();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The two ends overlap in a book under 128 KiB: then the whole book is hashed once.
    bool ok = device.seek(0);
    const QByteArray head = ok ? device.read(qMin(size, EndBytes)) : QByteArray();
    hash.addData(head);
    if (ok && size > EndBytes) {
        // At 100 KiB the tail is the 36 KiB after the head; at 200 KiB it starts at 136 KiB.
        const qint64 tailStart = qMax(EndBytes, size - EndBytes);
        ok = device.seek(tailStart);
        const QByteArray tail = ok ? device.read(size - tailStart) : QByteArray();
        ok = ok && tail.size() == size - tailStart;
        hash.addData(tail);
    }
    ok = ok && head.size() == qMin(size, EndBytes);
    device.seek(was);
    if (!ok)
        return QString();
    return QString::number(size) + QLatin1Char('-') + QString::fromLatin1(hash.result().toHex());
}

QString bookFingerprint(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return bookFingerprint(file);
}
