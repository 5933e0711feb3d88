// The trackbar: its range and position, moves by mouse and keyboard reported as WM_HSCROLL with an ending
// TB_ENDTRACK, its thumb drawn where its position is, and its custom-draw notices to the parent.
#include <functional>
#include <vector>

#include "platform/ui/Trackbar.h"
#include "platform/ui/tests/UiTestSupport.h"

using namespace uitest;
namespace headless = platform::ui::headless;

namespace {

// One WM_HSCROLL as the parent received it.
struct Scroll {
    int code;
    int pos;
    HWND from;
};

// A copy of the custom-draw fields under test, since the notice itself belongs to the sender and
// is only good while the message is handled.
struct DrawNotice {
    DWORD stage;
    DWORD_PTR part;
    RECT rect;
    UINT state;
    UINT_PTR from;
    // Lets whole lists of notices be compared with EXPECT_EQ, order included.
    bool operator==(const DrawNotice& o) const {
        return stage == o.stage && part == o.part && EqualRect(&rect, &o.rect) && state == o.state &&
               from == o.from;
    }
};

// The trackbar's parent: it records the scroll messages and custom-draw notices it gets, and its
// answer function decides what the trackbar is told in return.
class TrackSink : public CWnd {
  public:
    std::vector<Scroll> scrolls;
    std::vector<DrawNotice> notices;
    // The parent's answer to a custom-draw notice (it may draw on the notice's DC); default drawing without.
    std::function<LRESULT(const NMCUSTOMDRAW&)> answer;
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const Scroll& s : scrolls)
            codes.push_back(s.code);
        return codes;
    }

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The low word is the code and the high word the position, cast to short to keep its sign.
        // The message is only noted here and still goes on to CWnd.
        if (message == WM_HSCROLL)
            scrolls.push_back(
                {LOWORD(wParam), static_cast<short>(HIWORD(wParam)), reinterpret_cast<HWND>(lParam)});
        // Every notice begins with an NMHDR, so the code can be checked before the rest is read as
        // custom draw.
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == NM_CUSTOMDRAW) {
            const auto& notice = *reinterpret_cast<NMCUSTOMDRAW*>(lParam);
            notices.push_back(
                {notice.dwDrawStage, notice.dwItemSpec, notice.rc, notice.uItemState, notice.hdr.idFrom});
            // The result goes back to the trackbar as its instruction, so CWnd does not get to
            // handle this notice.
            return answer ? answer(notice) : CDRF_DODEFAULT;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// 226 pixels wide: the thumb's centre travels from x 13 to x 213, two pixels a step over 0..100.
constexpr int kWidth = 226;
constexpr int kHeight = 28;
// Position 0 gives x 13, 50 gives 113, the middle of the control, and 100 gives 213.
int CentreX(int position) {
    return 13 + 2 * position;
}

// The parent is a borderless popup at the screen's origin with the trackbar in its corner, so
// CentreX serves for mouse positions and for image pixels alike.
class TrackbarTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(
            sink.CreateEx(0, nullptr, "sink", WS_POPUP | WS_VISIBLE, 0, 0, 400, 100, nullptr, nullptr));
        // The number 1005 comes back as the sender's id in the custom-draw notices.
        ASSERT_TRUE(
            track.Create(WS_VISIBLE | WS_TABSTOP | TBS_NOTICKS, CRect(0, 0, kWidth, kHeight), &sink, 1005));
        track.SetRange(0, 100);
    }
    TrackSink sink;
    CSliderCtrl track;
};

}  // namespace

TEST_F(TrackbarTest, RangeAndPositionStayInsideEachOther) {
    EXPECT_EQ(track.GetLineSize(), 1);
    track.SetRange(60, 95);
    // Below the minimum, so it is raised to 60; the 200 that follows is lowered to 95.
    track.SetPos(10);
    EXPECT_EQ(track.GetPos(), 60);
    track.SetPos(200);
    EXPECT_EQ(track.GetPos(), 95);
    // Narrowing the range moves the thumb into it.
    ::SendMessageA(track.m_hWnd, TBM_SETRANGE, FALSE, MAKELPARAM(10, 40));
    EXPECT_EQ(track.GetRangeMin(), 10);
    EXPECT_EQ(track.GetRangeMax(), 40);
    // The position was 95, so the new maximum of 40 pulls it down.
    EXPECT_EQ(track.GetPos(), 40);
    track.SetLineSize(5);
    track.SetPageSize(10);
    EXPECT_EQ(track.GetLineSize(), 5);
    EXPECT_EQ(track.GetPageSize(), 10);
    // Setting the position by message tells the parent nothing.
    EXPECT_TRUE(sink.scrolls.empty());
}

