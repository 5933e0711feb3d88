// What the left lists' on-screen tests share: pumping the window layer until something happened, and showing
// a window until the X server has mapped it and shows what it drew.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/Afx.h"
#include "tests/support/Pump.h"

namespace browsetest {

// test_support::PumpUntil with a deadline (60 s by default) that only ends a test that hangs.
inline bool PumpUntil(const std::function<bool()>& done, int seconds = 60) {
    return test_support::PumpUntil(done, seconds);
}

// Shows the top-level window; fails the test when the X server never maps it or the display never shows
// what it drew.
inline void ShowMapped(CWnd& window) {
    window.ShowWindow(SW_SHOW);
    ASSERT_TRUE(test_support::PumpUntilPresented(window.m_hWnd)) << "the window was never mapped and drawn";
}

}  // namespace browsetest
