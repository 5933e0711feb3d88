// The skinned slider made by a layout: thumb and value arithmetic, ranges and positions, the filled part of
// the track (inverted, progress bar), jump clicks, paging on the fake clock, dragging with the mouse, and
// stretching with its window.
#include <gtest/gtest.h>

#include "shell/skin/SkinSlider.h"
#include "skin_window_test_util.h"

namespace {

using namespace skintest;
namespace headless = platform::ui::headless;

// Four different colours, so one captured pixel tells which image was painted there: the plain
// track, the filled track, the thumb or the disabled track.
constexpr uint32_t kPlain = 0x404040;
constexpr uint32_t kFilled = 0x00C0FF;
constexpr uint32_t kThumb = 0xFF0000;
constexpr uint32_t kDisabledTrack = 0x808080;

// A slider record: a track of the element's size (plain, filled, disabled) and, unless it is a progress bar,
// a 10-pixel thumb.
Bytes SliderOf(RecordSpec spec, int orientation, bool thumb) {
    // Set here whatever the caller passed, so the record is always of the kind whose data is built
    // below.
    spec.kind = 2;
    Bytes data;
    // The orientation goes ahead of the images. The sliders below pass 1 for the horizontal one, 0
    // for the vertical one and -1 for the progress bar.
    PutU32(data, uint32_t(orientation));
    // The thumb is 10 pixels along the longer side and fills the shorter one: a 110 x 10 track and
    // a 10 x 60 track both get a 10 x 10 thumb.
    const int thumbW = spec.width >= spec.height ? 10 : spec.width,
              thumbH = spec.width >= spec.height ? spec.height : 10;
    // An image is known by its place among the 16, so unused places still get an absent image.
    // Leaving one out would shift those after it.
    for (int i = 0; i < 16; ++i) {
        Bytes image = AbsentImage();
        if (i == 0) image = SolidImage(spec.width, spec.height, kPlain);
        if (i == 2) image = SolidImage(spec.width, spec.height, kFilled);
        if (i == 6) image = SolidImage(spec.width, spec.height, kDisabledTrack);
        if (i == 1 && thumb) image = SolidImage(thumbW, thumbH, kThumb);
        Append(data, image);
    }
    return Record(spec, data);
}

// The names match those in the records of SlidersFile, and 180, 181 and 182 are the ids the tests
// pass to Slider().
const SkinElementClass kTable[] = {
    {"Main", 3, 0, 0, 0, 0, 0},     {"Zoom", 2, 180, 0, 0, 0, 0}, {"Progress", 2, 181, 0, 0, 0, 0},
    {"Volume", 2, 182, 0, 0, 0, 0}, {"", 0, 0, 0, 0, 0, 0},
};

// A 300 x 100 pane: a horizontal slider 110 x 10 at (10, 10) that stretches (split 50) with the right edge, a
// progress bar 100 x 8 at (10, 40), a vertical slider 10 x 60 at (250, 20).
Bytes SlidersFile() {
    return ContainerFile(
        {GroupRecord({"Main", 3, 0, -1, 0, 0, 300, 100}, SolidImage(300, 100, 0xFFFFFF),
                     {
                         SliderOf({"Zoom", 2, SKIN_ANCHOR_RIGHT, 50, 10, 10, 110, 10}, 1, true),
                         SliderOf({"Progress", 2, 0, -1, 10, 40, 100, 8}, -1, false),
                         SliderOf({"Volume", 2, 0, -1, 250, 20, 10, 60}, 0, true),
                     })});
}

class SliderTest : public SkinHostTest {
  protected:
    // Runs before each test, so ranges, positions and recorded messages start afresh and no test
    // depends on another.
    void SetUp() override {
        SkinHostTest::SetUp();
        MakeHost(SlidersFile(), kTable);
    }
    // The id must belong to a slider in the layout, since the result of the cast is dereferenced
    // unchecked.
    CSkinSlider& Slider(int id) { return *dynamic_cast<CSkinSlider*>(host.Layout()->GetControl(id)); }
    // x and y count from the slider's own corner, while the mouse calls count from the host's.
    // Hence the "10 +" in the clicks on slider 180, which lies at x = 10.
    uint32_t PixelAt(CSkinSlider& s, int x, int y) { return headless::CaptureWindow(s.m_hWnd).At(x, y); }
    // Gives (scroll code, position) pairs in the order recorded, keeping just the messages whose
    // lParam is the given slider, as several sliders share one host.
    std::vector<std::pair<int, int>> Scrolls(UINT message, HWND from) const {
        std::vector<std::pair<int, int>> out;
        for (const auto& m : host.Of(message))
            if (reinterpret_cast<HWND>(m.lParam) == from)
                out.emplace_back(LOWORD(m.wParam), HIWORD(m.wParam));
        return out;
    }
};

TEST_F(SliderTest, ThumbPositionsAndValuesFollowTheTrackArithmetic) {
    CSkinSlider& s = Slider(180);
    ASSERT_TRUE(s.IsHorizontal());
    struct Case {
        int min, max, value, x;
    };
    // Track 110 wide, thumb 10: 100 pixels of travel.
    const std::vector<Case> thumbs = {
        {0, 100, 0, 0},     {0, 100, 50, 50}, {0, 100, 99, 99}, {0, 100, 100, 100},
        {0, 100, 150, 100}, {0, 3, 1, 33},    {0, 3, 2, 67},    {5, 5, 5, 0},
    };
    // The place is the travel scaled by the value and rounded to nearest: in 0..3, value 2 gives
    // 200 / 3 = 66.7, so 67. A value of 150 is held at the end, and the empty range 5..5 gives 0.
    for (const Case& c : thumbs) {
        s.SetRange(c.min, c.max);
        EXPECT_EQ(s.GetThumbPos(c.value).x, c.x) << c.min << ".." << c.max << " value " << c.value;
        EXPECT_EQ(s.GetThumbPos(c.value).y, 0);
    }
    const std::vector<Case> values = {
        {0, 100, 0, -5},    {0, 100, 0, 0}, {0, 100, 50, 50}, {0, 100, 98, 98}, {0, 100, 100, 99},
        {0, 100, 100, 130}, {0, 3, 2, 50},  {0, 3, 1, 49},    {0, 3, 0, 16},    {0, 3, 1, 17},
    };
    // The way back also rounds to nearest: in 0..3, x = 49 is 1.47, so 1, and x = 50 is 1.5, so 2.
    // The last pixel before the end already counts as the maximum: in 0..100, x = 99 gives 100,
    // not 99.
    for (const Case& c : values) {
        s.SetRange(c.min, c.max);
        EXPECT_EQ(s.ValueFromPoint({c.x, 5}), c.value) << c.min << ".." << c.max << " at " << c.x;
    }
    // The vertical slider centres its thumb across.
    CSkinSlider& v = Slider(182);
    ASSERT_FALSE(v.IsHorizontal());
    // The track is 60 long and the thumb 10, which leaves 50 pixels of travel, one for each step
    // of this range.
    v.SetRange(0, 50);
    EXPECT_EQ(v.GetThumbPos(50).y, 50);
    EXPECT_EQ(v.GetThumbPos(25).y, 25);
    EXPECT_EQ(v.GetThumbPos(25).x, 0);
}

TEST_F(SliderTest, RangesPositionsAndTheReportedPosition) {
    CSkinSlider& s = Slider(180);
    // Ends given in reverse are stored in order, and the reversal is kept as the inverted flag.
    s.SetRange(100, 0);
    EXPECT_EQ(s.Minimum(), 0);
    EXPECT_EQ(s.Maximum(), 100);
    EXPECT_TRUE(s.IsInverted());
    EXPECT_EQ(s.GetPos(), 0);
    s.SetRange(0, 100);
    EXPECT_EQ(s.SetPos(40), 0);
    EXPECT_EQ(s.GetPos(), 0);  // the previous position until SetTrackPos
    EXPECT_EQ(s.Position(), 40);
    EXPECT_EQ(s.SetPos(70), 40);
    // Returns the position held before the call, already 70 from SetPos, and brings GetPos up to
    // date. The next call returns 70 as well, though 500 is cut to 100.
    EXPECT_EQ(s.SetTrackPos(70), 70);
    EXPECT_EQ(s.GetPos(), 70);
    EXPECT_EQ(s.SetTrackPos(500), 70);
    EXPECT_EQ(s.GetPos(), 100);
    s.SetPos(100);
    EXPECT_EQ(s.ThumbRect().right, 110);  // the maximum puts the thumb at the track's end exactly
    s.SetPos(-20);
    EXPECT_EQ(s.Position(), 0);
}

TEST_F(SliderTest, ScrollInfoWidensThePositionsTheSliderTakes) {
    CSkinSlider& s = Slider(180);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 1000, 50, 0, 0};
    s.SetScrollInfo(&info);
    s.SetPos(500);
    EXPECT_EQ(s.Position(), 500);
    SCROLLINFO back{};
    // The qualified call reads the base scroll bar's own record, showing that the range and page
    // were handed on to it.
    s.CScrollBar::GetScrollInfo(&back, SIF_RANGE | SIF_PAGE);
    EXPECT_EQ(back.nMax, 1000);
    EXPECT_EQ(back.nPage, 50u);
}

