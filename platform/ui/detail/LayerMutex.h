// The window layer's one lock. It remembers which thread holds it, so every function that must run with the
// lock held (the ...Locked functions) checks that it is, and a Debug build stops at the first call made
// without it instead of racing silently. Under clang the same rule is also stated as thread-safety
// annotations; other compilers ignore them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#if defined(__clang__)
#define VISTRELLE_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VISTRELLE_THREAD_ANNOTATION(x)
#endif
#define VISTRELLE_CAPABILITY(name) VISTRELLE_THREAD_ANNOTATION(capability(name))
#define VISTRELLE_REQUIRES(...) VISTRELLE_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define VISTRELLE_ACQUIRE(...) VISTRELLE_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define VISTRELLE_RELEASE(...) VISTRELLE_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define VISTRELLE_TRY_ACQUIRE(...) VISTRELLE_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define VISTRELLE_ASSERT_CAPABILITY(x) VISTRELLE_THREAD_ANNOTATION(assert_capability(x))
#define VISTRELLE_SCOPED_CAPABILITY VISTRELLE_THREAD_ANNOTATION(scoped_lockable)
#define VISTRELLE_NO_THREAD_SAFETY_ANALYSIS VISTRELLE_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace platform::ui::detail {

class VISTRELLE_CAPABILITY("mutex") LayerMutex {
  public:
    void lock() VISTRELLE_ACQUIRE() {
        mutex_.lock();
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    bool try_lock() VISTRELLE_TRY_ACQUIRE(true) {
        if (!mutex_.try_lock()) return false;
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        return true;
    }
    void unlock() VISTRELLE_RELEASE() {
        owner_.store(std::thread::id(), std::memory_order_relaxed);
        mutex_.unlock();
    }

    // Only the holder ever stores its own id, and clears it before releasing: a relaxed load is exact for
    // the question "do I hold it?".
    bool HeldByThisThread() const {
        return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

    // Debug builds abort, naming the caller, unless the calling thread holds the lock.
    void AssertHeld(const char* caller = __builtin_FUNCTION()) const VISTRELLE_ASSERT_CAPABILITY(this);

    // Condition-variable waits on the held lock (the lock is released while waiting, as usual).
    void Wait(std::condition_variable& cv) VISTRELLE_REQUIRES(this) {
        Released([&](std::unique_lock<std::mutex>& inner) { cv.wait(inner); });
    }
    template <class Rep, class Period>
    void WaitFor(std::condition_variable& cv, std::chrono::duration<Rep, Period> wait)
        VISTRELLE_REQUIRES(this) {
        Released([&](std::unique_lock<std::mutex>& inner) { cv.wait_for(inner, wait); });
    }
    template <class Clock, class Duration>
    std::cv_status WaitUntil(std::condition_variable& cv, std::chrono::time_point<Clock, Duration> deadline)
        VISTRELLE_REQUIRES(this) {
        std::cv_status status = std::cv_status::no_timeout;
        Released([&](std::unique_lock<std::mutex>& inner) { status = cv.wait_until(inner, deadline); });
        return status;
    }

  private:
    template <class WaitOnInner>
    void Released(WaitOnInner wait) {
        AssertHeld();
        owner_.store(std::thread::id(), std::memory_order_relaxed);
        std::unique_lock<std::mutex> inner(mutex_, std::adopt_lock);
        wait(inner);
        inner.release();  // still held: the caller's lock owns it again
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }

    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
};

inline void LayerMutex::AssertHeld(const char* caller) const {
#ifndef NDEBUG
    if (HeldByThisThread()) return;
    std::fprintf(stderr, "%s needs the window layer's lock\n", caller);
    std::abort();
#else
    (void)caller;
#endif
}

}  // namespace platform::ui::detail

// The standard scoped locks over the layer lock, declared as scoped capabilities: the library's own templates
// carry no annotations, so without these clang's analysis could not see that a lock_guard holds the lock.
// Only what the layer uses is offered.
template <>
class VISTRELLE_SCOPED_CAPABILITY std::lock_guard<platform::ui::detail::LayerMutex> {
  public:
    using mutex_type = platform::ui::detail::LayerMutex;
    explicit lock_guard(mutex_type& mutex) VISTRELLE_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~lock_guard() VISTRELLE_RELEASE() { mutex_.unlock(); }
    lock_guard(const lock_guard&) = delete;
    lock_guard& operator=(const lock_guard&) = delete;

  private:
    mutex_type& mutex_;
};

template <>
class VISTRELLE_SCOPED_CAPABILITY std::unique_lock<platform::ui::detail::LayerMutex> {
  public:
    using mutex_type = platform::ui::detail::LayerMutex;
    explicit unique_lock(mutex_type& mutex) VISTRELLE_ACQUIRE(mutex) : mutex_(mutex) { lock(); }
    ~unique_lock() VISTRELLE_RELEASE() {
        if (owns_) mutex_.unlock();
    }
    unique_lock(const unique_lock&) = delete;
    unique_lock& operator=(const unique_lock&) = delete;

    void lock() VISTRELLE_ACQUIRE() {
        mutex_.lock();
        owns_ = true;
    }
    void unlock() VISTRELLE_RELEASE() {
        owns_ = false;
        mutex_.unlock();
    }
    bool owns_lock() const { return owns_; }
    mutex_type* mutex() const { return &mutex_; }

  private:
    mutex_type& mutex_;
    bool owns_ = false;
};
