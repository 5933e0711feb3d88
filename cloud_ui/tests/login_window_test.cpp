// The login window on a headless screen against the fake TLS account server and s3rver: a login downloads
// the packed cloud library and opens it; a new account opens an empty one; refusals and input errors keep the
// window open; an unsynced cloud library is moved aside, never dropped; the remembered password follows the
// exact text typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "cloud/account/CloudLibrarySession.h"
#include "cloud/account/LoginProfile.h"
#include "cloud/account/SavedPassword.h"
#include "cloud/client/AccountInfo.h"
#include "cloud/client/CloudTexts.h"
#include "cloud/client/S3Storage.h"
#include "cloud/client/SecureTransfer.h"
#include "cloud/s3/S3Endpoints.h"
#include "cloud/s3/S3Operations.h"
#include "cloud/tests/CloudWorkerSupport.h"
#include "cloud/tests/FaultProxy.h"
#include "cloud/tests/S3rverProcess.h"
#include "cloud_ui/LoginWnd.h"
#include "cloud_ui/tests/account_window_support.h"
#include "core/db/MediaDb.h"
#include "platform/base/MessageBox.h"
#include "platform/system/LzmaFile.h"
#include "platform/ui/Afx.h"
#include "platform/ui/Headless.h"
#include "shell/popups/BalloonMsg.h"
#include "shell/popups/TipPopupWnd.h"
#include "shell/skin/SkinContainer.h"
#include "tests/support/Commands.h"
#include "tests/support/Env.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace cloud::ui {
namespace {

using cloud::testing::FakeAccountServer;
using cloud::testing::S3rverProcess;
using test_support::Quote;
using test_support::RunCommand;
using test_support::TempDir;
using testing::AccountWindowScope;
using testing::RunDriven;

constexpr const char* kShared = "shared-us";
constexpr const char* kLoginReply = "0 1 42 pfx S3RVER S3RVER us 500";

std::string Sql(const std::string& db, const std::string& statement) {
    return RunCommand("sqlite3 " + Quote(db) + " " + Quote(statement)).output;
}

class LoginWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!s3rver_.Started()) VISTRELLE_FAIL_MISSING(s3rver_.Error());
        ASSERT_TRUE(scope_.server.Started()) << scope_.server.Error();
        const std::string host = s3rver_.EndpointHost();
        s3::SetEndpointHosts({host, host, host, host});
        SetSecureTransfer(false);
        CS3Storage::SetSharedBucketNames(kShared, "shared-eu");
        storage_ = CS3Storage::Acquire();
        ASSERT_EQ(storage_->EnsureInitialized(), 0);
        storage_->SetLocation("us");
        storage_->SetKeyPair(S3rverProcess::kAccessKeyId, S3rverProcess::kSecretAccessKey, false);
        std::string made;
        ASSERT_EQ(storage_->CreateBucket(kShared, &made, nullptr), s3::S3Status::OK);
        storage_->SetKeyPair(S3rverProcess::kAccessKeyId, S3rverProcess::kSecretAccessKey, true);

        std::filesystem::create_directories(libraryFolder_);
        ASSERT_TRUE(library_.Open(libraryFolder_.c_str()));
        scope_.server.SetReply("login_do.php", kLoginReply);
    }
    void TearDown() override {
        library_.CloseWebDatabase();
        library_.Close();
        CS3Storage::Release();
        s3::ResetEndpointHosts();
        SetSecureTransfer(true);
    }

    // Runs the window; `fill` acts on it once it is up.
    int RunLogin(const std::function<void(CLoginWnd&)>& fill) {
        CLoginWnd login(&library_, [this] { return libraryUnsynced_; });
        scope_.windowUnderTest = &login;
        const int result = RunDriven(
            login, [&] { return login.Run(&scope_.owner, 10, 10, false); }, [&] { fill(login); });
        scope_.windowUnderTest = nullptr;
        return result;
    }
    static std::function<void(CLoginWnd&)> Type(const std::string& email, const std::string& password,
                                                bool closeAfter = false) {
        return [=](CLoginWnd& login) {
            login.EmailBox().SetWindowText(email.c_str());
            login.PasswordBox().SetWindowText(password.c_str());
            login.PostMessage(WM_COMMAND, CLoginWnd::kLoginCommand);
            if (closeAfter) login.PostMessage(WM_COMMAND, CLoginWnd::kCloseCommand);
        };
    }

    // Puts a packed cloud library holding one tag named `tag` as the account's library object.
    void PutCloudLibrary(const std::string& tag, const std::string& digest = {}) {
        const TempDir source("cloud-source");
        MediaDb other;
        ASSERT_TRUE(other.Open(source.Path().c_str()));
        ASSERT_TRUE(other.OpenWebDatabase());
        other.GetConnection(TRUE)->Execute(
            ("insert into Tbl_Media(key, title) values('k1', '" + tag + "');").c_str());
        other.CloseWebDatabase();
        other.Close();
        ASSERT_TRUE(platform::LzmaFileCompress(source / "webdb", source / "webdb.zzz"));
        std::ifstream in(source / "webdb.zzz", std::ios::binary);
        const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (digest.empty()) {
            ASSERT_EQ(cloud::testing::PutObjectBytes(*storage_, "m/pfx", body), s3::S3Status::OK);
            return;
        }
        s3::S3PutOptions options;
        options.metadata = {{"sha256", digest}};
        ASSERT_EQ(cloud::testing::PutObjectBytes(*storage_, "m/pfx", body, &options), s3::S3Status::OK);
    }
    std::string WebDb() const { return libraryFolder_ + "/webdb"; }

    AccountWindowScope scope_;
    S3rverProcess s3rver_;
    AccountInfoHold account_;
    CS3Storage* storage_ = nullptr;
    std::string libraryFolder_ = scope_.home / "library";
    MediaDb library_;
    bool libraryUnsynced_ = false;  // what the login window's logout is told of the cloud library
    std::vector<std::string>& boxes_ = scope_.boxes;
    FakeAccountServer& accountServer_ = scope_.server;
};

