// The account dialogs against the fake account server: the change dialog's input checks and the server's
// answers, the reset dialog's answers, and the free cloud space text.
#include <gtest/gtest.h>

#include <string>

#include "cloud/client/S3Storage.h"
#include "cloud_ui/PasswordDialogs.h"
#include "cloud_ui/tests/account_window_support.h"
#include "shell/popups/BalloonMsg.h"
#include "tests/support/LanguageModule.h"

namespace cloud::ui {
namespace {

using testing::AccountWindowScope;
using testing::RunDriven;

TEST(FreeCloudSpaceTest, QuotaLessTheLibrary) {
    // 1572864 bytes are 1.5 MB, so 1024 MB less 1.5 MB leaves 1022.5 MB.
    EXPECT_EQ(FreeCloudSpaceText(1024, 1572864), "1022.5 MB");
    // A library of exactly the quota leaves nothing, and the text then has no decimals.
    EXPECT_EQ(FreeCloudSpaceText(500, 500ll << 20), "0 MB");
    // 600 MB in a quota of 500 MB would be -100 MB; the text stops at zero instead of going
    // negative.
    EXPECT_EQ(FreeCloudSpaceText(500, 600ll << 20), "0 MB");
    EXPECT_EQ(FreeCloudSpaceText(0, 0), "0 MB");
}

class PasswordDialogTest : public ::testing::Test {
  protected:
    // The ASSERT lines end the setup at the first failure, so no dialog is run against a server
    // that did not start or without its language texts.
    void SetUp() override {
        ASSERT_TRUE(scope_.server.Started()) << scope_.server.Error();
        ASSERT_TRUE(language_.Loaded());
        storage_ = CS3Storage::Acquire();
        scope_.closeCommand = IDCANCEL;
    }
    void TearDown() override { CS3Storage::Release(); }

    // Fills the change dialog and presses OK; whether a balloon came up, the dialog's result.
    int Change(CChangePWDlg& dialog, const std::string& current, const std::string& fresh,
               const std::string& confirmation, bool* balloon) {
        // Names the dialog for the length of this run and is cleared again below, because the
        // dialog belongs to the caller and is destroyed before the scope is.
        scope_.windowUnderTest = &dialog;
        const int result = RunDriven(
            dialog, [&] { return static_cast<int>(dialog.DoModal()); },
            [&] {
                ::SetWindowTextA(::GetDlgItem(dialog.m_hWnd, CChangePWDlg::kCurrentBox), current.c_str());
                ::SetWindowTextA(::GetDlgItem(dialog.m_hWnd, CChangePWDlg::kNewBox), fresh.c_str());
                ::SetWindowTextA(::GetDlgItem(dialog.m_hWnd, CChangePWDlg::kConfirmBox),
                                 confirmation.c_str());
                // Sent, not posted: the OK handler has finished when the call returns, so the next
                // line reads the balloon that this press caused.
                dialog.SendMessage(WM_COMMAND, IDOK);
                *balloon = CBalloonMsg::IsShown();
                // Closes a dialog that OK left open, which then gives IDCANCEL. If OK has already
                // ended the dialog, its result stays IDOK, and that is how the callers tell the
                // two apart.
                dialog.PostMessage(WM_COMMAND, IDCANCEL);
            },
            IDCANCEL);
        scope_.windowUnderTest = nullptr;
        return result;
    }

