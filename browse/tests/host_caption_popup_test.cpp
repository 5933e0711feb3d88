// The caption popup a media pane floats over its picture: its text limit, its width fitted to the text in its
// own font, its look, and that clicking it leaves the activation with the main window. Headless.
#include <gtest/gtest.h>

#include <string>

#include "browse/host/CaptionPopup.h"
#include "platform/ui/Headless.h"
#include "platform/ui/TextEngine.h"
#include "tests/support/HeadlessScreen.h"

namespace {

namespace headless = platform::ui::headless;

class CaptionPopupTest : public ::testing::Test {
  protected:
    CaptionPopupTest() {
        m_owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, CRect(50, 40, 650, 440),
                         nullptr, 0);
        ::SetActiveWindow(m_owner.m_hWnd);
    }
    ~CaptionPopupTest() override { m_owner.DestroyWindow(); }

    // The advance of the popup's font under the fixed-pitch engine.
    static int Advance() {
        LOGFONTA font{};
        font.lfHeight = -10;
        font.lfWeight = FW_BOLD;
        return platform::ui::FixedPitchTextEngine::Advance(font);
    }

    test_support::ScopedFixedPitchScreen m_screen;
    CWnd m_owner;
};

TEST_F(CaptionPopupTest, KeepsAtMost199BytesAndNeverHalfACharacter) {
    CCaptionPopup popup(std::string(250, 'x').c_str());
    EXPECT_EQ(popup.Text(), std::string(199, 'x'));
    // A two-byte character that would straddle the limit is left out whole.
    popup.SetText((std::string(198, 'a') + "\xC3\xA9" + "b").c_str());
    EXPECT_EQ(popup.Text(), std::string(198, 'a'));
    popup.SetText(nullptr);
    EXPECT_EQ(popup.Text(), "");
}

TEST_F(CaptionPopupTest, WidthFollowsTheTextInItsOwnFont) {
    CCaptionPopup popup("1.25/3.50MB");
    ASSERT_TRUE(popup.Create(&m_owner, CRect(100, 100, 110, 120)));
    const int advance = Advance();
    EXPECT_EQ(popup.Width(), 11 * advance + 10);
    CRect r;
    popup.GetWindowRect(&r);
    EXPECT_EQ(r.Width(), popup.Width());
    EXPECT_EQ(r.Height(), CCaptionPopup::kHeight);
    EXPECT_EQ(r.left, 100);  // fitting never moves it

    popup.SetText("1.25/3.50MB, 120.00KB/S");
    EXPECT_EQ(popup.Width(), 23 * advance + 10);
    popup.GetWindowRect(&r);
    EXPECT_EQ(r.Width(), popup.Width());
    EXPECT_FALSE(popup.IsWindowVisible());  // shown only by its pane
}

TEST_F(CaptionPopupTest, DrawsWhiteTextOnBlackInAGreyFrame) {
    CCaptionPopup popup("12.00/40.00MB");
    ASSERT_TRUE(popup.Create(&m_owner, CRect(100, 100, 110, 120)));
    popup.ShowWindow(SW_SHOWNOACTIVATE);
    const headless::Image image = headless::CaptureWindow(popup.m_hWnd);
    ASSERT_EQ(image.width, popup.Width());
    ASSERT_EQ(image.height, CCaptionPopup::kHeight);
    EXPECT_EQ(image.At(0, 0), 0x808080u);
    EXPECT_EQ(image.At(image.width - 1, image.height - 1), 0x808080u);
    EXPECT_EQ(image.At(1, 1), 0x000000u);
    int white = 0;
    for (int y = 1; y < image.height - 1; ++y)
        for (int x = 1; x < image.width - 1; ++x)
            white += image.At(x, y) == 0xFFFFFFu;
    EXPECT_GT(white, 0);
}

TEST_F(CaptionPopupTest, ClickingItLeavesTheActivationWithTheMainWindow) {
    CCaptionPopup popup("downloading");
    ASSERT_TRUE(popup.Create(&m_owner, CRect(200, 200, 210, 220)));
    popup.ShowWindow(SW_SHOWNOACTIVATE);
    ASSERT_EQ(::GetActiveWindow(), m_owner.m_hWnd);
    headless::Click(205, 210);
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageA(&msg);
    EXPECT_EQ(::GetActiveWindow(), m_owner.m_hWnd);
}

}  // namespace
