// The register window against the fake account server: the input checks and their limits, an address that
// already has an account (refused before register_do.php), a registration handed back to the login window's
// caller, and the confirmation box being a control of its own.
#include <gtest/gtest.h>

#include <string>

#include "cloud/client/S3Storage.h"
#include "cloud_ui/RegisterWnd.h"
#include "cloud_ui/tests/account_window_support.h"
#include "platform/ui/Headless.h"
#include "shell/popups/BalloonMsg.h"

namespace cloud::ui {
namespace {

using testing::AccountWindowScope;
using testing::RunDriven;

// The defaults pass every input check, so a test changes just the field it is about and a refusal
// can be put down to that field.
struct Inputs {
    std::string email = "new@example.com";
    std::string nickname = "Neo";
    std::string password = "sixsix";
    std::string confirmation = "sixsix";
};

class RegisterWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(scope_.server.Started()) << scope_.server.Error();
        storage_ = CS3Storage::Acquire();
    }
    void TearDown() override { CS3Storage::Release(); }

    // Types the inputs and registers; the window's end code. `balloon` tells whether an input balloon came
    // up.
    int Register(const Inputs& inputs, bool* balloon = nullptr, CRegisterWnd* window = nullptr) {
        // Used when the caller passes no window. A test that wants to read Email() or Password()
        // afterwards passes its own, since this one is gone when the method returns.
        CRegisterWnd local("");
        CRegisterWnd& wnd = window ? *window : local;
        // Set for this run and cleared before returning, as the window may be the local one above
        // and the scope lives on.
        scope_.windowUnderTest = &wnd;
        const int result = RunDriven(
            wnd, [&] { return wnd.DoModal(&scope_.owner, 10, 10, -1, -1, FALSE); },
            [&] {
                wnd.EmailBox().SetWindowText(inputs.email.c_str());
                wnd.NicknameBox().SetWindowText(inputs.nickname.c_str());
                wnd.PasswordBox().SetWindowText(inputs.password.c_str());
                wnd.ConfirmBox().SetWindowText(inputs.confirmation.c_str());
                // Sent so that the register command has been handled before the balloon is read.
                // The close command after it is posted and so comes later: a registration that
                // succeeded keeps its end code 1, and any other run ends with 2.
                wnd.SendMessage(WM_COMMAND, CRegisterWnd::kRegisterCommand);
                if (balloon) *balloon = CBalloonMsg::IsShown();
                // A run that did not end by itself is closed.
                wnd.PostMessage(WM_COMMAND, CRegisterWnd::kCloseCommand);
            });
        scope_.windowUnderTest = nullptr;
        return result;
    }

    AccountWindowScope scope_;
    CS3Storage* storage_ = nullptr;
};

TEST_F(RegisterWindowTest, InputChecksAtTheirLimits) {
    // Here the server would accept every registration: "1" says the address is free and "0" that
    // the account was made. A refusal in the cases below can then come only from the window's own
    // checks.
    scope_.server.SetReply("usercheck_do.php", "1");
    scope_.server.SetReply("register_do.php", "0");
    struct Case {
        const char* what;
        Inputs inputs;
        bool refused;
    };
    Inputs shortNickname, shortPassword, mismatch, badEmail;
    // Four characters as typed but two once the spaces are trimmed, so this is refused only if the
    // length is taken after trimming.
    shortNickname.nickname = " Ne ";
    // Both boxes get the short password. If just one did, the differing confirmation could cause
    // the balloon and the length check would go untested.
    shortPassword.password = shortPassword.confirmation = "fivef";
    // Differs from "sixsix" in the case of the last letter, so the comparison has to be exact.
    mismatch.confirmation = "sixsiX";
    // The part after the "@" has no dot, which is enough for the address to be refused.
    badEmail.email = "new@example";
    for (const Case& c :
         {Case{"nickname of 2", shortNickname, true}, Case{"password of 5", shortPassword, true},
          Case{"confirmation differs by case", mismatch, true}, Case{"bad e-mail", badEmail, true},
          Case{"nickname of 3 and password of 6", Inputs{}, false}}) {
        bool balloon = false;
        const int result = Register(c.inputs, &balloon);
        EXPECT_EQ(balloon, c.refused) << c.what;
        // 1 is the end code of a registration, 2 that of the close command which Register posts
        // after a refusal.
        EXPECT_EQ(result, c.refused ? 2 : 1) << c.what;
    }
    // Five runs, one request: the four refused ones stop before register_do.php, and the last
    // shows that a nickname of 3 and a password of 6 are just long enough.
    EXPECT_EQ(scope_.server.RequestsTo("register_do.php").size(), 1u);
    EXPECT_TRUE(scope_.boxes.empty());
}

TEST_F(RegisterWindowTest, RegistrationHandsBackTheAddressAndPassword) {
    scope_.server.SetReply("usercheck_do.php", "1");
    scope_.server.SetReply("register_do.php", "0");
    CRegisterWnd window("");
    Inputs inputs;
    // Spaces around the address and the nickname must be gone both in what the caller gets back
    // and in what the server receives. The password has none here, so this test says nothing about
    // trimming it.
    inputs.email = "  new@example.com ";
    inputs.nickname = "  Neo  ";
    ASSERT_EQ(Register(inputs, nullptr, &window), 1);
    EXPECT_EQ(window.Email(), "new@example.com");
    EXPECT_EQ(window.Password(), "sixsix");
    const auto requests = scope_.server.RequestsTo("register_do.php");
    ASSERT_EQ(requests.size(), 1u);
    // The nickname travels in the field "fn", already trimmed.
    EXPECT_EQ(requests[0].Field("fn"), "Neo");
    EXPECT_EQ(requests[0].Field("pw"), "sixsix");
}

