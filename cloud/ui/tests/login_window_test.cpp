// The login window on a headless screen against the fake TLS account server and s3rver: a login downloads
// the packed cloud library and opens it; a new account opens an empty one; refusals and input errors keep the
// window open; an unsynced cloud library is moved aside, never dropped; the remembered password follows the
// exact text typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "cloud/account/AccountInfo.h"
#include "cloud/account/CloudLibrarySession.h"
#include "cloud/account/LoginProfile.h"
#include "cloud/account/SavedPassword.h"
#include "cloud/client/S3Storage.h"
#include "cloud/client/SecureTransfer.h"
#include "cloud/s3/S3Endpoints.h"
#include "cloud/s3/S3Operations.h"
#include "cloud/tests/AccountServerSetup.h"
#include "cloud/tests/S3rverProcess.h"
#include "cloud/ui/LoginWnd.h"
#include "core/db/MediaDb.h"
#include "platform/base/MessageBox.h"
#include "platform/system/LzmaFile.h"
#include "platform/ui/Afx.h"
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
using cloud::testing::FakeAccountServerSetup;
using cloud::testing::S3rverProcess;
using test_support::Quote;
using test_support::RunCommand;
using test_support::TempDir;

constexpr const char* kShared = "shared-us";
// The fourth field is the key prefix: the tests expect KeyPrefix() to be "pfx" and store the
// library object under "m/pfx".
constexpr const char* kLoginReply = "0 1 42 pfx S3RVER S3RVER us 500";

std::string Sql(const std::string& db, const std::string& statement) {
    // Runs the sqlite3 program on the file itself, so a check sees what is on disk and not what
    // library_ believes. The output keeps its newline, hence expected values such as "0\n".
    return RunCommand("sqlite3 " + Quote(db) + " " + Quote(statement)).output;
}

// Drives the modal window from the test thread's timer: fills it once it exists, and ends a run that hangs.
struct LoginDriver {
    // A timer callback has no parameter for user data, so the current run's work is reached
    // through this static.
    static inline std::function<void()> tick;
    static void Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (tick) tick();
    }
};

