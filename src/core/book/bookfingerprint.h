// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QIODevice;

// What identifies a book by its content, whatever its file is called or wherever it lies: the
// same novel copied to another machine under another name has the same fingerprint. The size,
// then a SHA-256 of the first and the last 64 KiB, as "SIZE-HEX". Reading only the two ends keeps
// it cheap on a 200 MB book; two different books of one size that share both ends are not
// expected among novels.
QString bookFingerprint(const QString &path);
// The same for an open device, read from its start; the device's position is left where it was.
QString bookFingerprint(QIODevice &device);
