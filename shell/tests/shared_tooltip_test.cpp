// The program's one tooltip control: the application object makes it over its owner and hands it to the skin
// library, whose controls register their tips with it, and takes it back before it goes.
#include <gtest/gtest.h>

#include "shell/app/MyApp.h"
#include "shell/skin/SkinStrings.h"
#include "tests/support/Env.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/TempDir.h"

namespace {

class SharedToolTipTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                                   nullptr, nullptr));
        ASSERT_TRUE(
            tool.Create(AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 30), &owner, 1));
    }
    void TearDown() override { owner.DestroyWindow(); }

    test_support::ScopedFixedPitchScreen screen{800, 600};
    test_support::TempDir dir{"shared-tooltip"};
    test_support::ScopedEnv home{"VISTRELLE_HOME", dir / "home"};
    CWnd owner, tool;
};

}  // namespace

TEST_F(SharedToolTipTest, SkinnedControlsRegisterWithTheApplicationsTip) {
    CMyApp app;
    CToolTipCtrl* tip = app.CreateSharedToolTip(&owner);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(app.SharedToolTip(), tip);
    EXPECT_NE(tip->GetStyle() & TTS_ALWAYSTIP, 0u);
    EXPECT_NE(tip->GetStyle() & TTS_NOPREFIX, 0u);
    RegisterSkinTooltip(tool.m_hWnd, "Import photos and videos");
    EXPECT_EQ(tip->GetToolCount(), 1);
    EXPECT_EQ(tip->GetText(&tool), "Import photos and videos");

    // Made again, the first one goes and the new one takes the tips.
    CToolTipCtrl* second = app.CreateSharedToolTip(&owner);
    ASSERT_NE(second, nullptr);
    RegisterSkinTooltip(tool.m_hWnd, "Export");
    EXPECT_EQ(second->GetToolCount(), 1);

    app.DestroySharedToolTip();
    EXPECT_EQ(app.SharedToolTip(), nullptr);
    RegisterSkinTooltip(tool.m_hWnd, "Nowhere");  // the skin library holds no tip any more
}

TEST_F(SharedToolTipTest, TheApplicationsEndTakesTheTipBackFromTheSkinLibrary) {
    {
        CMyApp app;
        ASSERT_NE(app.CreateSharedToolTip(&owner), nullptr);
    }
    RegisterSkinTooltip(tool.m_hWnd, "After the end");  // would reach a freed control
}