TEST_F(TrackbarTest, DraggingTheThumbTracksEveryStepThenReportsItsPositionAndTheEnd) {
    track.SetPos(0);
    headless::PressButton(WM_LBUTTONDOWN, CentreX(0), 14);
    // The pointer moves 50 pixels, from x 13 to x 63, which is 25 steps of two pixels.
    headless::MoveMouse(CentreX(25), 14);
    headless::MoveMouse(CentreX(50), 14);
    headless::ReleaseButton(WM_LBUTTONUP, CentreX(50), 14);
    Pump();
    // Pressing the thumb reports nothing by itself. Each move gives a THUMBTRACK, and the release
    // gives the final position and then the end.
    EXPECT_EQ(sink.Codes(), (std::vector<int>{TB_THUMBTRACK, TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK}));
    ASSERT_EQ(sink.scrolls.size(), 4u);
    EXPECT_EQ(sink.scrolls[0].pos, 25);
    EXPECT_EQ(sink.scrolls[1].pos, 50);
    EXPECT_EQ(sink.scrolls[2].pos, 50);
    EXPECT_EQ(sink.scrolls[0].from, track.m_hWnd);
    EXPECT_EQ(track.GetPos(), 50);
    // Dragging past the end stops at the maximum.
    sink.scrolls.clear();
    headless::PressButton(WM_LBUTTONDOWN, CentreX(50), 14);
    Pump();  // the capture is taken before the pointer leaves the control
    // The x of 276 would come to position 131 without the limit.
    headless::MoveMouse(kWidth + 50, 14);
    headless::ReleaseButton(WM_LBUTTONUP, kWidth + 50, 14);
    Pump();
    EXPECT_EQ(track.GetPos(), 100);
    EXPECT_EQ(sink.scrolls.back().code, TB_ENDTRACK);
}

TEST_F(TrackbarTest, AClickOnTheChannelPagesTowardsThePointer) {
    track.SetPos(50);
    // The thumb moves one page towards the click and does not jump to it: from 50 to 70, though
    // the click is at 90. The page is 20 here, as none was set.
    headless::Click(CentreX(90), 14);
    Pump();
    EXPECT_EQ(track.GetPos(), 70);
    headless::Click(CentreX(5), 14);
    Pump();
    EXPECT_EQ(track.GetPos(), 50);
    // Each click gives two codes, one for the page move and one for its end.
    EXPECT_EQ(sink.Codes(), (std::vector<int>{TB_PAGEDOWN, TB_ENDTRACK, TB_PAGEUP, TB_ENDTRACK}));
    EXPECT_EQ(::GetFocus(), track.m_hWnd);  // a click gives it the keyboard
}