TEST(EmailCheckTest, WholeAddressesOnly) {
    struct Case {
        const char* text;
        bool valid;
    };
    for (const Case& c :
         {Case{"me@example.com", true}, Case{"a.b-c_d@x-y.co.uk", true}, Case{"me@example", false},
          Case{"", false}, Case{"me@@example.com", false}, Case{"me @example.com", false},
          Case{"me@exa_mple.com", false}, Case{"me@example.com\n", false}})
        EXPECT_EQ(IsValidEmail(c.text), c.valid) << c.text;
}

TEST_F(LoginWindowTest, LoginDownloadsAndOpensTheCloudLibrary) {
    PutCloudLibrary("from the cloud");
    EXPECT_EQ(RunLogin(Type("  me@example.com  ", "pw")), 1) << (boxes_.empty() ? "" : boxes_.back());
    EXPECT_TRUE(account_->IsLoggedIn());
    EXPECT_EQ(account_->KeyPrefix(), "pfx");
    ASSERT_NE(library_.GetConnection(TRUE), nullptr);
    EXPECT_EQ(Sql(WebDb(), "select title from Tbl_Media;"), "from the cloud\n");
    EXPECT_FALSE(std::filesystem::exists(WebDb() + ".zzz"));
    EXPECT_EQ(accountServer_.RequestsTo("login_do.php").at(0).Field("e"), "me%40example%2Ecom");
    // Remembering is off: nothing was stored.
    EXPECT_FALSE(ReadSavedPassword("me@example.com"));
}

TEST_F(LoginWindowTest, NewAccountOpensAnEmptyCloudLibrary) {
    EXPECT_EQ(RunLogin(Type("new@example.com", "pw")), 1) << (boxes_.empty() ? "" : boxes_.back());
    ASSERT_NE(library_.GetConnection(TRUE), nullptr);
    EXPECT_EQ(Sql(WebDb(), "select count(*) from Tbl_Media;"), "0\n");
}

