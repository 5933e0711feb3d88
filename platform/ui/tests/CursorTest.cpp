// Cursors: the display count of ShowCursor and what the display backend is told (the pointer hidden while
// the count is negative, the current shape again after), cursors made from planes, and the class cursor
// chosen through WM_SETCURSOR.
#include <vector>

#include "platform/ui/detail/Internal.h"
#include "platform/ui/tests/UiTestSupport.h"

using namespace uitest;
namespace headless = platform::ui::headless;

namespace {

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
    const int start = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    told.clear();
    EXPECT_EQ(start, 0);
    EXPECT_EQ(ShowCursor(FALSE), -1);
    SetCursor(hand);  // chosen while hidden: shown only when the pointer comes back
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_EQ(told, (std::vector<HCURSOR>{hidden, hand}));
    EXPECT_EQ(GetCursor(), hand);
}

TEST_F(Cursors, ACursorFromPlanesIsAShapeOfItsOwn) {
    std::vector<unsigned char> andPlane(32 * 4, 0xFF), xorPlane(32 * 4, 0x00);
    HCURSOR made = CreateCursor(nullptr, 3, 4, 32, 32, andPlane.data(), xorPlane.data());
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, LoadCursorA(nullptr, IDC_ARROW));
    SetCursor(made);
    EXPECT_EQ(GetCursor(), made);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_TRUE(DestroyCursor(made));
    EXPECT_FALSE(DestroyCursor(made));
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
    SetCursor(nullptr);
    headless::MoveMouse(20, 20);
    Pump();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZEWE));
    Handle(top, [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_SETCURSOR) return std::nullopt;
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        return TRUE;
    });
    headless::MoveMouse(25, 25);
    Pump();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
    DestroyWindow(child);
}
