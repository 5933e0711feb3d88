// The two picture workers of the decoder: the caller's thread and one thread of their own, each decoding one
// queued picture per dispatch.
#pragma once
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class PictureWorkers {
  public:
    static constexpr int kWorkers = 2;
    using Body = std::function<void(int worker)>;

    // Where the dispatches so far left the caller's thread waiting, for diagnostics and the benchmarks.
    struct Counters {
        int64_t dispatches = 0;                  // dispatches to two workers or more
        int64_t waits = 0;                       // dispatches whose other worker ended after the caller's
        std::chrono::nanoseconds callerWait{0};  // spent waiting for the other worker to end
    };

    // Starts the thread of worker 1 (worker 0 is the caller's thread), free to run on any processor the
    // process may use (pinned, it would wait behind other work on its processor). Count() is 0 when the
    // thread could not be started.
    explicit PictureWorkers(Body body);
    // Wakes the threads for shutdown and joins them.
    ~PictureWorkers();
    PictureWorkers(const PictureWorkers&) = delete;
    PictureWorkers& operator=(const PictureWorkers&) = delete;

    int Count() const { return threads_.empty() ? 0 : static_cast<int>(threads_.size()) + 1; }
    // Runs body(i) on worker i for every i below count (at most Count()), all at once: body(0) on the
    // calling thread. Returns when each is done; an exception thrown by a body is thrown again here.
    void Run(int count);
    Counters CountersSoFar() const;

  private:
    void Loop(int index);
    void StopThreads();

    Body body_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::array<bool, kWorkers> start_{};
    int running_ = 0;
    bool shutdown_ = false;
    std::exception_ptr failure_;
    Counters counters_;
    std::vector<std::thread> threads_;
};