TEST_F(RegisterWindowTest, TakenAddressIsABalloonAndNoRegistration) {
    scope_.server.SetReply("usercheck_do.php", "200");
    // A success is scripted on purpose. If the window did register after the refused address, it
    // would end with 1 and the request list would not be empty, so the mistake would show.
    scope_.server.SetReply("register_do.php", "0");
    bool balloonAfterTask = false;
    CRegisterWnd window("");
    scope_.windowUnderTest = &window;
    const int result = RunDriven(
        window, [&] { return window.DoModal(&scope_.owner, 10, 10, -1, -1, FALSE); },
        [&] {
            const Inputs inputs;
            window.EmailBox().SetWindowText(inputs.email.c_str());
            window.NicknameBox().SetWindowText(inputs.nickname.c_str());
            window.PasswordBox().SetWindowText(inputs.password.c_str());
            window.ConfirmBox().SetWindowText(inputs.confirmation.c_str());
            window.SendMessage(WM_COMMAND, CRegisterWnd::kRegisterCommand);
            // Read right after the command was sent, so the address check and its answer have been
            // handled within that call. Unlike the input checks, this balloon appears after a
            // request to the server.
            balloonAfterTask = CBalloonMsg::IsShown();
            window.PostMessage(WM_COMMAND, CRegisterWnd::kCloseCommand);
        });
    // The window stayed open after the balloon and was ended by the posted close command.
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(balloonAfterTask);
    EXPECT_TRUE(scope_.boxes.empty());
    EXPECT_EQ(scope_.server.RequestsTo("usercheck_do.php").size(), 1u);
    EXPECT_TRUE(scope_.server.RequestsTo("register_do.php").empty());
}

TEST_F(RegisterWindowTest, ServerFailureIsAMessageAndTheWindowStays) {
    scope_.server.SetReply("usercheck_do.php", "1");
    // The address check passes and the registration itself fails. That gives a message box, not a
    // balloon, and the window stays open until Register closes it with 2.
    scope_.server.SetReply("register_do.php", "9");
    EXPECT_EQ(Register(Inputs{}), 2);
    ASSERT_EQ(scope_.boxes.size(), 1u);
    EXPECT_EQ(scope_.boxes[0], "Server encountered an internal error.");
}

TEST_F(RegisterWindowTest, ConfirmationBoxIsAControlOfItsOwn) {
    CRegisterWnd window("pre@example.com");
    // Filled while the window is up, because the boxes have no window handles to ask once DoModal
    // has returned.
    std::string email;
    bool distinct = false;
    RunDriven(
        window, [&] { return window.DoModal(&scope_.owner, 10, 10, -1, -1, FALSE); },
        [&] {
            email = window.EmailBox().GetWindowText();
            // Looks up each box by its id and compares it with the member's handle. If the two
            // boxes shared one id, both lookups would find the same box and one of the comparisons
            // would fail.
            distinct =
                ::GetDlgItem(window.m_hWnd, CRegisterWnd::kPasswordBoxId) == window.PasswordBox().m_hWnd &&
                ::GetDlgItem(window.m_hWnd, CRegisterWnd::kConfirmBoxId) == window.ConfirmBox().m_hWnd;
            window.PostMessage(WM_COMMAND, CRegisterWnd::kCloseCommand);
        });
    EXPECT_EQ(email, "pre@example.com");
    EXPECT_TRUE(distinct);
}

// The window as the user sees it: the dark title strip, four white boxes (the e-mail given filled in) and the
// two links. The picture is kept beside the test's files.
TEST_F(RegisterWindowTest, DrawsItsBoxesAndLinks) {
    CRegisterWnd window("pre@example.com");
    platform::ui::headless::Image image;
    RunDriven(
        window, [&] { return window.DoModal(&scope_.owner, 10, 10, -1, -1, FALSE); },
        [&] {
            // Paints what is still pending, so the capture does not miss parts that have not been
            // drawn yet.
            window.UpdateWindow();
            image = platform::ui::headless::CaptureWindow(window.m_hWnd);
            platform::ui::headless::WritePng(image, scope_.home / "register.png");
            window.PostMessage(WM_COMMAND, CRegisterWnd::kCloseCommand);
        });
    ASSERT_EQ(image.width, 380);
    ASSERT_EQ(image.height, 360);
    // A point in the title strip at half the width of 380.
    EXPECT_EQ(image.At(190, 14), 0x262b38u);
    // Rows of three boxes, sampled near their right end. The rows lie 48 apart except for the gap
    // at 148, which is the e-mail box: it holds text and is looked at separately below.
    for (int y : {100, 196, 244})
        EXPECT_EQ(image.At(340, y), 0xffffffu) << y;
    // Counts the pixels that are not white in an area of 170 by 18 within the e-mail box. More
    // than 20 of the 3060 proves that text was drawn without tying the test to the exact shape of
    // the letters.
    int emailInk = 0;
    for (int x = 30; x < 200; ++x)
        for (int y = 140; y < 158; ++y)
            if (image.At(x, y) != 0xffffffu) ++emailInk;
    EXPECT_GT(emailInk, 20);
}

}  // namespace
}  // namespace cloud::ui
