/*
 * Runs tasks on a fixed set of threads fed from one locked queue. Schedule wakes one thread; Run
 * takes the oldest task, executes it without the lock and then wakes the waiters, which check
 * queued plus active tasks.
 */
#include "import/manager/ThumbnailPool.h"

ThumbnailPool::ThumbnailPool(int threads) {
    m_threads.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { Run(); });
}

ThumbnailPool::~ThumbnailPool() {
    {
        const std::lock_guard guard(m_lock);
        // Set under the lock, so a thread about to wait cannot miss it.
        m_closing = true;
    }
    m_workReady.notify_all();
    for (auto& thread : m_threads)
        thread.join();
}

void ThumbnailPool::Schedule(Task task) {
    {
        const std::lock_guard guard(m_lock);
        m_queue.push_back(std::move(task));
    }
    m_workReady.notify_one();
}

void ThumbnailPool::WaitUntilPendingAtMost(std::size_t count) {
    std::unique_lock guard(m_lock);
    m_workDone.wait(guard, [&] { return m_queue.size() + m_active <= count; });
}

std::size_t ThumbnailPool::Pending() {
    const std::lock_guard guard(m_lock);
    return m_queue.size() + m_active;
}

void ThumbnailPool::Run() {
    std::unique_lock guard(m_lock);
    for (;;) {
        m_workReady.wait(guard, [&] { return m_closing || !m_queue.empty(); });
        if (m_queue.empty()) return;  // closing with nothing left
        Task task = std::move(m_queue.front());
        m_queue.pop_front();
        // Counted before the lock is released; otherwise a running task would be neither queued
        // nor active, and WaitIdle could return too early.
        ++m_active;
        guard.unlock();
        task();
        // Destroys what the task captured before it stops counting as active.
        task = nullptr;
        guard.lock();
        --m_active;
        m_workDone.notify_all();
    }
}