// Gives each test its own home folder, servers, owner window and open local library. Message boxes
// are caught by a handler that records their text and answers with answer_, so no test waits for a
// user.
class LoginWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!s3rver_.Started()) VISTRELLE_FAIL_MISSING(s3rver_.Error());
        ASSERT_TRUE(accountServer_.Started()) << accountServer_.Error();
        // Set before a login window is made, because its constructor already loads the "login"
        // skin.
        SetSkinFolder(std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/enUI/");
        owner_.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 700, 500),
                        nullptr, 0);
        previousBoxes_ =
            platform::SetMessageBoxHandler([this](HWND, const char* text, const char*, UINT type) {
                // Two kinds of box must not close the window: the yes/no question about
                // remembering, and the information box about a kept library, after which the login
                // goes on. The close is posted, so it runs once the code that showed the box has
                // returned to the message loop.
                boxes_.push_back(text);
                // A failure leaves the window open: close it to end the run.
                if ((type & MB_TYPEMASK) == MB_OK && login_ && login_->m_hWnd &&
                    (type & MB_ICONMASK) != MB_ICONINFORMATION)
                    login_->PostMessage(WM_COMMAND, CLoginWnd::kCloseCommand);
                return answer_;
            });

        const std::string host = s3rver_.EndpointHost();
        // All four endpoints point at the local s3rver, and the next line switches to plain HTTP
        // to reach it.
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
        // The default answer is an accepted login; a test that needs a refusal replaces it before
        // running the window.
        accountServer_.SetReply("login_do.php", kLoginReply);
    }
    void TearDown() override {
        // Global settings outlive the fixture, so each is put back here. The message box handler
        // captures this object and must not stay installed after it.
        SetWebLibraryUnsyncedQuery(nullptr);
        library_.CloseWebDatabase();
        // Closed before the members are destroyed, because the temporary folder that holds the
        // database files goes away with them.
        library_.Close();
        CS3Storage::Release();
        s3::ResetEndpointHosts();
        SetSecureTransfer(true);
        platform::SetMessageBoxHandler(previousBoxes_);
        owner_.DestroyWindow();
        SetSkinFolder("");
    }

    // Runs the window; `fill` acts on it once it is up.
    int RunLogin(const std::function<void(CLoginWnd&)>& fill) {
        // Run blocks until the window ends, so everything a test does to the window happens in the
        // timer's tick, inside the modal loop.
        CLoginWnd login(&library_);
        login_ = &login;
        bool filled = false;
        int ticks = 0;
        LoginDriver::tick = [&] {
            if (!login.m_hWnd) return;
            if (!filled) {
                // Set before the call, because fill may send a command that opens a nested message
                // loop, where the timer ticks again and would fill the window twice.
                filled = true;
                fill(login);
            }
            // Sixty seconds without an end: cancel whatever runs.
            if (++ticks == 3000) {
                // 3000 ticks of 20 ms make the sixty seconds. The popup has to end first, with the
                // cancel code, because OnClose does nothing while an attempt is running.
                if (login.BusyPopup()) login.BusyPopup()->EndModalLoop(3);
                login.PostMessage(WM_COMMAND, CLoginWnd::kCloseCommand);
            }
        };
        // A timer without a window calls Tick when the thread dispatches its messages, which the
        // modal loop does.
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, LoginDriver::Tick);
        const int result = login.Run(&owner_, 10, 10, false);
        KillTimer(nullptr, timer);
        // The lambda refers to locals of this function, so it must be gone before they are.
        LoginDriver::tick = nullptr;
        login_ = nullptr;
        return result;
    }
    static std::function<void(CLoginWnd&)> Type(const std::string& email, const std::string& password,
                                                bool closeAfter = false) {
        // Captures by copy, since the returned function runs after the arguments are gone. The
        // login command is posted, so the attempt starts from the window's own loop and not inside
        // the tick.
        return [=](CLoginWnd& login) {
            login.EmailBox().SetWindowText(email.c_str());
            login.PasswordBox().SetWindowText(password.c_str());
            login.PostMessage(WM_COMMAND, CLoginWnd::kLoginCommand);
            if (closeAfter) login.PostMessage(WM_COMMAND, CLoginWnd::kCloseCommand);
        };
    }

    // Puts a packed cloud library holding one tag named `tag` as the account's library object.
    void PutCloudLibrary(const std::string& tag) {
        const TempDir source("cloud-source");
        MediaDb other;
        ASSERT_TRUE(other.Open(source.Path().c_str()));
        ASSERT_TRUE(other.OpenWebDatabase());
        other.GetConnection(TRUE)->Execute(
            ("insert into Tbl_Media(key, title) values('k1', '" + tag + "');").c_str());
        // Both closes come before packing, so the database file is complete and no longer in use
        // when it is read.
        other.CloseWebDatabase();
        other.Close();
        ASSERT_TRUE(platform::LzmaFileCompress(source / "webdb", source / "webdb.zzz"));
        std::ifstream in(source / "webdb.zzz", std::ios::binary);
        const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Starts as an error, so a put that never reports completion fails the check at the end.
        s3::S3Status status = s3::S3Status::InternalError;
        s3::S3Callbacks callbacks;
        callbacks.onComplete = [&status](s3::S3Status result, const s3::S3ErrorInfo*) { status = result; };
        size_t sent = 0;
        callbacks.supplyData = [&](size_t size, char* buffer) -> int64_t {
            // Hands out what is left, at most the size asked for. A body of 100 bytes read in
            // pieces of 64 goes out as 64, then 36, then 0, which ends the data.
            const size_t count = std::min(size, body.size() - sent);
            std::copy_n(body.data() + sent, count, buffer);
            sent += count;
            return static_cast<int64_t>(count);
        };
        s3::S3PutObject(storage_->AccessFor("m/pfx", s3::S3Protocol::Http, s3::S3UriStyle::Path), callbacks,
                        "m/pfx", body.size(), nullptr);
        ASSERT_EQ(status, s3::S3Status::OK);
    }
    std::string WebDb() const { return libraryFolder_ + "/webdb"; }

    // The order of the members matters: the environment variable, the account setup and the
    // library folder are all initialised from home_, which is therefore created first and removed
    // last.
    TempDir home_{"login-home"};
    test_support::ScopedEnv homeEnv_{"VISTRELLE_HOME", home_.Path()};
    test_support::ScopedFixedPitchScreen screen_{800, 600};
    S3rverProcess s3rver_;
    FakeAccountServer accountServer_;
    FakeAccountServerSetup setup_{accountServer_, home_.Path()};
    AccountInfoHold account_;
    CS3Storage* storage_ = nullptr;
    std::string libraryFolder_ = home_ / "library";
    MediaDb library_;
    CWnd owner_;
    CLoginWnd* login_ = nullptr;
    std::vector<std::string> boxes_;
    int answer_ = IDOK;
    platform::MessageBoxHandler previousBoxes_;
};

