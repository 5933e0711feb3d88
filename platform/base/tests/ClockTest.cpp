// The product clock: tick counts read whichever clock is installed, and moving or replacing it tells the
// listeners (the window layer wakes its queues so due timers are seen).
#include <gtest/gtest.h>

#include <atomic>

#include "platform/base/Clock.h"
#include "platform/base/Sync.h"
#include "tests/support/FakeClock.h"

namespace {

std::atomic<int> g_told{0};

TEST(ClockTest, TickCountsReadTheInstalledClockAndListenersHearEveryMove) {
    platform::AddClockListener([] { ++g_told; });
    const int toldBefore = g_told.load();
    {
        test_support::ScopedFakeClock clock(5000);
        EXPECT_EQ(g_told.load(), toldBefore + 1) << "installing the clock";
        EXPECT_EQ(GetTickCount64(), 5000u);
        EXPECT_EQ(GetTickCount(), 5000u);
        EXPECT_TRUE(platform::GetClock()->IsManual());

        clock.Advance(250);
        EXPECT_EQ(GetTickCount64(), 5250u);
        EXPECT_EQ(g_told.load(), toldBefore + 2) << "moving the clock";
    }
    EXPECT_EQ(g_told.load(), toldBefore + 3) << "restoring the monotonic clock";
    EXPECT_FALSE(platform::GetClock()->IsManual());
    const ULONGLONG start = GetTickCount64();
    Sleep(2);
    EXPECT_GE(GetTickCount64(), start + 2) << "the monotonic clock moves by itself again";
}

TEST(ClockTest, TheTickCountWrapsAt32Bits) {
    test_support::ScopedFakeClock clock(0xFFFFFFF0ull);
    const DWORD before = GetTickCount();
    clock.Advance(0x20);
    EXPECT_EQ(GetTickCount64(), 0x100000010ull);
    EXPECT_EQ(GetTickCount(), 0x10u);
    EXPECT_EQ(GetTickCount() - before, 0x20u) << "differences of the 32-bit count survive the wrap";
}

}  // namespace
