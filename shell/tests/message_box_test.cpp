// The skinned question box on the English skin's container "messagebox": its answers by key, button and
// close box, its button sets, its size for its text and its place over the owner. Headless.
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/Headless.h"
#include "shell/popups/SkinMessageBox.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/HeadlessScreen.h"

// Lets gtest show corner coordinates when a CRect comparison fails, for example
// (220,245)-(580,355). It has to sit outside the unnamed namespace, because gtest finds PrintTo
// through the namespace of CRect itself.
inline void PrintTo(const CRect& r, std::ostream* os) {
    *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace {

namespace headless = platform::ui::headless;

// What the test does once the box is up (from a timer of the box's modal loop).
std::function<void(CSkinMessageBox&)> gWhileUp;
// Set only while Run is inside DoModal. A timer callback takes no user pointer, so the box reaches
// it through this global.
CSkinMessageBox* gBox = nullptr;
// The box's place on the screen, kept here because the window is gone by the time Run returns.
CRect gBoxRect;

void CALLBACK ActWhileUp(HWND, UINT, UINT_PTR timer, DWORD) {
    // Killed first, so the action runs once even if it pumps messages or the box stays up longer
    // than another 10 ms.
    KillTimer(nullptr, timer);
    if (!gBox || !gBox->GetSafeHwnd()) return;
    // Measured before the action, which may close the box.
    gBox->GetWindowRect(&gBoxRect);
    gWhileUp(*gBox);
}

class MessageBoxTest : public ::testing::Test {
  protected:
    MessageBoxTest() {
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        m_owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, CRect(200, 150, 600, 450),
                         nullptr, 0);
    }
    ~MessageBoxTest() override {
        m_owner.DestroyWindow();
        SetSkinFolder("");
    }

    // The timer is armed before DoModal because DoModal blocks until the box is answered; the
    // box's own message loop then delivers the tick. Clearing gBox afterwards turns a late tick
    // into a no-op.
    int Run(CSkinMessageBox& box, std::function<void(CSkinMessageBox&)> whileUp) {
        gBox = &box;
        gWhileUp = std::move(whileUp);
        SetTimer(nullptr, 0, 10, ActWhileUp);
        const int result = box.DoModal(&m_owner);
        gBox = nullptr;
        return result;
    }
    // Clicks the centre of a button of the box (screen coordinates).
    static void ClickButton(CSkinMessageBox& box, const char* name) {
        CGraphButton* button = box.Layout()->GetButton(name);
        // A failed ASSERT returns from this helper only, not from the test that called it.
        ASSERT_TRUE(button && button->GetSafeHwnd());
        CRect r;
        button->GetWindowRect(&r);
        headless::Click(r.left + r.Width() / 2, r.top + r.Height() / 2);
    }

    // Declared before m_owner, so the screen exists before the owner window is created and
    // outlives it.
    test_support::ScopedFixedPitchScreen m_screen{800, 600};
    CWnd m_owner;
};

// The answer is 1 for accept and 2 for decline. The layout name of a button does not fix its
// answer: "Cancel" gives 2 in the Yes/No set but 1 in the login set, where it is the Login button.
TEST_F(MessageBoxTest, AnswersByKeyButtonAndCloseBox) {
    struct Case {
        const char* what;
        int buttonSet;
        std::function<void(CSkinMessageBox&)> act;
        int result;
    };
    const Case cases[] = {
        {"Enter", CSkinMessageBox::kYesNo, [](CSkinMessageBox&) { headless::PressKey(VK_RETURN); }, 1},
        {"Escape", CSkinMessageBox::kYesNo, [](CSkinMessageBox&) { headless::PressKey(VK_ESCAPE); }, 2},
        {"Yes", CSkinMessageBox::kYesNo, [](CSkinMessageBox& b) { ClickButton(b, "OK"); }, 1},
        {"No", CSkinMessageBox::kYesNo, [](CSkinMessageBox& b) { ClickButton(b, "Cancel"); }, 2},
        {"close box", CSkinMessageBox::kYesNo, [](CSkinMessageBox& b) { ClickButton(b, "Close"); }, 2},
        {"Login", CSkinMessageBox::kLogin, [](CSkinMessageBox& b) { ClickButton(b, "Cancel"); }, 1},
        {"close box of the login set", CSkinMessageBox::kLogin,
         [](CSkinMessageBox& b) { ClickButton(b, "Close"); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSkinMessageBox box;
        box.m_title = "Delete";
        box.m_message = "Delete the selected media from the library?";
        box.m_buttonSet = c.buttonSet;
        EXPECT_EQ(Run(box, c.act), c.result);
        // A modal box disables its owner while it runs, so each way of closing must enable it
        // again.
        EXPECT_TRUE(m_owner.IsWindowEnabled());
    }
}

TEST_F(MessageBoxTest, TheLoginSetDisablesOkAndNamesItsButtons) {
    CSkinMessageBox box;
    box.m_message = "Log in to see the cloud library.";
    box.m_buttonSet = CSkinMessageBox::kLogin;
    // Starts as true so that the test fails if the action never runs.
    bool okEnabled = true;
    Run(box, [&](CSkinMessageBox& b) {
        okEnabled = b.Layout()->GetButton("OK")->IsWindowEnabled();
        ClickButton(b, "OK");  // ignored: the box stays up
        // Ends the modal loop, which the click on the disabled button leaves running. Posting lets
        // the callback return before the box closes.
        b.PostMessage(WM_COMMAND, 102);
    });
    EXPECT_FALSE(okEnabled);
}

// Both calls must return -1 without entering a modal loop. That is why they skip Run: no timer is
// there to close a box that did appear.
TEST_F(MessageBoxTest, WithoutMessageOrOwnerItIsNotShown) {
    CSkinMessageBox empty;
    EXPECT_EQ(empty.DoModal(&m_owner), -1);
    CSkinMessageBox orphan;
    orphan.m_message = "text";
    EXPECT_EQ(orphan.DoModal(nullptr), -1);
}

// The first case centres a 360 by 110 box on the owner's middle (400,300): left 400 - 180 = 220,
// top 300 - 55 = 245. A hundred characters need 100 * 5 + 80 = 580 pixels. At the right edge the
// centred box would span 520 to 880, so it moves left to end at 800. At 1080 pixels it cannot fit,
// and its left edge stays at 0.
TEST_F(MessageBoxTest, SizedToItsTextAndCentredOnItsOwnerWithinTheScreen) {
    struct Case {
        const char* what;
        std::string message;
        CRect owner;
        CRect box;
    };
    // Fixed pitch: a character of the -10 font is 5 pixels wide.
    const Case cases[] = {
        {"short text: the skin's width", "Delete?", CRect(200, 150, 600, 450), CRect(220, 245, 580, 355)},
        {"long text: its width + 80", std::string(100, 'x'), CRect(200, 150, 600, 450),
         CRect(110, 245, 690, 355)},
        {"owner at the right edge", "Delete?", CRect(600, 450, 800, 600), CRect(440, 470, 800, 580)},
        {"wider than the screen", std::string(200, 'x'), CRect(200, 150, 600, 450), CRect(0, 245, 1080, 355)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_owner.MoveWindow(c.owner.left, c.owner.top, c.owner.Width(), c.owner.Height());
        CSkinMessageBox box;
        box.m_message = c.message;
        EXPECT_EQ(Run(box, [](CSkinMessageBox& b) { b.PostMessage(WM_COMMAND, 101); }), 1);
        EXPECT_EQ(gBoxRect, c.box);
    }
}

}  // namespace
