// Shared pieces of the skinned-window and control tests: a fake clock and a headless screen, containers built
// in memory with solid-coloured images (so a pixel names the image drawn), and a skinned host window that
// records what its controls send it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/ui/Headless.h"
#include "shell/skin/SkinWnd.h"
#include "skin_file_writer.h"
#include "tests/support/HeadlessScreen.h"

namespace skintest {

// The colour of button image slot i (0x00RRGGBB): distinct blues and reds, black for slot 0.
inline uint32_t SlotColour(int slot) {
    static const uint32_t colours[8] = {0x000000, 0x0000C8, 0x00C800, 0xC80000,
                                        0x202020, 0x4040F0, 0x40F040, 0xF04040};
    return colours[slot];
}

inline Bytes SolidImage(int width, int height, uint32_t colour, int bits = 24) {
    return ImageBlockOf(width, height, bits, [colour](int, int) { return colour; });
}

// A button record whose present images (bit i of `present`) are solid SlotColour(i).
inline Bytes SolidButtonRecord(RecordSpec spec, unsigned present = 0xFF) {
    spec.kind = 0;
    Bytes data;
    for (int i = 0; i < 8; ++i)
        Append(data, (present >> i) & 1 ? SolidImage(spec.width, spec.height, SlotColour(i)) : AbsentImage());
    return Record(spec, data);
}

// Tests on the headless screen with the fake clock.
class SkinUiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clock = std::make_shared<platform::FakeClock>();
        platform::SetClock(clock);
        screen.emplace();
    }
    void TearDown() override {
        ReleaseCapture();
        platform::ui::headless::MoveMouse(-100, -100);
        Pump();
        screen.reset();
        platform::SetClock(nullptr);
    }
    // Dispatches everything queued now, then the pending paints.
    static void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        platform::ui::headless::PaintPending();
    }
    void Advance(int ms) {
        clock->Advance(uint64_t(ms));
        Pump();
    }

    std::shared_ptr<platform::FakeClock> clock;
    std::optional<test_support::ScopedFixedPitchScreen> screen;
};

// A skinned window that records the messages its children send it.
class RecordingSkinWnd : public CSkinWnd {
  public:
    using CSkinWnd::CSkinWnd;
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Message> received;

    std::vector<Message> Of(UINT message) const {
        std::vector<Message> out;
        for (const auto& m : received)
            if (m.message == message) out.push_back(m);
        return out;
    }

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND || message == WM_HSCROLL || message == WM_VSCROLL ||
            (message >= WM_USER && message < WM_USER + 0x7000))
            received.push_back({message, wParam, lParam});
        return CSkinWnd::WindowProc(message, wParam, lParam);
    }
};

// A skinned host window at the screen's corner, made over a container built in the test.
class SkinHostTest : public SkinUiTest {
  protected:
    void MakeHost(const Bytes& file, const SkinElementClass* table) {
        container.LoadFromBytes(file.data(), file.size());
        host.InitFromGroup(&container, table);
        ASSERT_TRUE(host.CreateAt(0, 0, nullptr, WS_POPUP | WS_VISIBLE, 0, 0));
        Pump();
    }
    void TearDown() override {
        host.DestroyWindow();
        SkinUiTest::TearDown();
    }

    SkinContainer container{"test"};
    RecordingSkinWnd host;
};

// A plain framework window at the screen's corner hosting controls; it keeps the messages of one kind.
class PlainHost : public CWnd {
  public:
    explicit PlainHost(UINT kept = 0) : m_kept(kept) {}
    std::vector<MSG> received;
    BOOL Make() {
        return CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr);
    }

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (m_kept && message == m_kept) received.push_back({m_hWnd, message, wParam, lParam, 0, {}});
        return CWnd::WindowProc(message, wParam, lParam);
    }

  private:
    UINT m_kept;
};

// Tests of controls on a plain host window.
class PlainHostTest : public SkinUiTest {
  protected:
    explicit PlainHostTest(UINT kept = 0) : host(kept) {}
    void SetUp() override {
        SkinUiTest::SetUp();
        ASSERT_TRUE(host.Make());
    }
    void TearDown() override {
        host.DestroyWindow();
        SkinUiTest::TearDown();
    }
    static uint32_t PixelAt(HWND h, int x, int y) {
        return platform::ui::headless::CaptureWindow(h).At(x, y);
    }

    PlainHost host;
};

}  // namespace skintest
