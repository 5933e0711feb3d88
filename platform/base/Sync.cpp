/*
 * Implements Win32-style events, threads, waits, critical sections and atomic operations on the
 * C++ and POSIX primitives. Events and threads are kernel objects behind handles; their state
 * changes under one shared mutex, and a shared condition variable then wakes the waiters.
 * WaitForMultipleObjects tests and consumes its objects under that same mutex, so a signal cannot
 * be taken twice. Critical sections and the Interlocked functions stand apart from this and use
 * neither.
 */
#include "platform/base/Sync.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Errors.h"

namespace {

// All waitable objects share one lock and one condition: a state change wakes every waiter, which re-checks
// its own objects. Waits are rare and short-lived in this program, so simplicity wins over fine-grained
// wakeups.
std::mutex& WaitMutex() {
    // Allocated once and never destroyed, so detached threads still running while the process
    // exits can go on using it. The same holds for the condition below.
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::condition_variable& WaitCondition() {
    static auto* condition = new std::condition_variable;
    return *condition;
}

// Atomic because AbandonedThreadCount reads it without the wait mutex.
std::atomic<int> g_abandonedThreads{0};

class Event final : public platform::KernelObject {
  public:
    Event(bool manualReset, bool signaled) : manualReset_(manualReset), signaled_(signaled) {}
    bool IsWaitable() const override { return true; }
    bool IsSignaled() const override { return signaled_; }
    // An auto-reset event is cleared by the wait it satisfies, so one Set releases one waiter; a
    // manual-reset event stays signaled until it is reset.
    void Consume() override {
        if (!manualReset_) signaled_ = false;
    }
    void Set(bool signaled) { signaled_ = signaled; }

  private:
    const bool manualReset_;
    bool signaled_;  // guarded by WaitMutex()
};

// Becomes signaled when its start routine has returned and stays so, since nothing clears
// finished.
class Thread final : public platform::KernelObject {
  public:
    bool IsWaitable() const override { return true; }
    bool IsSignaled() const override { return finished; }
    // All fields guarded by WaitMutex().
    bool finished = false;
    // While false, the new thread is held before its start routine; this is how CREATE_SUSPENDED
    // works.
    bool started = false;
    // Set by the new thread once threadId is valid; CreateThread waits for it.
    bool published = false;
    DWORD exitCode = STILL_ACTIVE;
    DWORD threadId = 0;
    int priority = THREAD_PRIORITY_NORMAL;
};

// A fixed point in time, so repeated wake-ups do not lengthen a wait, and the steady clock ignores
// changes of the system time.
std::chrono::steady_clock::time_point Deadline(DWORD milliseconds) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

// Valid only between InitializeCriticalSection and DeleteCriticalSection. The mutex is recursive,
// so the owning thread may enter again and must leave as often as it entered.
std::recursive_mutex* LockOf(LPCRITICAL_SECTION section) {
    return static_cast<std::recursive_mutex*>(section->lock);
}

}  // namespace

namespace platform {

// For objects whose state changes outside this code: change the state first, then call this.
// Taking the mutex for a moment waits out any waiter that has tested its objects but is not yet
// asleep; without it that waiter could miss the notification.
void NotifyWaiters() {
    { std::lock_guard lock(WaitMutex()); }
    WaitCondition().notify_all();
}

int AbandonedThreadCount() {
    return g_abandonedThreads.load();
}

}  // namespace platform

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

ULONGLONG GetTickCount64() {
    return platform::GetClock()->NowMs();
}

DWORD GetTickCount() {
    // Keeps the low 32 bits, so the count returns to 0 after 4,294,967,296 ms, about 49.7 days.
    // Unsigned differences stay right across one such wrap.
    return static_cast<DWORD>(GetTickCount64());
}

DWORD GetCurrentThreadId() {
    return static_cast<DWORD>(syscall(SYS_gettid));
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

HANDLE GetCurrentProcess() {
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
}

// A constant, not a registered handle; SetThreadPriority recognises it by value.
HANDLE GetCurrentThread() {
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    section->lock = new std::recursive_mutex;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount) {
    InitializeCriticalSection(section);
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    LockOf(section)->lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    return LockOf(section)->try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    LockOf(section)->unlock();
}

// No thread may still own or wait for the section. It can be used again only after a new
// InitializeCriticalSection.
void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    delete LockOf(section);
    section->lock = nullptr;
}

// Each call creates a new, separate event; the name is not looked up.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name) {
    SetLastError(ERROR_SUCCESS);
    return platform::RegisterHandle(std::make_shared<Event>(manualReset != FALSE, initialState != FALSE));
}

static BOOL SetEventState(HANDLE handle, bool signaled) {
    const auto event = platform::LookupHandleAs<Event>(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard lock(WaitMutex());
        event->Set(signaled);
    }
    // Only setting can satisfy a wait, so a reset wakes nobody. Notifying after the lock is
    // released spares the woken threads from blocking on it at once.
    if (signaled) WaitCondition().notify_all();
    return TRUE;
}

BOOL SetEvent(HANDLE event) {
    return SetEventState(event, true);
}

BOOL ResetEvent(HANDLE event) {
    return SetEventState(event, false);
}

