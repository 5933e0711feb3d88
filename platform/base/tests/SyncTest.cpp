/*
 * Checks that the platform layer's Win32-style calls give the results Windows code expects, for
 * events, critical sections, interlocked operations, threads and tick counts. Tests create the
 * objects they use, so none relies on another's state. Many waits are INFINITE, so a lost wake-up
 * shows as a hang rather than a failed expectation. Data shared with a thread is read only after a
 * wait or join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/base/Win32.h"

namespace {

TEST(EventTest, ManualResetStaysSignaledUntilReset) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(event, 5), static_cast<DWORD>(WAIT_TIMEOUT));
    ASSERT_TRUE(SetEvent(event));
    // Two waits in a row succeed because a wait does not consume a manual-reset event; with an
    // auto-reset one the second, INFINITE wait would block.
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    ASSERT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(CloseHandle(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(event));
}

TEST(EventTest, AutoResetReleasesOneWaitAtATime) {
    HANDLE event = CreateEventA(nullptr, FALSE, TRUE, "ignored name");
    // The event was created signaled, so this wait takes the signal without any SetEvent and the
    // next one finds nothing.
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) ++woken;
        });
    }
    for (int i = 0; i < 3; ++i)
        SetEvent(event);  // a set on an already signaled event may merge; keep setting
    // An auto-reset event holds at most one pending signal, so the three sets above may wake a
    // single waiter; without this loop the joins below could block forever.
    while (woken < 3) {
        SetEvent(event);
        Sleep(1);
    }
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken.load(), 3);
    CloseHandle(event);
}

TEST(EventTest, WaitForMultipleObjectsAnyAndAll) {
    HANDLE a = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE b = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const HANDLE both[] = {a, b};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(b);
    // Only b is signaled, so the wait for both times out and must leave b's signal in place; the
    // next line then finds it at index 1 and consumes it, which is why b is set again below.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    SetEvent(a);
    SetEvent(b);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(b, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // consumed by the wait-all
    EXPECT_EQ(WaitForSingleObject(a, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForMultipleObjects(0, both, FALSE, 0), WAIT_FAILED);
    CloseHandle(a);
    CloseHandle(b);
}

TEST(EventTest, WaiterWakesWhenAnotherThreadSets) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Either order passes: if the set comes before the wait, the event stays signaled until the
    // wait takes it.
    std::thread setter([&] {
        Sleep(5);
        SetEvent(event);
    });
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    setter.join();
    CloseHandle(event);
}

TEST(CriticalSectionTest, RecursiveAndExclusive) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section));  // the owner may enter again
    // The attempt needs a second thread, because the owner's own would succeed. It returns at
    // once, so the join does not block while the section is held.
    std::thread other([&] { EXPECT_FALSE(TryEnterCriticalSection(&section)); });
    other.join();
    // One leave for each successful enter; with a single one the workers below would block
    // forever.
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);

    // A plain long guarded by the section alone, so a lost increment shows as less than 4 * 1000 =
    // 4000.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                EnterCriticalSection(&section);
                ++counter;
                LeaveCriticalSection(&section);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 4000);
    DeleteCriticalSection(&section);
}

// Increment and decrement return the new value; exchange, compare-exchange and exchange-add return
// the old one. The value goes 5, 6, 5, 2, stays 2 on the failed compare, then becomes 9 and 12.
TEST(InterlockedTest, ReturnsWindowsResults) {
    volatile LONG value = 5;
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 2), 5);
    EXPECT_EQ(InterlockedCompareExchange(&value, 9, 3), 2);  // no match: unchanged
    EXPECT_EQ(value, 2);
    EXPECT_EQ(InterlockedCompareExchange(&value, 9, 2), 2);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
    EXPECT_EQ(value, 12);
}

// Returns 42 as the exit code. The parameter points at a variable on the test's stack, so the test
// must wait for the thread before it returns.
DWORD ThreadBody(LPVOID parameter) {
    auto* seen = static_cast<std::atomic<DWORD>*>(parameter);
    seen->store(GetCurrentThreadId());
    return 42;
}

TEST(ThreadTest, HandleSignalsWhenTheThreadEnds) {
    std::atomic<DWORD> seen{0};
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, ThreadBody, &seen, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(seen.load(), id);
    EXPECT_NE(id, GetCurrentThreadId());
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(ThreadTest, SuspendedThreadRunsAfterResumeAndTerminateOnlyAbandons) {
    std::atomic<DWORD> seen{0};
    HANDLE thread = CreateThread(nullptr, 0, ThreadBody, &seen, CREATE_SUSPENDED, nullptr);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(thread, 5), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(seen.load(), 0u);
    const int abandonedBefore = platform::AbandonedThreadCount();
    EXPECT_TRUE(TerminateThread(thread, 0));
    EXPECT_EQ(platform::AbandonedThreadCount(), abandonedBefore + 1);
    // ResumeThread returns the previous suspend count, 1. The body still runs after
    // TerminateThread, which the non-zero id below proves.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_NE(seen.load(), 0u);
    CloseHandle(thread);
}

TEST(TickTest, TickCountsMoveForward) {
    const ULONGLONG start = GetTickCount64();
    Sleep(2);
    EXPECT_GE(GetTickCount64(), start + 2);
    // The 32-bit count is the low half of the 64-bit one: read between two 64-bit reads, it lies between.
    const DWORD before = static_cast<DWORD>(GetTickCount64());
    const DWORD low = GetTickCount();
    const DWORD after = static_cast<DWORD>(GetTickCount64());
    // Unsigned subtraction keeps this right when the 32-bit count wraps: before 0xFFFFFFFF, low 0
    // and after 1 give 1 <= 2.
    EXPECT_LE(low - before, after - before);
}

}  // namespace
