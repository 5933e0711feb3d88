// Handling a thread's window messages (and with them a display backend's main loop) for a while.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "platform/ui/Backend.h"
#include "platform/ui/WinUser.h"
#include "tests/support/Commands.h"

namespace test_support {

// Pumps messages for about `ms` milliseconds of real time.
inline void PumpFor(int ms) {
    const UINT_PTR timer = SetTimer(nullptr, 0, static_cast<UINT>(ms), nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == timer) break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    KillTimer(nullptr, timer);
}

// Translates and dispatches everything queued now (paints come out as they are validated).
inline void DispatchQueued() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A round trip to the display: what this thread's windows changed and drew so far is on the screen, and what
// the display sent back by then has been handled. A test that checks that something does NOT come back waits
// for this, not for a quiet while: whatever would have come has come by now. Whether every frame was shown.
inline bool RoundTripToDisplay() {
    DispatchQueued();
    const bool shown = platform::ui::SyncWithDisplay();
    DispatchQueued();
    return shown;
}

// Handles what is queued for this thread now, then returns once the display shows everything drawn
// (platform::ui::FlushDisplay: the paints handed to GTK and drawn, a round trip to the X server); whether
// every frame reached it. Without a display backend it only handles the queue.
inline bool DispatchAndPresent() {
    DispatchQueued();
    return platform::ui::FlushDisplay();
}

// For a top-level window the X server has mapped: handles what is queued, draws the window and its children
// anew and returns once the display shows that frame (one GTK drew before the map may have been lost);
// whether it did.
inline bool PresentMapped(HWND topLevel) {
    DispatchQueued();
    RedrawWindow(topLevel, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return platform::ui::FlushDisplay();
}

// Handles this thread's messages until a thread timer of twice `period` milliseconds has fired. The window
// layer takes due timers earliest first, so every timer of `period` still set has ticked before it: a test
// shows that such a timer is gone (nothing moved any more) without waiting a quiet time.
inline void PumpPastTimers(UINT period) {
    PumpFor(static_cast<int>(2 * period));
}

// Dispatches the thread's messages until `done` holds or the time is up; whether it held.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        PumpFor(5);
    }
    return true;
}

// Dispatches the thread's messages until `count` of those `wanted` picks have been handled; whether they were
// before a deadline that only ends a test that hangs.
inline bool PumpUntilHandled(const std::function<bool(const MSG&)>& wanted, int count = 1, int seconds = 60) {
    const UINT_PTR deadline = SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000, nullptr);
    MSG msg;
    while (count > 0 && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == deadline) break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        if (wanted(msg)) --count;
    }
    KillTimer(nullptr, deadline);
    return count == 0;
}

// The same with the limit in whole seconds.
inline bool PumpUntil(const std::function<bool()>& done, int seconds) {
    return PumpUntil(done, std::chrono::seconds(seconds));
}

// Pumps until the X server has mapped the top-level window, then draws it anew and returns once the display
// shows that frame (PresentMapped); whether both came before a deadline that only ends a test that hangs.
inline bool PumpUntilPresented(HWND topLevel) {
    return PumpUntil([topLevel] { return platform::ui::IsMappedOnDisplay(topLevel); }, 60) &&
           PresentMapped(topLevel);
}

// Runs a command (xdotool) while this thread keeps handling the input it produces, the last of it once the
// command has ended (a round trip to the display: xdotool completes its requests before it exits); whether it
// succeeded.
inline bool RunWhilePumping(const std::string& command) {
    auto run = std::async(std::launch::async, [command] { return RunQuiet(command); });
    while (run.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        PumpFor(10);
    RoundTripToDisplay();
    return run.get();
}

// Screenshots of the whole display into `shot`, this thread's messages pumped between them, until one shows
// what `done` looks for; whether one did before a deadline that only ends a test that hangs (60 s).
inline bool ShootWhilePumpingUntil(const std::string& shot,
                                   const std::function<bool(const std::string&)>& done) {
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);;) {
        PumpFor(50);
        CommandOutput("import -window root " + Quote(shot));
        if (done(shot)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
    }
}

}  // namespace test_support
