// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <unistd.h>

// A small memory file system mounted on a test's own folder, to make a disk that is full or
// read-only. Only root may mount, and root is let through every permission bit, so this is the
// way such faults are made when the tests run as root. mounted() is false where it is not
// allowed; the test then skips and says why.
class ScratchMount
{
public:
    ScratchMount(const QString &dir, int kilobytes)
        : m_dir(QFile::encodeName(dir)),
          m_options("size=" + QByteArray::number(kilobytes) + "k,mode=0700")
    {
        m_mounted = ::mount("tmpfs", m_dir.constData(), "tmpfs", 0, m_options.constData()) == 0;
    }
    ~ScratchMount()
    {
        if (m_mounted)
            ::umount2(m_dir.constData(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    bool mounted() const { return m_mounted; }
    bool makeReadOnly()
    {
        return m_mounted && ::mount(nullptr, m_dir.constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                                    m_options.constData()) == 0;
    }
    static bool isRoot() { return ::geteuid() == 0; }

private:
    QByteArray m_dir;
    QByteArray m_options;
    bool m_mounted = false;
};
