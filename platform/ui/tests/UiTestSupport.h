// Shared fixture of the window-layer tests: a fake clock, the fixed-pitch text engine, an 800 x 600 headless
// screen and a window class whose procedure records what it receives.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/ui/Headless.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/WinGdi.h"
#include "platform/ui/WinUser.h"
#include "tests/support/HeadlessScreen.h"

namespace uitest {

// One message as RecorderProc received it. The handle is only a key to compare with, since the
// window may be destroyed by the time a test reads the log.
struct Record {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Messages seen by windows of the "Recorder" class, and per-window overrides of their handling.
struct Recorder {
    // Not recursive: MessagesOf, Matching, Clear and UiTest::Handle lock it themselves, so code
    // that holds it must not call them.
    std::mutex mutex;
    std::vector<Record> log;
    // A handler that returns a value decides the message's result; nullopt passes the message on
    // to DefWindowProcA. An entry here takes the place of anyHandler for its window, even when it
    // returns nullopt.
    std::map<HWND, std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>> handlers;
    std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> anyHandler;

    static Recorder& Get() {
        static Recorder r;
        return r;
    }
    // Returns the window's messages in the order they were logged. An empty list of wanted
    // messages means no filter.
    std::vector<UINT> MessagesOf(HWND hwnd, std::initializer_list<UINT> only = {}) {
        std::lock_guard lock(mutex);
        std::vector<UINT> out;
        for (const auto& r : log)
            if (r.hwnd == hwnd &&
                (only.size() == 0 || std::find(only.begin(), only.end(), r.message) != only.end()))
                out.push_back(r.message);
        return out;
    }
    std::vector<Record> Matching(UINT message) {
        std::lock_guard lock(mutex);
        std::vector<Record> out;
        for (const auto& r : log)
            if (r.message == message) out.push_back(r);
        return out;
    }
    void Clear() {
        std::lock_guard lock(mutex);
        log.clear();
    }
};

// The message is logged before its handler runs, so messages that the handler causes come after it
// in the log. The handler is copied and called with the mutex released: a call such as SetCapture
// sends messages back into this procedure, which would otherwise lock the mutex twice.
inline LRESULT RecorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& r = Recorder::Get();
    std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> handler;
    {
        std::lock_guard lock(r.mutex);
        r.log.push_back(Record{hwnd, message, wParam, lParam});
        auto it = r.handlers.find(hwnd);
        if (it != r.handlers.end())
            handler = it->second;
        else
            handler = r.anyHandler;
    }
    if (handler)
        if (auto result = handler(hwnd, message, wParam, lParam)) return *result;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clock = std::make_shared<platform::FakeClock>();
        platform::SetClock(clock);
        screen.emplace();
        test_support::RegisterWhiteWindowClass("Recorder", RecorderProc);
        Recorder::Get().Clear();
        {
            // Taken only after Clear has returned, because Clear locks the same mutex.
            std::lock_guard lock(Recorder::Get().mutex);
            Recorder::Get().handlers.clear();
            Recorder::Get().anyHandler = nullptr;
        }
    }

    void TearDown() override {
        ReleaseCapture();
        // Reverse order destroys later windows first, usually children before parents. IsWindow
        // skips handles that went with their parent or that the test destroyed itself.
        for (auto it = created.rbegin(); it != created.rend(); ++it)
            if (IsWindow(*it)) DestroyWindow(*it);
        Drain();
        {
            std::lock_guard lock(Recorder::Get().mutex);
            Recorder::Get().handlers.clear();
            Recorder::Get().anyHandler = nullptr;
        }
        screen.reset();
        platform::SetClock(nullptr);
        // Leaves the pointer off the screen, so the next test does not begin with it over a
        // window; the Drain after it drops whatever the move queued.
        platform::ui::headless::MoveMouse(-100, -100);
        Drain();
    }

    // Throws queued messages away without dispatching them, so posted ones never reach the log.
    // Tests call it after their setup and before Clear.
    static void Drain() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (msg.message == WM_PAINT) ValidateRect(msg.hwnd, nullptr);  // paint stays until validated
    }

    // The id travels in the menu argument, which for a child window holds its control id. The
    // handle is remembered for TearDown.
    HWND Make(DWORD style, int x, int y, int w, int h, HWND parent = nullptr, int id = 0, DWORD exStyle = 0) {
        HWND hwnd = CreateWindowExA(exStyle, "Recorder", "", style, x, y, w, h, parent,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        created.push_back(hwnd);
        return hwnd;
    }

    // Needs an existing window, so it cannot catch creation messages; anyHandler serves for those.
    void Handle(HWND hwnd, std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> f) {
        std::lock_guard lock(Recorder::Get().mutex);
        Recorder::Get().handlers[hwnd] = std::move(f);
    }

    // Dispatches everything queued now (not waiting for more).
    static int Pump() {
        MSG msg;
        int n = 0;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Posts the WM_CHAR of a key press, which this same loop then fetches, dispatches and
            // counts.
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            ++n;
        }
        return n;
    }

    std::shared_ptr<platform::FakeClock> clock;
    // Optional so that SetUp can create the screen after the fake clock is installed, and TearDown
    // can end it before the clock is taken away.
    std::optional<test_support::ScopedFixedPitchScreen> screen;
    std::vector<HWND> created;
};

// The tests where several threads meet in the layer (labelled "threads": they also run under
// ThreadSanitizer).
class UiThreads : public UiTest {};

// A drop target's call as the drag tests log it: "name what x,y" and " L" with the left button held.
inline std::string DropCallNote(const std::string& name, const char* what, DWORD keys, LONG x, LONG y) {
    // For example, name "a", what "over", the left button held and the point 5,7 give "a over 5,7
    // L".
    return name + " " + what + " " + std::to_string(x) + "," + std::to_string(y) +
           ((keys & MK_LBUTTON) ? " L" : "");
}

}  // namespace uitest
