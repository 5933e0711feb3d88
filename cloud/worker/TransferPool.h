// The worker's pool of transfer threads: a FIFO of jobs run by a fixed number of threads, and a wait until
// at most n scheduled jobs are unfinished.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace cloud {

class TransferPool {
  public:
    explicit TransferPool(int threads);
    // Waits for every scheduled job, then ends the threads.
    ~TransferPool();
    TransferPool(const TransferPool&) = delete;
    TransferPool& operator=(const TransferPool&) = delete;

    void Schedule(std::function<void()> job);
    // Returns once at most `open` jobs are scheduled and not finished (0: all done).
    void WaitUntilAtMost(size_t open);
    size_t Open() const;

  private:
    void Run();

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    size_t open_ = 0;  // scheduled and not finished
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace cloud
