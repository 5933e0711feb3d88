// The window layer's ...Locked functions refuse to run without the layer lock (Debug builds check it).
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "platform/ui/detail/Internal.h"

using namespace platform::ui::detail;

#ifndef NDEBUG

namespace {

struct LockedCall {
    const char* name;
    std::function<void()> call;
};

const std::vector<LockedCall>& Calls() {
    static const std::vector<LockedCall> calls = {
        {"FindLocked", [] { FindLocked(nullptr); }},
        {"CurrentQueueLocked", [] { CurrentQueueLocked(); }},
        {"WakeAllLocked", [] { WakeAllLocked(); }},
        {"RefreshMouseLeaveLocked", [] { RefreshMouseLeaveLocked(); }},
        {"VisibleRegionLocked", [] { VisibleRegionLocked(nullptr); }},
    };
    return calls;
}

}  // namespace

TEST(LayerLockDeathTest, LockedFunctionsDieWithoutTheLock) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& c : Calls()) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.call(), std::string(c.name) + ".*needs the window layer's lock");
    }
    // Held by this thread, the same call runs.
    std::lock_guard lock(S().mutex);
    EXPECT_EQ(FindLocked(nullptr), nullptr);
}

// Calls FindLocked while another thread holds the lock.
static void CallWhileAnotherThreadHoldsTheLock() {
    std::promise<void> held, release;
    std::thread holder([&] {
        std::lock_guard lock(S().mutex);
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    FindLocked(nullptr);
    release.set_value();
    holder.join();
}

TEST(LayerLockDeathTest, TheLockHeldByAnotherThreadDoesNotCount) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(CallWhileAnotherThreadHoldsTheLock(), "FindLocked.*needs the window layer's lock");
}

#endif
