// A thread that waits on one descriptor and calls back each time it signals, until the object is destroyed.
// The destructor wakes the wait through a pipe of its own, so no timeout or polling interval is involved.
#pragma once

#include <functional>
#include <thread>

namespace platform::devices {

class PollThread {
  public:
    // Calls `onReady` on the thread whenever `fd` reports one of `events`. The descriptor stays the caller's
    // and must outlive this object.
    PollThread(int fd, short events, std::function<void()> onReady);
    ~PollThread();
    PollThread(const PollThread&) = delete;
    PollThread& operator=(const PollThread&) = delete;

    // False when the stop pipe could not be made (nothing is watched then).
    bool Running() const { return thread_.joinable(); }

  private:
    void Run(int fd, short events);

    std::function<void()> onReady_;
    int stopRead_ = -1;
    int stopWrite_ = -1;
    std::thread thread_;
};

}  // namespace platform::devices
