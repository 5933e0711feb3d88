// The skinned scroll bar: where the thumb lies (a page of 0, a range no larger than the page, small pages,
// disabled), the position kept inside the range, and the mouse: arrows that send line scrolls and repeat
// while held, the track that pages until the thumb reaches the cursor, the thumb dragged, and the looks.
#include <functional>

#include "bmp_test_file.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "shell/skin/SkinScrollBar.h"
#include "tests/support/TempDir.h"

using namespace uitest;
namespace headless = platform::ui::headless;

namespace {

struct GeometryCase {
    const char* name;
    RECT client;
    bool vertical;
    int minimum, maximum;
    UINT page;
    int position;
    bool enabled;
    RECT thumb;
};

TEST(SkinScrollBarGeometry, ThumbSizeAndPlace) {
    // Vertical 17 x 200: the track is 200 - 34 = 166 long from y = 17.
    const RECT v{0, 0, 17, 200};
    const std::vector<GeometryCase> cases = {
        {"page 0: the system thumb size at the start", v, true, 0, 99, 0, 0, true, {0, 17, 17, 34}},
        {"page 0: at the end", v, true, 0, 99, 0, 99, true, {0, 17 + 148, 17, 17 + 148 + 17}},
        {"range no larger than the page", v, true, 0, 9, 10, 0, true, {0, 17, 17, 17 + 165}},
        {"range equal to the page", v, true, 5, 24, 20, 5, true, {0, 17, 17, 17 + 165}},
        {"a page scaled into the track", v, true, 0, 99, 50, 25, true, {0, 17 + 42, 17, 17 + 42 + 83}},
        {"a tiny page gives the smallest thumb", v, true, 0, 999, 1, 0, true, {0, 17, 17, 25}},
        {"a minimum other than 0", v, true, 100, 199, 50, 150, true, {0, 17 + 83, 17, 17 + 83 + 83}},
        {"disabled: no thumb", v, true, 0, 99, 10, 0, false, {0, 0, 0, 0}},
        {"no room for a thumb", RECT{0, 0, 17, 40}, true, 0, 99, 10, 0, true, {0, 0, 0, 0}},
        {"horizontal", RECT{0, 0, 200, 17}, false, 0, 99, 50, 50, true, {17 + 83, 0, 17 + 83 + 83, 17}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = ComputeSkinScrollBarGeometry(c.client, c.vertical, c.minimum, c.maximum, c.page,
                                                    c.position, c.enabled);
        EXPECT_EQ(g.thumb.left, c.thumb.left);
        EXPECT_EQ(g.thumb.top, c.thumb.top);
        EXPECT_EQ(g.thumb.right, c.thumb.right);
        EXPECT_EQ(g.thumb.bottom, c.thumb.bottom);
    }
    const auto vertical = ComputeSkinScrollBarGeometry(v, true, 0, 9, 1, 0, true);
    EXPECT_EQ(vertical.first.bottom, 24);
    EXPECT_EQ(vertical.second.top, 176);
    const auto horizontal = ComputeSkinScrollBarGeometry(RECT{0, 0, 200, 17}, false, 0, 9, 1, 0, true);
    EXPECT_EQ(horizontal.first.right, 17);
    EXPECT_EQ(horizontal.second.left, 183);
}

TEST(SkinScrollBarGeometry, ThePositionStaysInsideTheRangeLessThePage) {
    EXPECT_EQ(ClampScrollPosition(95, 0, 99, 10), 90);
    EXPECT_EQ(ClampScrollPosition(-5, 0, 99, 10), 0);
    EXPECT_EQ(ClampScrollPosition(100, 0, 99, 0), 99);  // a page of 0 still ends at the maximum
    EXPECT_EQ(ClampScrollPosition(7, 0, 9, 50), 0);     // the page covers everything
}

std::unique_ptr<CDIB> Filled(int width, int height, uint32_t colour) {
    const int rgb[3] = {static_cast<int>(colour >> 16), static_cast<int>((colour >> 8) & 0xFF),
                        static_cast<int>(colour & 0xFF)};
    return CDIB::CreateFilled(rgb, width, height, 24);
}

// Looks: normal, highlight, down, disabled.
constexpr uint32_t kUp[4] = {0xC00000, 0x00C000, 0x0000C0, 0x606060};
constexpr uint32_t kDownArrow[4] = {0xC00001, 0x00C001, 0x0000C1, 0x606061};
constexpr uint32_t kThumb[4] = {0xFFFF00, 0x00FFFF, 0xFF00FF, 0x707070};
constexpr uint32_t kTrack = 0x808080;

class SkinScrollBarTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        owner = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 300);
        bar.Create(SBS_VERT | WS_VISIBLE, CRect(50, 20, 67, 220), CWnd::FromHandle(owner), 7);
        for (int look = 0; look < 4; ++look) {
            bar.SetImage(look, Filled(17, 24, kUp[look]));
            bar.SetImage(4 + look, Filled(17, 24, kDownArrow[look]));
            bar.SetImage(22 + look, Filled(17, 20, kThumb[look]));
        }
        bar.SetImage(CSkinScrollBar::kVerticalTrack, Filled(17, 40, kTrack));
        bar.m_owner = owner;
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 99, 10, 0, 0};
        bar.SetScrollInfo(&si);
        Handle(owner, [this](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
            if (m == WM_VSCROLL) scrolls.push_back({LOWORD(w), HIWORD(w), reinterpret_cast<HWND>(l)});
            return std::nullopt;
        });
    }
    void TearDown() override {
        bar.DestroyWindow();
        UiTest::TearDown();
    }

    uint32_t Pixel(int x, int y) { return headless::CaptureWindow(bar.m_hWnd).At(x, y); }
    // Screen coordinates of a client point of the bar.
    static POINT At(int x, int y) { return POINT{50 + x, 20 + y}; }
    void Press(int x, int y) {
        const POINT p = At(x, y);
        headless::MoveMouse(p.x, p.y);
        headless::PressButton(WM_LBUTTONDOWN, p.x, p.y);
        Pump();
    }
    void Release(int x, int y) {
        const POINT p = At(x, y);
        headless::ReleaseButton(WM_LBUTTONUP, p.x, p.y);
        Pump();
    }
    std::vector<UINT> Codes() const {
        std::vector<UINT> out;
        for (const auto& s : scrolls)
            out.push_back(s.code);
        return out;
    }

    struct Scroll {
        UINT code, position;
        HWND from;
    };
    HWND owner = nullptr;
    CSkinScrollBar bar;
    std::vector<Scroll> scrolls;
};

}  // namespace

