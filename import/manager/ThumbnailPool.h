// The import's fixed-size FIFO thread pool: tasks run in the order they were scheduled; a scheduler can wait
// until at most n tasks are active or queued, and the owner waits until none is.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class ThumbnailPool {
  public:
    using Task = std::function<void()>;

    explicit ThumbnailPool(int threads);
    // Runs the queued tasks to their end, then joins the threads.
    ~ThumbnailPool();
    ThumbnailPool(const ThumbnailPool&) = delete;
    ThumbnailPool& operator=(const ThumbnailPool&) = delete;

    void Schedule(Task task);
    // Blocks until at most `count` tasks are active or queued.
    void WaitUntilPendingAtMost(std::size_t count);
    // Blocks until no task is active or queued.
    void WaitIdle() { WaitUntilPendingAtMost(0); }
    std::size_t Pending();

  private:
    void Run();

    std::mutex m_lock;
    std::condition_variable m_workReady;
    std::condition_variable m_workDone;
    std::deque<Task> m_queue;
    std::size_t m_active = 0;
    bool m_closing = false;
    std::vector<std::thread> m_threads;
};