TEST_F(SliderTest, TheFilledPartLiesBeforeTheThumbOrAfterItWhenInverted) {
    CSkinSlider& s = Slider(180);
    s.SetRange(0, 100);
    s.SetPos(50);
    Pump();
    // At position 50 the thumb covers x = 50 to 59, so 20, 55 and 90 probe before it, on it and
    // after it.
    EXPECT_EQ(PixelAt(s, 20, 5), kFilled);
    EXPECT_EQ(PixelAt(s, 55, 5), kThumb);
    EXPECT_EQ(PixelAt(s, 90, 5), kPlain);
    s.SetRange(100, 0);
    s.SetPos(50);
    Pump();
    EXPECT_EQ(PixelAt(s, 20, 5), kPlain);
    EXPECT_EQ(PixelAt(s, 90, 5), kFilled);
    // Disabled without a disabled thumb: the disabled track alone.
    s.EnableWindow(FALSE);
    Pump();
    EXPECT_EQ(PixelAt(s, 55, 5), kDisabledTrack);
}

TEST_F(SliderTest, AProgressBarFillsUpToItsPositionAndHasNoThumb) {
    CSkinSlider& p = Slider(181);
    ASSERT_TRUE(p.IsProgressBar());
    struct Case {
        int position;
        int lastFilled;  // -1: nothing filled
    };
    // The bar is 100 pixels wide, so position 25 fills x = 0 to 24. At 0 the first pixel must be
    // plain, and at 100 no plain pixel is left to probe.
    for (const Case& c : std::vector<Case>{{0, -1}, {25, 24}, {100, 99}}) {
        p.SetPos(c.position);
        Pump();
        if (c.lastFilled >= 0) {
            EXPECT_EQ(PixelAt(p, c.lastFilled, 4), kFilled) << c.position;
        }
        if (c.lastFilled < 99) {
            EXPECT_EQ(PixelAt(p, c.lastFilled + 1, 4), kPlain) << c.position;
        }
    }
    headless::Click(60, 44);  // a click on a progress bar never drags
    Pump();
    // Either no message or a first one that is a jump passes; SB_THUMBTRACK would fail. The empty
    // test comes first so that [0] is read only when it exists.
    EXPECT_TRUE(Scrolls(WM_HSCROLL, p.m_hWnd).empty() ||
                Scrolls(WM_HSCROLL, p.m_hWnd)[0].first == SB_THUMBPOSITION);
}

