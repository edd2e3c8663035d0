// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QVector>
#include <QtGlobal>

#include <condition_variable>
#include <mutex>
#include <thread>

// Reads a file from a position on, block by block, a few blocks ahead of its reader, on a
// thread of its own. Paging a book that is in the page cache spends about as long in the
// kernel's copy of the bytes as in the scan of them; this way the two overlap. The thread
// lives only as long as the object: it is joined before the destructor returns.
class ReadAhead
{
public:
    // `fd` stays open and owned by the caller; it is read with pread, so its own file
    // position does not move. If no thread can be started, started() is false.
    ReadAhead(int fd, qint64 position, qint64 blockSize, int blocks);
    ~ReadAhead();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    bool started() const { return m_thread.joinable(); }

    // Copies the next bytes of the file, at most `count`, to `to`: how many it copied, 0 at
    // the end of the file, -1 after a read error (and on every call after either).
    qint64 read(char *to, qint64 count);

private:
    struct Block {
        char *bytes = nullptr;
        qint64 size = 0; // bytes read into it, 0 at the end of the file, -1 after an error
        bool ready = false;
    };

    void fill();

    const int m_fd;
    qint64 m_position; // where the thread reads next
    const qint64 m_blockSize;
    char *m_memory = nullptr; // the blocks, one after another
    size_t m_memorySize = 0;
    QVector<Block> m_blocks;
    int m_current = 0;     // the block the reader takes bytes from
    qint64 m_consumed = 0; // bytes of it already taken
    int m_ready = 0;       // blocks filled and not yet given back
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
};
