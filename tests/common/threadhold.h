// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>

// Keeps the one thread of a pool busy until released, so that work queued meanwhile is known to
// wait behind it. Whatever waits for that work instead of going on without it shows as the hold
// running out (after a minute) before it was released.
class ThreadHold : public QRunnable
{
public:
    // Holds the pool's thread, once it runs this.
    explicit ThreadHold(QThreadPool *pool) : m_pool(pool)
    {
        setAutoDelete(false);
        pool->start(this);
        m_started.acquire();
    }
    ~ThreadHold() override { release(); }
    ThreadHold(const ThreadHold &) = delete;
    ThreadHold &operator=(const ThreadHold &) = delete;

    // Lets the thread go on and waits until everything queued behind the hold has run. False
    // when the hold ran out first: something waited for the held thread.
    bool release()
    {
        if (!m_released.exchange(true))
            m_release.release();
        m_pool->waitForDone();
        return !m_ranOut;
    }

    void run() override
    {
        m_started.release();
        m_ranOut = !m_release.tryAcquire(1, 30 * 1000);
    }

private:
    QThreadPool *m_pool;
    QSemaphore m_started;
    QSemaphore m_release;
    std::atomic_bool m_released{false};
    std::atomic_bool m_ranOut{false};
};
