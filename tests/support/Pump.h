// Handling a thread's window messages (and with them a display backend's main loop) for a while.
#pragma once

#include <chrono>
#include <future>
#include <string>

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

// Pumps in 50 ms steps until the predicate holds or about `seconds` pass; the predicate's last answer.
template <class Done>
bool PumpUntil(const Done& done, int seconds) {
    for (int i = 0; i < seconds * 20 && !done(); ++i)
        PumpFor(50);
    return done();
}

// Runs a command (xdotool) while this thread keeps handling the input it produces; whether it succeeded.
inline bool RunWhilePumping(const std::string& command) {
    auto run = std::async(std::launch::async, [command] { return RunQuiet(command); });
    while (run.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        PumpFor(10);
    return run.get();
}

}  // namespace test_support
