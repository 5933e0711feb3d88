// What the left lists' on-screen tests share: pumping the window layer until something happened, and showing
// a window until the X server has mapped it and shows what it drew.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/ui/Afx.h"
#include "platform/ui/Backend.h"
#include "tests/support/Commands.h"
#include "tests/support/Pump.h"

namespace browsetest {

inline bool PumpUntil(const std::function<bool()>& done, int seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        test_support::PumpFor(30);
    }
    return true;
}

// Shows the window titled `title`; fails the test when the X server never maps it.
inline void ShowMapped(CWnd& window, const std::string& title) {
    window.ShowWindow(SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] {
        return !test_support::CommandOutput("xdotool search --onlyvisible --name '^" + title +
                                            "$' 2>/dev/null")
                    .empty();
    })) << "the window was never mapped";
    test_support::PumpFor(200);
    platform::ui::FlushDisplay();
}

}  // namespace browsetest
