// The thread an object belongs to. Objects of the user-interface thread that workers must not touch (the tag
// model, the library operations, the grid) record it when they are made and check it on entry of their
// methods: a Debug build stops, naming the method, when another thread enters; workers post their changes to
// the owning thread instead. Release builds check nothing.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace platform {

class ThreadOwner {
  public:
    ThreadOwner() = default;
    // A copy belongs to the thread that makes it.
    ThreadOwner(const ThreadOwner&) {}
    ThreadOwner& operator=(const ThreadOwner&) { return *this; }

    void AssertOwner(const char* caller = __builtin_FUNCTION()) const {
#ifndef NDEBUG
        if (std::this_thread::get_id() == owner_) return;
        std::fprintf(stderr, "%s runs on a thread that does not own the object\n", caller);
        std::abort();
#else
        (void)caller;
#endif
    }

  private:
    std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace platform
