// The end of the session (SIGTERM, SIGHUP) and an interrupt (SIGINT) close the program as its Exit command
// does, so the settings are saved and the library files closed. Made in main() before any other thread,
// which then inherit the blocked signals; one thread of its own takes them.
#pragma once

#include <atomic>
#include <thread>

#include "platform/ui/WinUser.h"
#include "shell/app/StopEvent.h"

class ExitSignals {
  public:
    ExitSignals();
    ~ExitSignals();
    ExitSignals(const ExitSignals&) = delete;
    ExitSignals& operator=(const ExitSignals&) = delete;

    // The window that receives the exit command; a signal that came before it is passed on then.
    void SetTargetWindow(HWND window);

  private:
    void Watch();
    void PassOn();

    int m_signalFd = -1;
    StopEvent m_stop;
    std::atomic<HWND> m_target{nullptr};
    std::atomic<bool> m_pending{false};
    std::thread m_watcher;
};