BOOL PulseEvent(HANDLE handle) {
    // Releases the waiters of the moment at most; no waiter is tracked, so a pulse is a set then a reset
    // after the woken threads had their chance to consume it.
    if (!SetEventState(handle, true)) return FALSE;
    std::this_thread::yield();
    return SetEventState(handle, false);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // These references keep the objects alive through the wait, even if another thread closes a
    // handle meanwhile. One bad handle fails the call before anything is consumed.
    std::vector<std::shared_ptr<platform::KernelObject>> objects;
    objects.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        auto object = platform::LookupHandle(handles[i]);
        if (!object || !object->IsWaitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    std::unique_lock lock(WaitMutex());
    // Stays WAIT_TIMEOUT unless the predicate below succeeds.
    DWORD satisfied = WAIT_TIMEOUT;
    // Runs with the mutex held, before the first sleep and after each wake-up, so testing and
    // consuming are one step to other threads.
    const auto ready = [&] {
        if (waitAll) {
            // Nothing is consumed until every object is signaled: with A set and B not, A stays
            // set for other waiters.
            for (const auto& object : objects) {
                if (!object->IsSignaled()) return false;
            }
            for (const auto& object : objects)
                object->Consume();
            satisfied = WAIT_OBJECT_0;
            return true;
        }
        // The lowest signaled index wins and only that object is consumed. If objects 1 and 2 are
        // both signaled, the result is WAIT_OBJECT_0 + 1 and object 2 keeps its signal.
        for (DWORD i = 0; i < count; ++i) {
            if (objects[i]->IsSignaled()) {
                objects[i]->Consume();
                satisfied = WAIT_OBJECT_0 + i;
                return true;
            }
        }
        return false;
    };
    if (milliseconds == INFINITE) {
        WaitCondition().wait(lock, ready);
    } else {
        // The predicate is tested before the time, so a timeout of 0 polls the objects without
        // sleeping.
        WaitCondition().wait_until(lock, Deadline(milliseconds), ready);
    }
    return satisfied;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &handle, TRUE, milliseconds);
}

// The new thread records its id, passes the started gate and runs the routine; the creator returns
// once the id is known. The thread is detached, so its end is observed through the handle, not by
// joining.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<Thread>();
    thread->started = (flags & CREATE_SUSPENDED) == 0;
    try {
        // The thread keeps its own reference: closing the handle never ends or frees a running thread.
        std::thread([thread, start, parameter] {
            {
                std::unique_lock lock(WaitMutex());
                thread->threadId = GetCurrentThreadId();
                thread->published = true;
                WaitCondition().notify_all();
                // The wait releases the mutex, so a suspended thread blocks nobody until
                // ResumeThread sets started.
                WaitCondition().wait(lock, [&] { return thread->started; });
            }
            // Called without the mutex, since the routine may itself wait or set events.
            const DWORD exitCode = start(parameter);
            {
                // The exit code and finished change under one lock, so whoever sees the thread
                // finished also reads its final code.
                std::lock_guard lock(WaitMutex());
                thread->exitCode = exitCode;
                thread->finished = true;
            }
            WaitCondition().notify_all();
        }).detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    {
        std::unique_lock lock(WaitMutex());
        // A suspended thread publishes its id too, so this wait also ends with CREATE_SUSPENDED.
        WaitCondition().wait(lock, [&] { return thread->published; });
        if (threadId) *threadId = thread->threadId;
    }
    return platform::RegisterHandle(std::move(thread));
}

DWORD ResumeThread(HANDLE handle) {
    const auto thread = platform::LookupHandleAs<Thread>(handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    DWORD previous = 0;
    {
        std::lock_guard lock(WaitMutex());
        // Returns the earlier suspend count, which is 1 or 0 here because started is a flag: the
        // first resume of a suspended thread gives 1, a second gives 0.
        previous = thread->started ? 0 : 1;
        thread->started = true;
    }
    WaitCondition().notify_all();
    return previous;
}

// Gives STILL_ACTIVE until the start routine has returned.
BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
    const auto thread = platform::LookupHandleAs<Thread>(handle);
    if (!thread || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(WaitMutex());
    *exitCode = thread->exitCode;
    return TRUE;
}

// Does not stop the thread, which runs on; a thread not yet finished is counted as abandoned.
BOOL TerminateThread(HANDLE handle, DWORD exitCode) {
    const auto thread = platform::LookupHandleAs<Thread>(handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(WaitMutex());
    if (!thread->finished) g_abandonedThreads.fetch_add(1);
    return TRUE;
}

BOOL SetThreadPriority(HANDLE handle, int priority) {
    // Tested before the lookup because the constant is not a registered handle; no value is stored
    // for it.
    if (handle == GetCurrentThread()) return TRUE;
    const auto thread = platform::LookupHandleAs<Thread>(handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(WaitMutex());
    thread->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE handle) {
    const auto thread = platform::LookupHandleAs<Thread>(handle);
    if (!thread) return THREAD_PRIORITY_NORMAL;
    std::lock_guard lock(WaitMutex());
    return thread->priority;
}

LONG InterlockedExchange(volatile LONG* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

// Returns the new value, unlike InterlockedExchangeAdd, which returns the old one: adding 5 to 10
// there gives 10 and leaves 15.
LONG InterlockedIncrement(volatile LONG* target) {
    return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedDecrement(volatile LONG* target) {
    return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand) {
    // On a mismatch the builtin writes the current value into comparand; on a match comparand
    // already equals it. Either way the old value is returned: with comparand 5 and exchange 9, a
    // target of 5 becomes 9 and gives 5, while a target of 7 stays and gives 7.
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

LONG InterlockedExchangeAdd(volatile LONG* target, LONG value) {
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}

void* InterlockedExchangePointer(void* volatile* target, void* value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

void* InterlockedCompareExchangePointer(void* volatile* target, void* exchange, void* comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