TEST(EmailCheckTest, WholeAddressesOnly) {
    struct Case {
        const char* text;
        bool valid;
    };
    // The refused cases each break one rule: no dot after the "@", empty text, a second "@", a
    // space, an underscore in the domain, and a newline at the end. In "x-y.co.uk" the last part
    // of the pattern takes "co.uk", dots included.
    for (const Case& c :
         {Case{"me@example.com", true}, Case{"a.b-c_d@x-y.co.uk", true}, Case{"me@example", false},
          Case{"", false}, Case{"me@@example.com", false}, Case{"me @example.com", false},
          Case{"me@exa_mple.com", false}, Case{"me@example.com\n", false}})
        EXPECT_EQ(IsValidEmail(c.text), c.valid) << c.text;
}

TEST_F(LoginWindowTest, LoginDownloadsAndOpensTheCloudLibrary) {
    PutCloudLibrary("from the cloud");
    // The blanks around the address check the trimming; the request below must carry the address
    // without them.
    EXPECT_EQ(RunLogin(Type("  me@example.com  ", "pw")), 1) << (boxes_.empty() ? "" : boxes_.back());
    EXPECT_TRUE(account_->IsLoggedIn());
    EXPECT_EQ(account_->KeyPrefix(), "pfx");
    ASSERT_NE(library_.GetConnection(TRUE), nullptr);
    EXPECT_EQ(Sql(WebDb(), "select title from Tbl_Media;"), "from the cloud\n");
    // The packed download must not be left beside the opened database.
    EXPECT_FALSE(std::filesystem::exists(WebDb() + ".zzz"));
    // The form field is percent-encoded: "@" is sent as %40 and "." as %2E.
    EXPECT_EQ(accountServer_.RequestsTo("login_do.php").at(0).Field("e"), "me%40example%2Ecom");
    // Remembering is off: nothing was stored.
    EXPECT_FALSE(ReadSavedPassword("me@example.com"));
}

TEST_F(LoginWindowTest, NewAccountOpensAnEmptyCloudLibrary) {
    // Nothing was put under "m/pfx", so the download finds no object. That counts as a new account
    // and not as a failure.
    EXPECT_EQ(RunLogin(Type("new@example.com", "pw")), 1) << (boxes_.empty() ? "" : boxes_.back());
    ASSERT_NE(library_.GetConnection(TRUE), nullptr);
    EXPECT_EQ(Sql(WebDb(), "select count(*) from Tbl_Media;"), "0\n");
}

TEST_F(LoginWindowTest, RefusedLoginShowsTheTextAndLeavesNobodyLoggedIn) {
    accountServer_.SetReply("login_do.php", "201");
    // The handler closes the window after the error box, hence 2 and not 1. Exactly one box shows
    // that the refusal is reported once.
    EXPECT_EQ(RunLogin(Type("me@example.com", "wrong")), 2);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "The user does not exist or password is wrong.");
    EXPECT_FALSE(account_->IsLoggedIn());
    EXPECT_EQ(library_.GetConnection(TRUE), nullptr);
}

TEST_F(LoginWindowTest, InputErrorsStartNothing) {
    for (const auto& [email, password] : {std::pair{"me@example", "pw"}, std::pair{"me@example.com", ""}}) {
        std::string balloon;
        EXPECT_EQ(RunLogin([&](CLoginWnd& login) {
                      Type(email, password)(login);
                      // Sent and not posted, so OnLogin has finished when the balloon is checked
                      // on the next line. The login that Type posted runs later, ahead of the
                      // close.
                      login.SendMessage(WM_COMMAND, CLoginWnd::kLoginCommand);
                      balloon = CBalloonMsg::IsShown() ? "shown" : "";
                      login.PostMessage(WM_COMMAND, CLoginWnd::kCloseCommand);
                  }),
                  2);
        EXPECT_EQ(balloon, "shown") << email;
    }
    // Both inputs are refused before the account task exists, so the server sees no request, and
    // the balloon is used in place of a message box.
    EXPECT_TRUE(accountServer_.Requests().empty());
    EXPECT_TRUE(boxes_.empty());
}

