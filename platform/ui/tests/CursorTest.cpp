// Cursors: the display count of ShowCursor and what the display backend is told (the pointer hidden while
// the count is negative, the current shape again after), cursors made from planes, and the class cursor
// chosen through WM_SETCURSOR.
#include <vector>

#include "platform/ui/detail/Internal.h"
#include "platform/ui/tests/UiTestSupport.h"

using namespace uitest;
namespace headless = platform::ui::headless;

namespace {

// Swaps the process-wide cursorChanged hook for one that writes into told, so a test can compare
// what the display was told. The hook captures this and must be taken out before the fixture goes.
class Cursors : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        saved = platform::ui::detail::Hooks().cursorChanged;
        platform::ui::detail::Hooks().cursorChanged = [this](HCURSOR c) { told.push_back(c); };
    }
    void TearDown() override {
        while (ShowCursor(TRUE) < 0) {
        }
        ShowCursor(FALSE);
        // Put back while the fixture still exists, since the recording hook points into it.
        platform::ui::detail::Hooks().cursorChanged = saved;
        UiTest::TearDown();
    }
    std::function<void(HCURSOR)> saved;
    std::vector<HCURSOR> told;
};

}  // namespace

TEST_F(Cursors, TheDisplayHidesThePointerWhileTheCountIsNegative) {
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    const HCURSOR hand = LoadCursorA(nullptr, IDC_HAND);
    const HCURSOR hidden = platform::ui::detail::HiddenCursorShape();
    SetCursor(arrow);
    // ShowCursor returns the new count, so raising it and subtracting one reads the old value: 1 -
    // 1 = 0. The next call undoes the raise.
    const int start = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    // Forgets the notifications caused by the preparation above.
    told.clear();
    EXPECT_EQ(start, 0);
    EXPECT_EQ(ShowCursor(FALSE), -1);
    SetCursor(hand);  // chosen while hidden: shown only when the pointer comes back
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    // Five calls, two notifications: only the steps from 0 to -1 and back to 0 reach the display,
    // and the second brings the shape chosen meanwhile.
    EXPECT_EQ(told, (std::vector<HCURSOR>{hidden, hand}));
    EXPECT_EQ(GetCursor(), hand);
}

TEST_F(Cursors, ACursorFromPlanesIsAShapeOfItsOwn) {
    // 32 pixels take 4 bytes a row. AND bits of 1 with XOR bits of 0 leave the screen unchanged,
    // so this cursor is fully transparent.
    std::vector<unsigned char> andPlane(32 * 4, 0xFF), xorPlane(32 * 4, 0x00);
    HCURSOR made = CreateCursor(nullptr, 3, 4, 32, 32, andPlane.data(), xorPlane.data());
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, LoadCursorA(nullptr, IDC_ARROW));
    SetCursor(made);
    EXPECT_EQ(GetCursor(), made);
    // Another cursor is selected first, because a cursor in use must not be destroyed.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_TRUE(DestroyCursor(made));
    // The handle is gone after the first call, so a second one fails.
    EXPECT_FALSE(DestroyCursor(made));
    // A width of zero and, below, a missing AND plane are refused with a null handle.
    EXPECT_EQ(CreateCursor(nullptr, 0, 0, 0, 32, andPlane.data(), xorPlane.data()), nullptr);
    EXPECT_EQ(CreateCursor(nullptr, 0, 0, 32, 32, nullptr, xorPlane.data()), nullptr);
}

TEST_F(Cursors, TheClassCursorShowsUnlessTheParentChoosesFirst) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hCursor = LoadCursorA(nullptr, IDC_SIZEWE);
    wc.lpszClassName = "SizingCursorClass";
    RegisterClassA(&wc);
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND child = CreateWindowExA(0, "SizingCursorClass", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top,
                                 nullptr, nullptr, nullptr);
    // Starts from no cursor, so the shape found afterwards must come from the mouse move.
    SetCursor(nullptr);
    headless::MoveMouse(20, 20);
    Pump();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZEWE));
    // DefWindowProcA offers a child's WM_SETCURSOR to the parent first; TRUE from the parent ends
    // the matter, and the class cursor is not used.
    Handle(top, [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_SETCURSOR) return std::nullopt;
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        return TRUE;
    });
    // A different point inside the child, so that there is a new move to ask about.
    headless::MoveMouse(25, 25);
    Pump();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
    DestroyWindow(child);
}

TEST_F(Cursors, TheDisplayGetsThePictureOfACursorMadeFromPlanes) {
    // 16 x 16, rows of two bytes. Row 0: opaque, white then black; row 1: the first pixel inverts the screen
    // (shown black); everything else lets the screen through.
    std::vector<unsigned char> andPlane(32, 0xFF), xorPlane(32, 0x00);
    // Clears the AND bits of all 16 pixels of row 0, which makes them opaque.
    andPlane[0] = andPlane[1] = 0x00;
    xorPlane[0] = 0xFF;
    // Byte 2 is where row 1 starts, and 0x80 is its leftmost pixel. With the AND bit still set, an
    // XOR bit of 1 means inverting.
    xorPlane[2] = 0x80;
    HCURSOR made = CreateCursor(nullptr, 3, 4, 16, 16, andPlane.data(), xorPlane.data());
    ASSERT_NE(made, nullptr);
    platform::ui::detail::CursorPicture picture;
    ASSERT_TRUE(platform::ui::detail::GetCursorPicture(made, &picture));
    EXPECT_EQ(picture.width, 16);
    EXPECT_EQ(picture.height, 16);
    EXPECT_EQ(picture.hotspot.x, 3);
    EXPECT_EQ(picture.hotspot.y, 4);
    // Packs a pixel with red in the top byte and alpha in the lowest, so & 0xFF isolates the
    // alpha. Pixel (8, 0) starts at byte 32.
    auto rgba = [&](int x, int y) {
        const unsigned char* p = &picture.rgba[static_cast<size_t>(y * 16 + x) * 4];
        return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    };
    EXPECT_EQ(rgba(0, 0), 0xFFFFFFFFu);  // white, opaque
    EXPECT_EQ(rgba(8, 0), 0x000000FFu);  // black, opaque
    EXPECT_EQ(rgba(0, 1), 0x000000FFu);  // inverting: black
    EXPECT_EQ(rgba(1, 1) & 0xFF, 0u);    // the screen shows through
    EXPECT_EQ(rgba(5, 9) & 0xFF, 0u);
    // The stock arrow was not made from planes and yields no picture; neither does the made cursor
    // once it is destroyed.
    EXPECT_FALSE(platform::ui::detail::GetCursorPicture(LoadCursorA(nullptr, IDC_ARROW), &picture));
    DestroyCursor(made);
    EXPECT_FALSE(platform::ui::detail::GetCursorPicture(made, &picture));
}
