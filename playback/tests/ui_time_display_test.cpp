// The play time under the video: the texts for a table of positions (rounded up to whole seconds), that
// only the changed parts are rewritten, where the three parts sit and their colours. Headless.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/ui/Headless.h"
#include "playback/ui/BoundedFormat.h"
#include "playback/ui/TimeDisplay.h"
#include "tests/support/HeadlessScreen.h"

namespace {

namespace headless = platform::ui::headless;

// The bar lies at 50, 50 on the screen, so screen and client positions differ and a mix-up between
// them would show.
class TimeDisplayTest : public ::testing::Test {
  protected:
    TimeDisplayTest() {
        m_parent.CreateEx(0, AfxRegisterWndClass(0), "bar", WS_POPUP | WS_VISIBLE, CRect(50, 50, 350, 100),
                          nullptr, 0);
        // An EXPECT, because ASSERT returns from its function and can't be used in a constructor.
        EXPECT_TRUE(m_time.Create(40, 10, &m_parent));
    }
    ~TimeDisplayTest() override {
        m_time.Destroy();
        m_parent.DestroyWindow();
    }

    CRect PartRect(int index) {
        CRect r;
        m_time.Part(index).GetWindowRect(&r);
        m_parent.ScreenToClient(&r);
        return r;
    }

    test_support::ScopedFixedPitchScreen m_screen{800, 600};
    CWnd m_parent;
    CTimeDisplay m_time;
};

TEST_F(TimeDisplayTest, PositionsShowAsHoursMinutesAndSecondsRoundedUp) {
    EXPECT_EQ(m_time.Text(), "00:00:00");
    // 59999 ms round up to 60 seconds and carry into the minutes. Hours may take more than two
    // digits. The last value is 4294968 seconds, or 1193 hours and 168 seconds; adding 999 to it
    // in 32 bits before dividing would wrap round to almost nothing.
    const struct {
        uint32_t ms;
        const char* text;
    } cases[] = {
        {1, "00:00:01"},
        {999, "00:00:01"},
        {1000, "00:00:01"},
        {1001, "00:00:02"},
        {61001, "00:01:02"},
        {59999, "00:01:00"},
        {3599001, "01:00:00"},
        {3723000, "01:02:03"},
        {0, "00:00:00"},
        {360000000, "100:00:00"},
        {CTimeDisplay::kNoPosition, "00:00:00"},
        {4294967294u, "1193:02:48"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        // The same display is used throughout, so each text also depends on the change from the
        // row before.
        m_time.SetTime(c.ms);
        EXPECT_EQ(m_time.Text(), c.text);
    }
}

TEST_F(TimeDisplayTest, OnlyThePartsWhoseValueChangedAreRewritten) {
    m_time.SetTime(5000);
    // Marks on the parts that must stay: a rewrite would replace them.
    m_time.Part(0).SetWindowText("h:");
    m_time.Part(1).SetWindowText("m:");
    m_time.SetTime(7000);
    EXPECT_EQ(m_time.Text(), "h:m:07");
    // 67 seconds are 1 minute and 7 seconds: the minutes mark is replaced, the hours mark stays.
    m_time.SetTime(67000);
    EXPECT_EQ(m_time.Text(), "h:01:07");
    m_time.SetTime(3667000);
    EXPECT_EQ(m_time.Text(), "01:01:07");
}

TEST_F(TimeDisplayTest, ThePartsSitSideBySideAndMoveWithoutChangingSize) {
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PartRect(i), CRect(40 + 25 * i, 10, 65 + 25 * i, 27)) << i;
    m_time.Move(200, 30);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PartRect(i), CRect(200 + 25 * i, 30, 225 + 25 * i, 47)) << i;
}

TEST_F(TimeDisplayTest, TheTextIsLightGreyOnTheBarsDarkGrey) {
    m_time.SetTime(3723000);
    headless::PaintPending();
    const headless::Image image = headless::CaptureWindow(m_time.Part(2).m_hWnd);
    // The part is 25 by 17 pixels, the size that the position test expects as well.
    ASSERT_EQ(image.width, 25);
    ASSERT_EQ(image.height, 17);
    int text = 0, back = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Only exact matches with the two colours are counted; other shades go into neither
            // sum.
            const uint32_t pixel = image.At(x, y);
            if (pixel == 0x393736)
                ++back;
            else if (pixel == 0x948E8E)
                ++text;
        }
    EXPECT_EQ(image.At(0, 0), 0x393736u);
    EXPECT_GT(text, 10);
    EXPECT_GT(back, text);
}

TEST(BoundedFormatTest, TextsAreCutToTheirBuffersAndAlwaysEnd) {
    // The 8 spare bytes hold x, so a write beyond the limit would be seen instead of damaging
    // other memory.
    char small[kFormatText30Size + 8];
    std::memset(small, 'x', sizeof small);
    FormatText30(small, "%s-%d", std::string(40, 'a').c_str(), 7);
    // 29 characters and the closing zero fill the 30, so the "-7" is lost.
    EXPECT_EQ(std::string(small), std::string(29, 'a'));
    EXPECT_EQ(small[30], 'x') << "written past the 30-character buffer";
    char large[kFormatText500Size];
    EXPECT_STREQ(FormatText500(large, "%02d:%02d", 3, 4), "03:04");
}

}  // namespace