TEST_F(SkinScrollBarTest, AnArrowSendsLinesRepeatsWhileHeldAndStaysHighlightedAfter) {
    Press(8, 5);
    EXPECT_EQ(Codes(), (std::vector<UINT>{SB_LINEUP}));
    EXPECT_EQ(scrolls[0].from, bar.m_hWnd);
    EXPECT_EQ(Pixel(8, 5), kUp[2]);  // down look
    clock->Advance(300);             // the delay, then the repeat starts
    Pump();
    clock->Advance(100);
    Pump();
    clock->Advance(100);
    Pump();
    EXPECT_EQ(Codes(), (std::vector<UINT>{SB_LINEUP, SB_LINEUP, SB_LINEUP}));
    Release(8, 5);
    EXPECT_EQ(Pixel(8, 5), kUp[1]);  // released over the arrow: highlighted
    clock->Advance(500);
    Pump();
    EXPECT_EQ(scrolls.size(), 3u);  // the repeat stopped with the button
    Press(8, 190);
    Release(8, 190);
    EXPECT_EQ(scrolls.back().code, static_cast<UINT>(SB_LINEDOWN));
}

TEST_F(SkinScrollBarTest, AReleaseOutsideTheBarStillEndsTheRepeat) {
    // Paging from the track, the button comes up outside the bar; the pointer then comes back over the
    // track with no button held: nothing more may be paged.
    Press(8, 150);
    headless::MoveMouse(200, 250);
    Pump();
    Release(150, 230);
    clock->Advance(300);
    Pump();
    const POINT back = At(8, 150);
    headless::MoveMouse(back.x, back.y);
    Pump();
    for (int i = 0; i < 5; ++i) {
        clock->Advance(100);
        Pump();
    }
    EXPECT_EQ(Codes(), (std::vector<UINT>{SB_PAGEDOWN}));
}

