// The progress window's bar: its width and percent for positions and totals, that it only grows, repaints
// nothing for a repeated position, and the stop by Escape and its question. Headless, with the English
// skin.s bar pictures.
#include <gtest/gtest.h>

#include "media/image/ImgBlock.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/Afx.h"
#include "platform/ui/Headless.h"
#include "shell/popups/ProgressWnd.h"
#include "shell/skin/SkinContainer.h"
#include "shell/skin/SkinImage.h"
#include "tests/support/HeadlessScreen.h"

namespace {

namespace headless = platform::ui::headless;

const std::string kSkin = std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/";

class ProgressWindowTest : public ::testing::Test {
  protected:
    ProgressWindowTest() {
        SetSkinFolder(kSkin);
        m_owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300),
                         nullptr, 0);
        m_barWidth = LoadSkinImageFrom(kSkin, "progress_highlight")->width;
    }
    ~ProgressWindowTest() override {
        m_owner.DestroyWindow();
        SetSkinFolder("");
    }

    test_support::ScopedFixedPitchScreen m_screen{800, 600};
    CWnd m_owner;
    int m_barWidth = 0;
};

TEST_F(ProgressWindowTest, TheBarFollowsThePositionAndOnlyGrows) {
    CProgressWnd progress(&m_owner);
    EXPECT_FALSE(m_owner.IsWindowEnabled());
    progress.SetText("Exporting", FALSE);
    struct Step {
        unsigned position, total;
        int bar;
        const char* text;
    };
    const int w = m_barWidth;
    const Step steps[] = {
        {0, 4, 0, "Exporting:0%"},
        {1, 4, w / 4, "Exporting:25%"},
        {3, 4, w * 3 / 4, "Exporting:75%"},
        {2, 4, w * 3 / 4, "Exporting:75%"},  // a smaller position keeps the longer bar and its text
        {9, 4, w, "Exporting:100%"},         // beyond the total: full
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.position);
        EXPECT_EQ(progress.SetProgress(s.position, s.total, nullptr), 1);
        EXPECT_EQ(progress.BarWidth(), s.bar);
        EXPECT_EQ(progress.ShownText(), s.text);
    }
    // The same position again paints nothing and lets go of its thumbnail.
    const int paints = progress.Paints();
    EXPECT_EQ(progress.SetProgress(9, 4, std::make_unique<CDIB>(24, 10, 10, false)), 1);
    EXPECT_EQ(progress.Paints(), paints);
    // A new text with a redraw is drawn at once with the bar as it stands; a reset starts the bar again.
    progress.SetText("Deleting", TRUE);
    EXPECT_EQ(progress.ShownText(), "Deleting:100%");
    progress.Reset("Moving");
    EXPECT_EQ(progress.SetProgress(1, 2, nullptr), 1);
    EXPECT_EQ(progress.BarWidth(), w / 2);
    EXPECT_EQ(progress.ShownText(), "Moving:50%");
}

TEST_F(ProgressWindowTest, EscapeStopsWhenStoppableAndTheQuestionDecides) {
    {
        CProgressWnd progress(&m_owner);
        progress.SetStoppable(FALSE);
        headless::PressKey(VK_ESCAPE);
        EXPECT_EQ(progress.SetProgress(1, 10, nullptr), 1);
    }
    EXPECT_TRUE(m_owner.IsWindowEnabled());
    CProgressWnd progress(&m_owner);
    EXPECT_EQ(progress.SetProgress(1, 10, nullptr), 1);
    headless::PressKey(VK_ESCAPE);
    EXPECT_EQ(progress.SetProgress(2, 10, nullptr), 0);
    EXPECT_EQ(progress.GetLastPosition(), 2u);
    platform::ScriptMessageBoxAnswers({IDNO, IDYES});
    EXPECT_EQ(progress.AskStop("Stop exporting?"), 0);
    EXPECT_FALSE(progress.Stopped());
    EXPECT_EQ(progress.SetProgress(3, 10, nullptr), 1);
    headless::PressKey(VK_ESCAPE);
    EXPECT_EQ(progress.PumpMessages(), TRUE);
    EXPECT_EQ(progress.AskStop(nullptr), 1);
    platform::ClearMessageBoxScript();
    // Reset clears the stop and the bar.
    EXPECT_EQ(progress.Reset("Again"), 1);
    EXPECT_FALSE(progress.Stopped());
    EXPECT_EQ(progress.BarWidth(), 0);
}

TEST_F(ProgressWindowTest, WithoutATotalTheTextAloneIsShown) {
    CProgressWnd progress(&m_owner);
    progress.SetText("Preparing", FALSE);
    EXPECT_EQ(progress.SetProgress(5, 0, nullptr), 1);
    EXPECT_EQ(progress.ShownText(), "Preparing");
    EXPECT_EQ(progress.BarWidth(), 0);
}

}  // namespace
