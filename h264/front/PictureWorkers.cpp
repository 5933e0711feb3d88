#include "h264/front/PictureWorkers.h"

#include <system_error>
#include <utility>

PictureWorkers::PictureWorkers(Body body) : body_(std::move(body)) {
    try {
        for (int i = 1; i < kWorkers; ++i)
            threads_.emplace_back(&PictureWorkers::Loop, this, i);
    } catch (const std::system_error&) {
        StopThreads();  // without both workers the caller's thread decodes everything alone
    }
}

PictureWorkers::~PictureWorkers() {
    StopThreads();
}

void PictureWorkers::StopThreads() {
    {
        std::lock_guard lock(mutex_);
        shutdown_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_)
        thread.join();
    threads_.clear();
}

void PictureWorkers::Run(int count) {
    std::unique_lock lock(mutex_);
    running_ = count - 1;
    for (int i = 1; i < count; ++i)
        start_[static_cast<size_t>(i)] = true;
    wake_.notify_all();
    lock.unlock();
    // Worker 0 is the caller's own thread: it would only wait otherwise.
    std::exception_ptr failure;
    try {
        body_(0);
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    if (count > 1) ++counters_.dispatches;
    if (running_ > 0) {
        ++counters_.waits;
        const auto waitFrom = std::chrono::steady_clock::now();
        finished_.wait(lock, [this] { return running_ == 0; });
        counters_.callerWait += std::chrono::steady_clock::now() - waitFrom;
    }
    if (failure && !failure_) failure_ = failure;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

PictureWorkers::Counters PictureWorkers::CountersSoFar() const {
    std::lock_guard lock(mutex_);
    return counters_;
}

void PictureWorkers::Loop(int index) {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return shutdown_ || start_[static_cast<size_t>(index)]; });
        if (shutdown_) return;
        start_[static_cast<size_t>(index)] = false;
        lock.unlock();
        std::exception_ptr failure;
        try {
            body_(index);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !failure_) failure_ = failure;
        if (--running_ == 0) finished_.notify_one();
    }
}