// Only the service's NoSuchKey starts an empty library: a refused or otherwise failed download of the library
// refuses the login with the service's message, and the library in the cloud stays as it was.
TEST_F(LoginWindowTest, AFailedLibraryDownloadRefusesTheLogin) {
    PutCloudLibrary("from the cloud");
    cloud::testing::FaultProxy proxy(s3rver_.Port());
    ASSERT_TRUE(proxy.Started()) << proxy.Error();
    const std::string host = proxy.EndpointHost();
    s3::SetEndpointHosts({host, host, host, host});
    struct Case {
        const char* action;
        std::string shown;
    };
    for (const Case& c : {Case{"403:AccessDenied", "Access to the object is refused."},
                          Case{"403:ExpiredToken", "Access to the object is refused."},
                          Case{"403", kTextLibraryRefused}, Case{"404", kTextServerInternal}}) {
        SCOPED_TRACE(c.action);
        proxy.Clear();
        proxy.Add("GET", "/m/pfx", c.action, 0);
        boxes_.clear();
        EXPECT_EQ(RunLogin(Type("me@example.com", "pw")), 2);
        ASSERT_FALSE(boxes_.empty());
        EXPECT_EQ(boxes_.front(), c.shown);
        EXPECT_FALSE(account_->IsLoggedIn());
        EXPECT_EQ(library_.GetConnection(TRUE), nullptr);
        EXPECT_FALSE(std::filesystem::exists(WebDb()));
    }
    proxy.Clear();
    boxes_.clear();
    EXPECT_EQ(RunLogin(Type("me@example.com", "pw")), 1) << (boxes_.empty() ? "" : boxes_.back());
    EXPECT_EQ(Sql(WebDb(), "select title from Tbl_Media;"), "from the cloud\n");
}

// The digest stored beside the packed library must match the bytes that arrived, or the login is refused.
TEST_F(LoginWindowTest, ALibraryWhoseDigestDoesNotMatchRefusesTheLogin) {
    PutCloudLibrary("from the cloud", std::string(64, '0'));
    EXPECT_EQ(RunLogin(Type("me@example.com", "pw")), 2);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.front(), kTextLibraryDamaged);
    EXPECT_FALSE(account_->IsLoggedIn());
    EXPECT_EQ(library_.GetConnection(TRUE), nullptr);
}

TEST_F(LoginWindowTest, RefusedLoginShowsTheTextAndLeavesNobodyLoggedIn) {
    accountServer_.SetReply("login_do.php", "201");
    EXPECT_EQ(RunLogin(Type("me@example.com", "wrong")), 2);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "The user does not exist or password is wrong.");
    EXPECT_FALSE(account_->IsLoggedIn());
    EXPECT_EQ(library_.GetConnection(TRUE), nullptr);
}

TEST_F(LoginWindowTest, InputErrorsStartNothing) {
    for (const auto& [email, password] : {std::pair{"me@example", "pw"}, std::pair{"me@example.com", ""}}) {
        std::string balloon;
        EXPECT_EQ(RunLogin([&, email = email, password = password](CLoginWnd& login) {
                      Type(email, password)(login);
                      login.SendMessage(WM_COMMAND, CLoginWnd::kLoginCommand);
                      balloon = CBalloonMsg::IsShown() ? "shown" : "";
                      login.PostMessage(WM_COMMAND, CLoginWnd::kCloseCommand);
                  }),
                  2);
        EXPECT_EQ(balloon, "shown") << email;
    }
    EXPECT_TRUE(accountServer_.Requests().empty());
    EXPECT_TRUE(boxes_.empty());
}

// Every attempt logs out first; a cloud library with changes not uploaded yet is moved aside and the user
// told, and one without such changes is removed.
TEST_F(LoginWindowTest, UnsyncedCloudLibraryIsKeptAsideAndTheUserTold) {
    ASSERT_TRUE(library_.OpenWebDatabase());
    library_.GetConnection(TRUE)->Execute("insert into Tbl_Media(key, title) values('k2', 'made offline');");
    libraryUnsynced_ = true;
    EXPECT_EQ(RunLogin(Type("me@example.com", "pw")), 1);
    std::string kept;
    for (const auto& entry : std::filesystem::directory_iterator(libraryFolder_))
        if (entry.path().filename().string().rfind("webdb-unsynced-", 0) == 0) kept = entry.path().string();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(Sql(kept, "select title from Tbl_Media;"), "made offline\n");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], KeptLibraryText(kept));
    // The new login's library is the cloud's (empty here), not the kept one.
    EXPECT_EQ(Sql(WebDb(), "select count(*) from Tbl_Media;"), "0\n");

    // Nothing unsynced: the old copy goes without a word.
    libraryUnsynced_ = false;
    boxes_.clear();
    account_->Reset();
    EXPECT_EQ(RunLogin(Type("me@example.com", "pw")), 1);
    EXPECT_TRUE(boxes_.empty());
}

