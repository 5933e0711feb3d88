// The painters' lock: a drawing call that reads or writes a window's pixels holds it, and so does presenting
// those pixels on the screen. Windows are drawn from more than one thread (a player draws its frames from
// its own), so without it a frame could reach the screen half drawn.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform::ui::detail {

// Recursive (a drawing call may make another on the same thread) and fair enough for a handful of threads.
class PainterLock {
  public:
    void lock();
    void unlock();
    bool HeldByThisThread() const;
    // Threads waiting for it (tests wait for a presenter to be held up).
    int Waiting() const;

  private:
    mutable std::mutex m_mutex;
    std::condition_variable m_free;
    std::thread::id m_owner;
    int m_depth = 0;
    int m_waiting = 0;
};

PainterLock& Painters();

}  // namespace platform::ui::detail
