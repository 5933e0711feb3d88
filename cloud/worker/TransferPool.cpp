/*
 * Runs scheduled jobs in order of arrival on a fixed set of threads. Schedule counts a job in
 * open_, and Run lowers the count only after the job has returned, so waiting for 0 covers running
 * jobs too.
 */
#include "cloud/worker/TransferPool.h"

namespace cloud {

TransferPool::TransferPool(int threads) {
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Run(); });
}

TransferPool::~TransferPool() {
    WaitUntilAtMost(0);
    {
        const std::lock_guard lock(lock_);
        ending_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void TransferPool::Schedule(std::function<void()> job) {
    {
        const std::lock_guard lock(lock_);
        jobs_.push_back(std::move(job));
        ++open_;
    }
    // Idle threads and waiters share this condition variable; notify_one could wake a waiter and
    // leave the job queued.
    changed_.notify_all();
}

void TransferPool::WaitUntilAtMost(size_t open) {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [&] { return open_ <= open; });
}

size_t TransferPool::Open() const {
    const std::lock_guard lock(lock_);
    return open_;
}

void TransferPool::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(lock_);
            changed_.wait(lock, [&] { return ending_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs without the lock, so other threads can take and schedule jobs meanwhile.
        job();
        {
            const std::lock_guard lock(lock_);
            --open_;
        }
        changed_.notify_all();
    }
}

}  // namespace cloud