// With remembering on, a new password that differs from the remembered one only by case is stored.
TEST_F(LoginWindowTest, RememberedPasswordFollowsTheExactText) {
    WriteRememberLogin(true);
    WriteLoginEmail("me@example.com");
    ASSERT_TRUE(StoreSavedPassword("Secret", "me@example.com"));
    bool prefilled = false;
    EXPECT_EQ(RunLogin([&](CLoginWnd& login) {
                  prefilled = login.EmailBox().GetWindowText() == "me@example.com" &&
                              login.PasswordBox().GetWindowText() == "Secret";
                  Type("me@example.com", "secret")(login);
              }),
              1);
    EXPECT_TRUE(prefilled);
    EXPECT_EQ(ReadSavedPassword("me@example.com"), "secret");
    EXPECT_EQ(ReadLoginEmail(), "me@example.com");
}

TEST_F(LoginWindowTest, TurningRememberingOffDeletesTheSavedPassword) {
    WriteRememberLogin(true);
    WriteLoginEmail("me@example.com");
    ASSERT_TRUE(StoreSavedPassword("Secret", "me@example.com"));
    std::string passwordBox = "?";
    EXPECT_EQ(RunLogin([&](CLoginWnd& login) {
                  login.SendMessage(WM_COMMAND, CLoginWnd::kRememberCommand);
                  passwordBox = login.PasswordBox().GetWindowText();
                  login.PostMessage(WM_COMMAND, CLoginWnd::kCloseCommand);
              }),
              2);
    EXPECT_EQ(passwordBox, "");
    EXPECT_FALSE(ReadRememberLogin());
    EXPECT_FALSE(ReadSavedPassword("me@example.com"));

    // Turning it on asks first and stores nothing; "No" leaves it off.
    scope_.answer = IDNO;
    RunLogin([&](CLoginWnd& login) {
        login.SendMessage(WM_COMMAND, CLoginWnd::kRememberCommand);
        login.PostMessage(WM_COMMAND, CLoginWnd::kCloseCommand);
    });
    EXPECT_FALSE(ReadRememberLogin());
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back(), kTextAskRemember);
}

// The window as the user sees it: the skin's dark title strip, the two white boxes with the typed e-mail,
// the masked password and the two links under them. The picture is kept beside the test's files.
TEST_F(LoginWindowTest, DrawsItsBoxesAndLinks) {
    const std::string picture = scope_.home / "login.png";
    platform::ui::headless::Image image;
    RunLogin([&](CLoginWnd& login) {
        login.EmailBox().SetWindowText("me@example.com");
        login.PasswordBox().SetWindowText("secret");
        login.UpdateWindow();
        image = platform::ui::headless::CaptureWindow(login.m_hWnd);
        platform::ui::headless::WritePng(image, picture);
        login.PostMessage(WM_COMMAND, CLoginWnd::kCloseCommand);
    });
    ASSERT_EQ(image.width, 360);
    ASSERT_EQ(image.height, 280);
    EXPECT_EQ(image.At(180, 14), 0x262b38u);   // title strip
    EXPECT_EQ(image.At(320, 108), 0xffffffu);  // inside the e-mail box, right of the text
    // The typed text and the password's bullets darken their boxes; the links are drawn on the body under
    // them.
    auto darkPixels = [&](int left, int top, int right, int bottom) {
        int dark = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if ((image.At(x, y) & 0xff) < 0x80) ++dark;
        return dark;
    };
    EXPECT_GT(darkPixels(30, 99, 200, 117), 20);
    EXPECT_GT(darkPixels(30, 153, 120, 171), 10);
    int linkPixels = 0;
    for (int y = 214; y < 234; ++y)
        for (int x = 24; x < 300; ++x)
            if (image.At(x, y) != 0xf4f6f9u) ++linkPixels;
    EXPECT_GT(linkPixels, 20);
    EXPECT_TRUE(std::filesystem::exists(picture));
}

}  // namespace
}  // namespace cloud::ui
