// The cloud library reminder on the headless screen: shown only in the cloud library, one popup however
// often the flag is set, docked over the status line at its anchor, hidden and shown again, gone when the
// flag is cleared.
#include <gtest/gtest.h>

#include "frame/WebDbReminder.h"
#include "platform/ui/Headless.h"
#include "shell/app/LibraryMode.h"
#include "shell/popups/TipPopupWnd.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/HeadlessScreen.h"

namespace {

class WebDbReminderTest : public ::testing::Test {
  protected:
    WebDbReminderTest() {
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        m_frame.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600),
                         nullptr, 0);
    }
    ~WebDbReminderTest() override {
        SetCloudLibraryShown(false);
        m_frame.DestroyWindow();
        SetSkinFolder("");
    }
    test_support::ScopedFixedPitchScreen m_screen{1024, 768};
    CWnd m_frame;
};

TEST_F(WebDbReminderTest, OnlyTheCloudLibraryIsReminded) {
    CWebDbReminder reminder(m_frame);
    SetCloudLibraryShown(false);
    reminder.SetDirty(true, false, POINT{20, 595});
    EXPECT_FALSE(reminder.Dirty());
    EXPECT_EQ(reminder.Popup(), nullptr);
}

TEST_F(WebDbReminderTest, OnePopupDockedAtTheAnchorUntilCleared) {
    CWebDbReminder reminder(m_frame);
    reminder.SetDirty(true, true, POINT{20, 595});
    ASSERT_TRUE(reminder.Dirty());
    CTipPopupWnd* popup = reminder.Popup();
    ASSERT_TRUE(popup && popup->GetSafeHwnd());
    EXPECT_TRUE(popup->IsWindowVisible());
    CRect at;
    popup->GetWindowRect(&at);
    EXPECT_EQ(at.left, 20);
    EXPECT_EQ(at.bottom, 595);
    // Set again: the balloon again, not a second popup.
    reminder.SetDirty(true, true, POINT{40, 500});
    EXPECT_EQ(reminder.Popup(), popup);
    popup->GetWindowRect(&at);
    EXPECT_EQ(at.left, 20);

    reminder.Show(false, POINT{20, 595});
    EXPECT_FALSE(popup->IsWindowVisible());
    reminder.Show(true, POINT{60, 590});
    EXPECT_TRUE(popup->IsWindowVisible());
    popup->GetWindowRect(&at);
    EXPECT_EQ(at.left, 60);

    reminder.SetDirty(false, true, POINT{20, 595});
    EXPECT_FALSE(reminder.Dirty());
    EXPECT_EQ(reminder.Popup(), nullptr);
    reminder.Show(true, POINT{20, 595});  // nothing to show
    EXPECT_EQ(reminder.Popup(), nullptr);
}

}  // namespace
