// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

#include <cerrno>
#include <cstddef>
#include <sys/inotify.h>
#include <unistd.h>

// Counts the times a file is written, as the system saw it: a new file renamed over it (how
// QSettings and QSaveFile write) or bytes written in place and the file closed. Watches the file's
// folder, which must exist, so that a file that is replaced is seen; the file should exist too (a
// file made afresh is not counted). Events are queued by the system call that writes, so count()
// read after a call returns has every write of that call.
class FileWrites
{
public:
    explicit FileWrites(const QString &path)
        : m_name(QFile::encodeName(QFileInfo(path).fileName())),
          m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0 &&
            inotify_add_watch(m_fd, QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE) < 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~FileWrites()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileWrites(const FileWrites &) = delete;
    FileWrites &operator=(const FileWrites &) = delete;

    bool isValid() const { return m_fd >= 0; }

    // The writes since the watch began.
    int count()
    {
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t got = read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (event->len == 0 || m_name != QByteArray(event->name))
                    continue;
                // A new file renamed over it is one write. A close counts only after bytes
                // were written in place: QSettings also opens the file for writing merely to
                // read it, and a new file made without a name (O_TMPFILE) is closed under
                // the file's name after it has been renamed over it.
                if (event->mask & IN_MOVED_TO) {
                    ++m_count;
                    m_modified = false;
                } else if (event->mask & IN_MODIFY) {
                    m_modified = true;
                } else if (m_modified) {
                    ++m_count;
                    m_modified = false;
                }
            }
        }
        return m_count;
    }

private:
    QByteArray m_name;
    int m_fd = -1;
    int m_count = 0;
    bool m_modified = false;
};

// The keys and values of one group of an INI settings file as they stand on disk, read from the
// file's bytes (not through QSettings, whose per-process cache could answer without the disk).
// Values are the text after '=', as written; enough for plain keys and values.
inline QMap<QString, QString> groupOnDisk(const QString &path, const QString &group)
{
    QMap<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    bool inGroup = false;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (inGroup && equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}
