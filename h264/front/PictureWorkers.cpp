#include "h264/front/PictureWorkers.h"

#include <pthread.h>
#include <sched.h>

#include <system_error>
#include <utility>

namespace {

// Pins the thread to the index-th processor the process may run on. Small machines and restricted
// containers refuse or lack it: the thread then runs wherever the system puts it.
void PinToProcessor(std::thread& thread, int index) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    int seen = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        if (seen++ != index) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        pthread_setaffinity_np(thread.native_handle(), sizeof one, &one);
        return;
    }
}

}  // namespace

PictureWorkers::PictureWorkers(Body body) : body_(std::move(body)) {
    try {
        for (int i = 0; i < kWorkers; ++i) {
            threads_.emplace_back(&PictureWorkers::Loop, this, i);
            PinToProcessor(threads_.back(), i);
        }
    } catch (const std::system_error&) {
        StopThreads();  // without both workers the caller's thread decodes everything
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
    running_ = count;
    for (int i = 0; i < count; ++i)
        start_[static_cast<size_t>(i)] = true;
    wake_.notify_all();
    finished_.wait(lock, [this] { return running_ == 0; });
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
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
