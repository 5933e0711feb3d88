// The two picture workers of the decoder: threads that each decode one queued picture per dispatch while the
// caller's thread waits for both.
#pragma once
#include <array>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class PictureWorkers {
  public:
    static constexpr int kWorkers = 2;
    using Body = std::function<void(int worker)>;

    // Starts both threads, free to run on any processor the process may use (pinned, they would wait behind
    // other work on their processor). Count() is 0 when a thread could not be started.
    explicit PictureWorkers(Body body);
    // Wakes the threads for shutdown and joins them.
    ~PictureWorkers();
    PictureWorkers(const PictureWorkers&) = delete;
    PictureWorkers& operator=(const PictureWorkers&) = delete;

    int Count() const { return static_cast<int>(threads_.size()); }
    // Runs body(i) on worker i for every i below count (at most Count()), all at once, and returns when each
    // is done. An exception thrown by a body is thrown again here.
    void Run(int count);

  private:
    void Loop(int index);
    void StopThreads();

    Body body_;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::array<bool, kWorkers> start_{};
    int running_ = 0;
    bool shutdown_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};