TEST_F(TrackbarTest, KeysMoveByLineAndPageAndToTheEnds) {
    track.SetRange(60, 95);
    track.SetLineSize(5);
    track.SetPageSize(10);
    track.SetPos(60);
    // Keys go to the window with the focus, so the trackbar needs it first.
    track.SetFocus();
    // By this answer the trackbar keeps the arrow keys, which a dialog would otherwise use to move
    // between its controls.
    EXPECT_EQ(::SendMessageA(track.m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS);
    struct Case {
        UINT key;
        int position;
        std::vector<int> codes;  // for the press and the release
    };
    // The cases run in sequence, each starting where the one before ended: 60, 65, 70, 65, 75, 95,
    // 95, 85 and 60. Reordering them changes the expected positions.
    const Case cases[] = {
        {VK_RIGHT, 65, {TB_LINEDOWN, TB_ENDTRACK}},
        {VK_DOWN, 70, {TB_LINEDOWN, TB_ENDTRACK}},
        {VK_LEFT, 65, {TB_LINEUP, TB_ENDTRACK}},
        {VK_NEXT, 75, {TB_PAGEDOWN, TB_ENDTRACK}},
        {VK_END, 95, {TB_BOTTOM, TB_ENDTRACK}},
        {VK_RIGHT, 95, {TB_ENDTRACK}},  // at the end: no move
        {VK_PRIOR, 85, {TB_PAGEUP, TB_ENDTRACK}},
        {VK_HOME, 60, {TB_TOP, TB_ENDTRACK}},
        {'A', 60, {}},
    };
    for (const Case& c : cases) {
        // Emptied for each key, so that the codes belong to this press and release alone.
        sink.scrolls.clear();
        headless::PressKey(c.key);
        headless::ReleaseKey(c.key);
        Pump();
        EXPECT_EQ(track.GetPos(), c.position) << c.key;
        EXPECT_EQ(sink.Codes(), c.codes) << c.key;
    }
}

TEST_F(TrackbarTest, TheThumbIsDrawnAtItsPosition) {
    track.SetPos(50);
    Pump();
    const COLORREF face = GetSysColor(COLOR_3DLIGHT);
    // Turns a COLORREF, with red in its low byte, into the image's order with red on top: RGB(200,
    // 0, 0) becomes 0xC80000.
    const auto colour = [](COLORREF c) {
        return std::uint32_t(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
    };
    auto image = headless::CaptureWindow(track.m_hWnd);
    ASSERT_EQ(image.width, kWidth);
    // Row 7 is halfway between the top and the middle row 14; the thumb reaches it, and without
    // the thumb the pixel has another colour.
    EXPECT_EQ(image.At(CentreX(50), 7), colour(face));
    EXPECT_NE(image.At(CentreX(0), 7), colour(face));
    track.SetPos(0);
    // There is no pump after SetPos: the capture has to show the new position by itself.
    image = headless::CaptureWindow(track.m_hWnd);
    EXPECT_EQ(image.At(CentreX(0), 7), colour(face));
    EXPECT_NE(image.At(CentreX(50), 7), colour(face));
    // A disabled trackbar's thumb is greyed.
    track.EnableWindow(FALSE);
    image = headless::CaptureWindow(track.m_hWnd);
    EXPECT_NE(image.At(CentreX(0), 7), colour(face));
}

TEST_F(TrackbarTest, DialogTemplatesMakeTrackbarsOfTheirClassName) {
    // Made by class name alone, without a CSliderCtrl, as a dialog does it. It answers to the
    // plain messages all the same.
    HWND made = ::CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 40, 100, 20, sink.m_hWnd,
                                  reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_TRUE(made);
    ::SendMessageA(made, TBM_SETRANGEMAX, FALSE, 10);
    ::SendMessageA(made, TBM_SETPOS, FALSE, 7);
    EXPECT_EQ(::SendMessageA(made, TBM_GETPOS, 0, 0), 7);
}

namespace {

std::uint32_t Pixel(COLORREF c) {
    return std::uint32_t(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
}

}  // namespace

// Each paint is announced to the parent; its answers choose what the trackbar draws and what else it hears.
TEST_F(TrackbarTest, CustomDrawNoticesLetTheParentDrawAnyPart) {
    track.SetPos(50);
    // With the focus on the trackbar every notice in the cases below carries CDIS_FOCUS, and the
    // pump gets the earlier paints out of the way.
    track.SetFocus();
    Pump();
    // The thumb and channel rectangles are asked of the trackbar, so the expected notices follow
    // its own layout and not fixed numbers.
    RECT client{0, 0, kWidth, kHeight}, thumb{}, channel{};
    ::SendMessageA(track.m_hWnd, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    ::SendMessageA(track.m_hWnd, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    // The capture makes the invalidated control paint, so the notices have arrived when this
    // returns.
    const auto repaint = [&] {
        ::InvalidateRect(track.m_hWnd, nullptr, FALSE);
        return headless::CaptureWindow(track.m_hWnd);
    };
    const COLORREF parentRed = RGB(200, 0, 0);
    // Fills the rectangle the notice names: the whole client area before painting, or just the
    // thumb at the item stage.
    const auto paintRed = [&](const NMCUSTOMDRAW& n) {
        HBRUSH red = CreateSolidBrush(parentRed);
        FillRect(n.hdc, &n.rc, red);
        DeleteObject(red);
    };
    struct Case {
        const char* name;
        std::function<LRESULT(const NMCUSTOMDRAW&)> answer;
        // The complete list in order, so a notice too many fails as well as one too few.
        std::vector<DrawNotice> notices;
        COLORREF atThumb;
    };
    const UINT focus = CDIS_FOCUS;
    const Case cases[] = {
        {"default drawing", nullptr, {{CDDS_PREPAINT, 0, client, focus, 1005}}, GetSysColor(COLOR_3DLIGHT)},
        {"the parent draws it all",
         [&](const NMCUSTOMDRAW& n) {
             paintRed(n);
             // Skipping everything at the first stage ends the exchange: neither the parts nor the
             // end are announced.
             return LRESULT{CDRF_SKIPDEFAULT};
         },
         {{CDDS_PREPAINT, 0, client, focus, 1005}},
         parentRed},
        {"every part and the end",
         [](const NMCUSTOMDRAW& n) {
             // Asks to hear of each part and of the end, then leaves every part to the trackbar,
             // so the thumb keeps its usual colour.
             return n.dwDrawStage == CDDS_PREPAINT ? LRESULT{CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT}
                                                   : LRESULT{CDRF_DODEFAULT};
         },
         {{CDDS_PREPAINT, 0, client, focus, 1005},
          {CDDS_ITEMPREPAINT, TBCD_CHANNEL, channel, focus, 1005},
          {CDDS_ITEMPREPAINT, TBCD_THUMB, thumb, focus, 1005},
          {CDDS_POSTPAINT, 0, client, focus, 1005}},
         GetSysColor(COLOR_3DLIGHT)},
        {"the parent draws the thumb",
         [&](const NMCUSTOMDRAW& n) {
             // Only the parts are asked for here, so no CDDS_POSTPAINT follows.
             if (n.dwDrawStage == CDDS_PREPAINT) return LRESULT{CDRF_NOTIFYITEMDRAW};
             if (n.dwDrawStage == CDDS_ITEMPREPAINT && n.dwItemSpec == TBCD_THUMB) {
                 paintRed(n);
                 // The thumb's own end notice still comes although its default drawing is skipped,
                 // because the answer asks for both.
                 return LRESULT{CDRF_SKIPDEFAULT | CDRF_NOTIFYPOSTPAINT};
             }
             return LRESULT{CDRF_DODEFAULT};
         },
         {{CDDS_PREPAINT, 0, client, focus, 1005},
          {CDDS_ITEMPREPAINT, TBCD_CHANNEL, channel, focus, 1005},
          {CDDS_ITEMPREPAINT, TBCD_THUMB, thumb, focus, 1005},
          {CDDS_ITEMPOSTPAINT, TBCD_THUMB, thumb, focus, 1005}},
         parentRed},
    };
    for (const Case& c : cases) {
        // The answer is set and the list emptied before the repaint, so each case sees a single
        // paint.
        sink.answer = c.answer;
        sink.notices.clear();
        const auto image = repaint();
        EXPECT_EQ(sink.notices, c.notices) << c.name;
        EXPECT_EQ(image.At(CentreX(50), 7), Pixel(c.atThumb)) << c.name;
        // Outside the thumb the channel is the trackbar's own unless the parent took over everything.
        EXPECT_EQ(image.At(CentreX(0), kHeight / 2) == Pixel(parentRed),
                  c.atThumb == parentRed && c.notices.size() == 1)
            << c.name;
    }
    // The thumb being dragged is the selected item; a disabled trackbar says so.
    sink.answer = [](const NMCUSTOMDRAW& n) {
        return n.dwDrawStage == CDDS_PREPAINT ? LRESULT{CDRF_NOTIFYITEMDRAW} : LRESULT{CDRF_DODEFAULT};
    };
    // Pressed on the thumb and held, so that the next paint falls within a drag. Notices caused by
    // the press are cleared after the pump.
    headless::PressButton(WM_LBUTTONDOWN, CentreX(50), 14);
    Pump();
    sink.notices.clear();
    repaint();
    ASSERT_FALSE(sink.notices.empty());
    // The thumb is the last part announced, and no end notice was asked for, so it is the last
    // entry.
    EXPECT_EQ(sink.notices.back().part, DWORD_PTR{TBCD_THUMB});
    EXPECT_TRUE(sink.notices.back().state & CDIS_SELECTED);
    // The drag ends before the trackbar is disabled, so the two states are checked apart.
    headless::ReleaseButton(WM_LBUTTONUP, CentreX(50), 14);
    Pump();
    track.EnableWindow(FALSE);
    sink.notices.clear();
    repaint();
    ASSERT_FALSE(sink.notices.empty());
    // The first notice is for the whole control, which already carries the disabled state.
    EXPECT_TRUE(sink.notices.front().state & CDIS_DISABLED);
    // Paints after this point get default drawing again.
    sink.answer = nullptr;
}