    AccountWindowScope scope_;
    test_support::ScopedLanguageModule language_;
    CS3Storage* storage_ = nullptr;
};

TEST_F(PasswordDialogTest, ChangeChecksItsInputsFirst) {
    struct Case {
        const char* what;
        std::string current, fresh, confirmation;
    };
    // Each case breaks one rule and keeps the others. "fivef" is one character short of the six
    // that "sixsix" has, and the last case differs from the new password just in the case of its
    // final letter.
    for (const Case& c :
         {Case{"empty current", "", "sixsix", "sixsix"}, Case{"five characters", "old", "fivef", "fivef"},
          Case{"same as before", "sixsix", "sixsix", "sixsix"},
          Case{"confirmation differs", "old", "sixsix", "sixsiX"}}) {
        CChangePWDlg dialog(&scope_.owner, "me@example.com");
        bool balloon = false;
        EXPECT_EQ(Change(dialog, c.current, c.fresh, c.confirmation, &balloon), IDCANCEL) << c.what;
        EXPECT_TRUE(balloon) << c.what;
    }
    // Checked after all four cases: a refused input must not reach the server at all, not even
    // with a request that the server would turn down.
    EXPECT_TRUE(scope_.server.Requests().empty());
}

TEST_F(PasswordDialogTest, ChangeTakesTheNewPasswordOnSuccess) {
    scope_.server.SetReply("changepasswd_do.php", "0");
    CChangePWDlg dialog(&scope_.owner, "me@example.com");
    // Starts as true so that the check for false below can pass only if the helper has written to
    // it.
    bool balloon = true;
    EXPECT_EQ(Change(dialog, "old", "sixsix", "sixsix", &balloon), IDOK);
    EXPECT_FALSE(balloon);
    EXPECT_TRUE(dialog.Succeeded());
    EXPECT_EQ(dialog.NewPassword(), "sixsix");
    // The address is sent percent-encoded, with "@" as %40 and "." as %2E. The old password goes
    // as pw and the new one as npw; the confirmation is compared in the dialog and not sent.
    EXPECT_EQ(scope_.server.RequestsTo("changepasswd_do.php").at(0).body,
              "e=me%40example%2Ecom&pw=old&npw=sixsix");
}

TEST_F(PasswordDialogTest, ChangeRefusedShowsTheServerAnswerAndStays) {
    // With this answer OK does not end the dialog, so the cancel posted by Change does, hence
    // IDCANCEL. The refusal comes as a message box, and NewPassword must stay empty so that a
    // caller cannot take over a password the server did not accept.
    scope_.server.SetReply("changepasswd_do.php", "201");
    CChangePWDlg dialog(&scope_.owner, "me@example.com");
    bool balloon = true;
    EXPECT_EQ(Change(dialog, "wrong", "sixsix", "sixsix", &balloon), IDCANCEL);
    ASSERT_EQ(scope_.boxes.size(), 1u);
    EXPECT_EQ(scope_.boxes[0], "The user does not exist, or you type the wrong password.");
    EXPECT_TRUE(dialog.NewPassword().empty());
}

TEST_F(PasswordDialogTest, ResetAnswers) {
    struct Case {
        std::string reply;
        int result;
        std::string box;
    };
    // "201" ends the dialog with IDOK like a success, although a box says that the user does not
    // exist. "9" shows a box too but does not give IDOK, so the result alone does not tell whether
    // a reset took place.
    for (const Case& c : {Case{"0", IDOK, ""}, Case{"201", IDOK, "The user does not exist."},
                          Case{"9", IDCANCEL, "Server encountered an internal error."}}) {
        scope_.server.SetReply("resetpasswd_do.php", c.reply);
        // The scope is shared by the three cases, so a box from the case before would otherwise be
        // compared with this one's text.
        scope_.boxes.clear();
        CForgotPWDlg dialog(&scope_.owner, "me@example.com");
        scope_.windowUnderTest = &dialog;
        const int result = RunDriven(
            dialog, [&] { return static_cast<int>(dialog.DoModal()); },
            [&] { dialog.PostMessage(WM_COMMAND, IDOK); }, IDCANCEL);
        scope_.windowUnderTest = nullptr;
        EXPECT_EQ(result, c.result) << c.reply;
        // No box at all counts as the empty text, which is what the success case expects.
        EXPECT_EQ(scope_.boxes.empty() ? "" : scope_.boxes[0], c.box) << c.reply;
    }
    EXPECT_EQ(scope_.server.RequestsTo("resetpasswd_do.php").at(0).body, "e=me%40example%2Ecom");
}

}  // namespace
}  // namespace cloud::ui
