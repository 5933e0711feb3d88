// The drag source of in-window drags (the start square, the loader paused while a drag runs) and the
// drop target's auto-scroll timing on a fake clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/ui/Headless.h"
#include "shell/popups/DragState.h"
#include "shell/popups/MediaDrag.h"
#include "tests/support/HeadlessScreen.h"

namespace {

namespace headless = platform::ui::headless;

class MediaDrag : public ::testing::Test, protected IDragLoaderPause {
  protected:
    bool PauseLoaderForDrag(bool pause) override {
        calls.push_back(pause ? "pause" : "resume");
        return haveLoader;
    }
    void SetUp() override {
        test_support::RegisterWhiteWindowClass("MediaDragTest");
        window = CreateWindowExA(0, "MediaDragTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr,
                                 nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        DestroyWindow(window);
        shell::SetMediaDragActive(false);
    }
    // Queues a press at (100, 100), the moves, and a release at the last point; runs the start.
    bool Start(const std::vector<POINT>& moves, CMediaDropSource& source) {
        headless::MoveMouse(100, 100);
        headless::PressButton(WM_LBUTTONDOWN, 100, 100);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        POINT last{100, 100};
        for (const POINT& p : moves) {
            headless::MoveMouse(p.x, p.y);
            last = p;
        }
        headless::ReleaseButton(WM_LBUTTONUP, last.x, last.y);
        const bool started = source.OnBeginDrag(window, POINT{100, 100});
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        return started;
    }

    test_support::ScopedFixedPitchScreen screen{800, 600};
    HWND window = nullptr;
    std::vector<std::string> calls;
    bool haveLoader = true;
};

TEST_F(MediaDrag, OnlyLeavingTheTenByTenSquareStartsADrag) {
    const struct {
        std::vector<POINT> moves;
        bool starts;
    } cases[] = {
        {{}, false},                                 // held still, then released
        {{{104, 104}, {96, 96}, {104, 96}}, false},  // inside the square
        {{{104, 100}, {105, 100}}, true},            // 5 pixels right: out
        {{{100, 95}}, false},                        // 5 up is still in
        {{{100, 94}}, true},
        {{{120, 130}}, true},
    };
    for (const auto& c : cases) {
        CMediaDropSource source(*this);
        EXPECT_EQ(Start(c.moves, source), c.starts) << c.moves.size();
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_F(MediaDrag, ATagOrMediaDragPausesTheLoaderWhileItRuns) {
    {
        CMediaDropSource plain(*this);  // no drag flag set: not a drag of the window's items
        EXPECT_TRUE(Start({{130, 100}}, plain));
        EXPECT_FALSE(plain.LoaderPaused());
    }
    EXPECT_TRUE(calls.empty());
    shell::SetMediaDragActive(true);
    {
        CMediaDropSource held(*this);  // never left the start square
        EXPECT_FALSE(Start({}, held));
        EXPECT_FALSE(held.LoaderPaused());
    }
    EXPECT_TRUE(calls.empty());
    {
        CMediaDropSource cloud(*this);
        EXPECT_TRUE(Start({{130, 100}}, cloud));
        EXPECT_TRUE(cloud.LoaderPaused());
        EXPECT_EQ(calls, (std::vector<std::string>{"pause"}));
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"pause", "resume"}));
    calls.clear();
    haveLoader = false;  // nothing paused (no loader, or the local library): nothing to resume
    {
        CMediaDropSource none(*this);
        EXPECT_TRUE(Start({{130, 100}}, none));
        EXPECT_FALSE(none.LoaderPaused());
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"pause"}));
}

class ScrollView : public IMediaDropView {
  public:
    DWORD OnDragEnter(DWORD, POINT) override { return DROPEFFECT_MOVE; }
    DWORD OnDragOver(DWORD, POINT) override { return DROPEFFECT_MOVE; }
    void OnDragLeave() override {}
    DWORD OnDrop(DWORD, POINT, DWORD effect) override { return effect; }
    void GetDragScrollRect(RECT* rect) const override { *rect = RECT{0, 40, 200, 300}; }
    bool OnScroll(UINT code, bool doScroll) override {
        if (doScroll) scrolled.push_back(code);
        return true;
    }
    std::vector<UINT> scrolled;
};

TEST_F(MediaDrag, RestingInTheBandScrollsAfterTheDelayThenEveryInterval) {
    auto clock = std::make_shared<platform::FakeClock>();
    platform::SetClock(clock);
    ScrollView view;
    CMediaDropTarget target(view, 400);
    const POINT bottom{100, 295};  // in the band along the bottom edge
    target.OnDragScroll(bottom);
    EXPECT_EQ(target.ScrollCode(), UINT(0xFF | (SB_LINEDOWN << 8)));
    clock->Advance(50);
    target.OnDragScroll(bottom);
    EXPECT_TRUE(view.scrolled.empty());  // the delay has to pass, not only be reached
    clock->Advance(1);
    target.OnDragScroll(bottom);
    EXPECT_EQ(view.scrolled.size(), 1u);
    clock->Advance(400);
    target.OnDragScroll(bottom);
    EXPECT_EQ(view.scrolled.size(), 1u);
    clock->Advance(1);
    target.OnDragScroll(bottom);
    EXPECT_EQ(view.scrolled.size(), 2u);
    // The inner area stops it; a corner scrolls both ways at once.
    target.OnDragScroll(POINT{100, 150});
    EXPECT_EQ(target.ScrollCode(), CMediaDropTarget::kNoScroll);
    target.OnDragScroll(POINT{2, 42});
    EXPECT_EQ(target.ScrollCode(), UINT(SB_LINEUP | (SB_LINEUP << 8)));
    clock->Advance(51);
    target.OnDragScroll(POINT{2, 42});
    ASSERT_EQ(view.scrolled.size(), 3u);
    EXPECT_EQ(view.scrolled.back(), UINT(SB_LINEUP | (SB_LINEUP << 8)));
    platform::SetClock(nullptr);
}

TEST_F(MediaDrag, EachTargetScrollsAtItsOwnInterval) {
    auto clock = std::make_shared<platform::FakeClock>();
    platform::SetClock(clock);
    ScrollView slowView, plainView;
    CMediaDropTarget slow(slowView, 400);  // a list that flips pages slowly
    CMediaDropTarget plain(plainView);
    EXPECT_EQ(plain.ScrollInterval(), CMediaDropTarget::kDefaultScrollInterval);
    const POINT bottom{100, 295};
    for (int step = 0; step < 3; ++step) {
        slow.OnDragScroll(bottom);
        plain.OnDragScroll(bottom);
        clock->Advance(51);
    }
    EXPECT_EQ(plainView.scrolled.size(), 2u);  // after the delay, then after its own 50 ms
    EXPECT_EQ(slowView.scrolled.size(), 1u);   // after the delay only
    platform::SetClock(nullptr);
}

}  // namespace