TEST_F(SliderTest, AJumpClickMovesTheThumbThereUnlessOutsideTheFillRange) {
    CSkinSlider& s = Slider(180);
    s.SetRange(0, 100);
    headless::Click(10 + 75, 15);  // centre of the thumb at 75: value 70
    Pump();
    EXPECT_EQ(s.Position(), 70);
    ASSERT_EQ(Scrolls(WM_HSCROLL, s.m_hWnd).size(), 1u);
    EXPECT_EQ(Scrolls(WM_HSCROLL, s.m_hWnd)[0], std::make_pair(int(SB_THUMBPOSITION), 70));
    s.SetFillRange(0, 50);
    s.SetPos(10);
    clock->Advance(1000);
    // x = 95 less half the thumb would be value 90, beyond the fill range's 50, so the position
    // stays at 10 and no second message is sent.
    headless::Click(10 + 95, 15);
    Pump();
    EXPECT_EQ(s.Position(), 10);
    EXPECT_EQ(Scrolls(WM_HSCROLL, s.m_hWnd).size(), 1u);
}

TEST_F(SliderTest, PagingStepsAtOnceThenEvery100MsWhileHeld) {
    CSkinSlider& s = Slider(180);
    // With jump mode off, a press on the track pages towards the cursor instead of moving the
    // thumb there.
    s.m_jumpMode = FALSE;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 100, 10, 0, 0};
    s.SetScrollInfo(&info);
    headless::PressButton(WM_LBUTTONDOWN, 10 + 100, 15);
    Pump();
    EXPECT_EQ(s.Position(), 10);
    for (int expected : {20, 30, 40}) {
        clock->Advance(100);
        Pump();
        EXPECT_EQ(s.Position(), expected);
    }
    headless::ReleaseButton(WM_LBUTTONUP, 10 + 100, 15);
    clock->Advance(500);
    Pump();
    EXPECT_EQ(s.Position(), 40);
    const auto scrolls = Scrolls(WM_HSCROLL, s.m_hWnd);
    // One step at the press and three on the clock. The 500 ms after the release add none,
    // although the thumb is still short of the cursor.
    ASSERT_EQ(scrolls.size(), 4u);
    for (const auto& [code, pos] : scrolls)
        EXPECT_EQ(code, SB_PAGEDOWN);
}

