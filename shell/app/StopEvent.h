// The stop request of a thread that waits on a file descriptor: the owner signals it, the thread's wait
// returns false from then on.
#pragma once

class StopEvent {
  public:
    StopEvent();
    ~StopEvent();
    StopEvent(const StopEvent&) = delete;
    StopEvent& operator=(const StopEvent&) = delete;

    bool Valid() const { return m_fd >= 0; }
    void Signal();
    // Waits until `fd` has input (true) or the event is signalled or the wait fails (false).
    bool WaitForInput(int fd) const;

  private:
    int m_fd;
};
