// SPDX-License-Identifier: GPL-3.0-or-later
#include "readahead.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>

ReadAhead::ReadAhead(int fd, qint64 position, qint64 blockSize, int blocks)
    : m_fd(fd), m_position(position), m_blockSize(qMax<qint64>(blockSize, 1)),
      m_blocks(qMax(blocks, 2))
{
    // Mapped with its pages in place: touching a megabyte page by page would cost a fault
    // for each, which on some virtual machines takes as long as reading the page.
    m_memorySize = size_t(m_blockSize) * size_t(m_blocks.size());
    void *memory = ::mmap(nullptr, m_memorySize, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (memory == MAP_FAILED)
        return; // not started: the caller reads by itself
    m_memory = static_cast<char *>(memory);
    for (int i = 0; i < m_blocks.size(); ++i)
        m_blocks[i].bytes = m_memory + i * m_blockSize;
    try {
        m_thread = std::thread(&ReadAhead::fill, this);
    } catch (const std::system_error &) {
        // No thread to be had: started() says so, and the caller reads by itself.
    }
}

ReadAhead::~ReadAhead()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_memory)
        ::munmap(m_memory, m_memorySize);
}

// The thread: fills the blocks in turn, and ends after the end of the file, a read error or a
// stop. Once all are full it waits until the reader has given half of them back, so that it
// wakes once for every few blocks rather than for each.
void ReadAhead::fill()
{
    const int count = m_blocks.size();
    for (int i = 0;; i = (i + 1) % count) {
        Block &block = m_blocks[i];
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_ready == count)
                m_changed.wait(lock, [&] { return m_stop || m_ready <= count / 2; });
            if (m_stop)
                return;
        }
        // The block is the thread's alone until it is marked ready.
        ssize_t n;
        do {
            n = ::pread(m_fd, block.bytes, size_t(m_blockSize), off_t(m_position));
        } while (n < 0 && errno == EINTR);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            block.size = n < 0 ? -1 : qint64(n);
            block.ready = true;
            ++m_ready;
        }
        m_changed.notify_all();
        if (n <= 0)
            return;
        m_position += n;
    }
}

qint64 ReadAhead::read(char *to, qint64 count)
{
    if (count <= 0)
        return 0;
    Block &block = m_blocks[m_current];
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return block.ready; });
    }
    if (block.size <= 0)
        return block.size; // the end or an error, for good: the thread has stopped
    const qint64 n = qMin(count, block.size - m_consumed);
    std::memcpy(to, block.bytes + m_consumed, size_t(n));
    m_consumed += n;
    if (m_consumed == block.size) {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            block.ready = false;
            wake = --m_ready == m_blocks.size() / 2;
        }
        if (wake)
            m_changed.notify_all();
        m_current = (m_current + 1) % m_blocks.size();
        m_consumed = 0;
    }
    return n;
}