TEST_F(SkinScrollBarTest, TheTrackPagesUntilTheThumbReachesTheCursor) {
    // Thumb: 17 + 0, 17 long (MulDiv(10, 166, 100) = 17). A press at y = 120 pages down.
    Press(8, 120);
    EXPECT_EQ(Codes(), (std::vector<UINT>{SB_PAGEDOWN}));
    // The owner scrolls as asked, so the thumb moves towards the cursor.
    Handle(owner, [this](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
        if (m != WM_VSCROLL) return std::nullopt;
        scrolls.push_back({LOWORD(w), HIWORD(w), reinterpret_cast<HWND>(l)});
        if (LOWORD(w) == SB_PAGEDOWN) bar.SetScrollPos(bar.GetScrollPos() + 10);
        return 0;
    });
    bar.SetScrollPos(10);
    for (int i = 0; i < 20; ++i) {
        clock->Advance(100);
        Pump();
    }
    const RECT thumb = bar.Geometry().thumb;
    EXPECT_GE(thumb.bottom, 120);
    EXPECT_LE(thumb.top, 120 + 17);
    const size_t sent = scrolls.size();
    clock->Advance(500);
    Pump();
    EXPECT_EQ(scrolls.size(), sent);  // stopped once the thumb got there
    Release(8, 120);
}

TEST_F(SkinScrollBarTest, DraggingTheThumbTracksThePosition) {
    Press(8, 28);  // on the thumb (17..34) below the up arrow (0..24), which lies over its start
    EXPECT_TRUE(scrolls.empty());
    EXPECT_EQ(Pixel(8, 28), kThumb[2]);
    const POINT to = At(8, 100);
    headless::MoveMouse(to.x, to.y);
    Pump();
    ASSERT_FALSE(scrolls.empty());
    EXPECT_EQ(scrolls.back().code, static_cast<UINT>(SB_THUMBTRACK));
    // Track length 200 - 48 = 152 less the thumb (17): the thumb's top at 89 is MulDiv(72, 90, 135) = 48.
    EXPECT_EQ(scrolls.back().position, 48u);
    EXPECT_EQ(bar.GetScrollPos(), 48);
    EXPECT_EQ(Pixel(8, 100), kThumb[2]);  // painted under the cursor
    const size_t sent = scrolls.size();
    Release(8, 100);
    EXPECT_EQ(scrolls.size(), sent);  // no message for the release
}

TEST_F(SkinScrollBarTest, HoverHighlightsThePartUnderTheCursorAndLeavingRestoresIt) {
    const POINT p = At(8, 190);
    headless::MoveMouse(p.x, p.y);
    Pump();
    EXPECT_EQ(bar.SecondArrowImage(), 5);
    EXPECT_EQ(bar.FirstArrowImage(), 0);
    headless::MoveMouse(280, 280);
    Pump();
    EXPECT_EQ(bar.SecondArrowImage(), 4);
}

TEST_F(SkinScrollBarTest, ADisabledBarShowsTrackAndArrowsWithoutAThumb) {
    bar.EnableWindow(FALSE);
    bar.Invalidate();
    EXPECT_EQ(Pixel(8, 30), kTrack);
    EXPECT_EQ(Pixel(8, 5), kUp[3]);
    EXPECT_EQ(Pixel(8, 195), kDownArrow[3]);
}

TEST_F(SkinScrollBarTest, LoadSkinFallsBackToTheNormalImages) {
    test_support::TempDir dir("scrollskin");
    skintest::WriteBmp(dir.File("scrollv.bi"), 17, 40, kTrack, kTrack);
    skintest::WriteBmp(dir.File("scrollvup_normal.bi"), 17, 24, kUp[0], kUp[0]);
    skintest::WriteBmp(dir.File("scrollvdown_normal.bi"), 17, 24, kDownArrow[0], kDownArrow[0]);
    skintest::WriteBmp(dir.File("scrollvSlider_normal.bi"), 17, 20, kThumb[0], kThumb[0]);
    skintest::WriteBmp(dir.File("scrollvup_highlight.bi"), 17, 24, kUp[1], kUp[1]);
    CSkinScrollBar loaded;
    loaded.Create(SBS_VERT | WS_VISIBLE, CRect(100, 20, 117, 220), CWnd::FromHandle(owner), 8);
    loaded.LoadSkin(dir.Path());
    loaded.Invalidate();
    auto pixel = [&](int x, int y) { return headless::CaptureWindow(loaded.m_hWnd).At(x, y); };
    EXPECT_EQ(pixel(8, 30), kThumb[0]);
    EXPECT_EQ(pixel(8, 100), kTrack);
    headless::MoveMouse(108, 25);
    Pump();
    EXPECT_EQ(pixel(8, 5), kUp[1]);  // its own highlight
    headless::MoveMouse(108, 215);
    Pump();
    EXPECT_EQ(loaded.SecondArrowImage(), 5);
    EXPECT_EQ(pixel(8, 195), kDownArrow[0]);  // no highlight file: the normal image
}
