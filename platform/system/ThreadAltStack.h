// A thread's alternate signal stack, so the crash handler also runs when the thread overflowed its own stack.
#pragma once

#include <signal.h>

#include <cstddef>

namespace platform::crash_handler {

class ThreadAltStack {
  public:
    // Maps a stack with a guard page below it and makes it the calling thread's alternate stack; the one it
    // replaces (a sanitizer's, say) comes back when this one goes.
    ThreadAltStack();
    ~ThreadAltStack();
    ThreadAltStack(const ThreadAltStack&) = delete;
    ThreadAltStack& operator=(const ThreadAltStack&) = delete;

    bool Installed() const { return installed_; }

  private:
    void* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
    stack_t previous_{};
    bool installed_ = false;
};

// The calling thread's stack: made on first use, removed when the thread ends or on Remove.
bool InstallThreadAltStack();
void RemoveThreadAltStack();

}  // namespace platform::crash_handler