// Every attempt logs out first; a cloud library with changes not uploaded yet is moved aside and the user
// told, and one without such changes is removed.
TEST_F(LoginWindowTest, UnsyncedCloudLibraryIsKeptAsideAndTheUserTold) {
    // Leaves an open cloud library with one row, and the query below reports it as not uploaded,
    // which is the state the logout has to preserve.
    ASSERT_TRUE(library_.OpenWebDatabase());
    library_.GetConnection(TRUE)->Execute("insert into Tbl_Media(key, title) values('k2', 'made offline');");
    SetWebLibraryUnsyncedQuery([] { return true; });
    EXPECT_EQ(RunLogin(Type("me@example.com", "pw")), 1);
    std::string kept;
    // rfind with position 0 can match only at the start, so this is a prefix test. The rest of the
    // name is not fixed, so the folder is searched for it.
    for (const auto& entry : std::filesystem::directory_iterator(libraryFolder_))
        if (entry.path().filename().string().rfind("webdb-unsynced-", 0) == 0) kept = entry.path().string();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(Sql(kept, "select title from Tbl_Media;"), "made offline\n");
    // The only box is the information about the kept file; the handler leaves the window open for
    // it, so the same attempt can still return 1.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], KeptLibraryText(kept));
    // The new login's library is the cloud's (empty here), not the kept one.
    EXPECT_EQ(Sql(WebDb(), "select count(*) from Tbl_Media;"), "0\n");

    // Nothing unsynced: the old copy goes without a word.
    SetWebLibraryUnsyncedQuery([] { return false; });
    boxes_.clear();
    account_->Reset();
    EXPECT_EQ(RunLogin(Type("me@example.com", "pw")), 1);
    EXPECT_TRUE(boxes_.empty());
}

// With remembering on, a new password that differs from the remembered one only by case is stored.
TEST_F(LoginWindowTest, RememberedPasswordFollowsTheExactText) {
    // Stored before the run, because the window reads the option in its constructor and fills the
    // boxes while it is being created.
    WriteRememberLogin(true);
    WriteLoginEmail("me@example.com");
    ASSERT_TRUE(StoreSavedPassword("Secret", "me@example.com"));
    bool prefilled = false;
    EXPECT_EQ(RunLogin([&](CLoginWnd& login) {
                  // Read before Type overwrites both boxes with the new text.
                  prefilled = login.EmailBox().GetWindowText() == "me@example.com" &&
                              login.PasswordBox().GetWindowText() == "Secret";
                  Type("me@example.com", "secret")(login);
              }),
              1);
    EXPECT_TRUE(prefilled);
    // The address is unchanged, so only the exact password comparison can have caused this write:
    // "secret" differs from "Secret".
    EXPECT_EQ(ReadSavedPassword("me@example.com"), "secret");
    EXPECT_EQ(ReadLoginEmail(), "me@example.com");
}

TEST_F(LoginWindowTest, TurningRememberingOffDeletesTheSavedPassword) {
    WriteRememberLogin(true);
    WriteLoginEmail("me@example.com");
    ASSERT_TRUE(StoreSavedPassword("Secret", "me@example.com"));
    std::string passwordBox = "?";
    EXPECT_EQ(RunLogin([&](CLoginWnd& login) {
                  // Sent, so the handler has emptied the box before it is read. Switching off asks
                  // no question, so no answer is needed here.
                  login.SendMessage(WM_COMMAND, CLoginWnd::kRememberCommand);
                  passwordBox = login.PasswordBox().GetWindowText();
                  login.PostMessage(WM_COMMAND, CLoginWnd::kCloseCommand);
              }),
              2);
    EXPECT_EQ(passwordBox, "");
    EXPECT_FALSE(ReadRememberLogin());
    EXPECT_FALSE(ReadSavedPassword("me@example.com"));

    // Turning it on asks first and stores nothing; "No" leaves it off.
    answer_ = IDNO;
    RunLogin([&](CLoginWnd& login) {
        login.SendMessage(WM_COMMAND, CLoginWnd::kRememberCommand);
        // The handler does not close the window for a yes/no box, so the test has to.
        login.PostMessage(WM_COMMAND, CLoginWnd::kCloseCommand);
    });
    EXPECT_FALSE(ReadRememberLogin());
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back(), kTextAskRemember);
}

}  // namespace
}  // namespace cloud::ui