TEST_F(SliderTest, DraggingTheThumbTracksAndEndsTheScroll) {
    CSkinSlider& s = Slider(180);
    s.SetRange(0, 100);
    s.SetPos(20);
    headless::MoveMouse(10 + 23, 15);
    Pump();
    EXPECT_EQ(s.ThumbLook(), 1);
    headless::PressButton(WM_LBUTTONDOWN, 10 + 23, 15);  // 3 pixels into the thumb
    Pump();
    EXPECT_EQ(s.ThumbLook(), 2);
    // The grip of 3 pixels is kept, so the cursor at 63 puts the thumb at 60.
    headless::MoveMouse(10 + 63, 15);
    Pump();
    // Outside the slider both across and down, yet the drag goes on and the value is held at 100.
    headless::MoveMouse(10 + 200, 40);
    Pump();
    headless::ReleaseButton(WM_LBUTTONUP, 10 + 200, 40);
    Pump();
    const auto scrolls = Scrolls(WM_HSCROLL, s.m_hWnd);
    ASSERT_EQ(scrolls.size(), 3u);
    EXPECT_EQ(scrolls[0], std::make_pair(int(SB_THUMBTRACK), 60));
    EXPECT_EQ(scrolls[1], std::make_pair(int(SB_THUMBTRACK), 100));
    EXPECT_EQ(scrolls[2].first, SB_ENDSCROLL);
    EXPECT_EQ(s.Position(), 100);
    // The button came up away from the slider, so the thumb returns to its normal look, not the
    // hover look.
    EXPECT_EQ(s.ThumbLook(), 0);
}

TEST_F(SliderTest, TheTrackStretchesAtItsSplitWithTheWindow) {
    CSkinSlider& s = Slider(180);
    host.SetWindowPos(nullptr, 0, 0, 360, 100, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    RECT r;
    ::GetClientRect(s.m_hWnd, &r);
    // The host grew by 60 pixels and the slider is anchored to its right edge, so 110 becomes 170.
    EXPECT_EQ(r.right, 170);
    s.SetRange(0, 100);
    s.SetPos(0);
    Pump();
    EXPECT_EQ(PixelAt(s, 169, 5), kPlain);
    s.SetPos(100);
    Pump();
    EXPECT_EQ(s.ThumbRect().right, 170);
    // On the unstretched track the thumb at the maximum would cover x = 100; now it starts at 160
    // and this pixel belongs to the filled part.
    EXPECT_EQ(PixelAt(s, 100, 5), kFilled);
}

}  // namespace
