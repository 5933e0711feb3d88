// The account tasks against the fake TLS account server: the fields each script receives, the replies turned
// into texts and refusals, the account state and storage keys a login leaves, and stopping a task.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "cloud/account/AccountTask.h"
#include "cloud/client/AccountInfo.h"
#include "cloud/client/S3Storage.h"
#include "cloud/client/SecureTransfer.h"
#include "cloud/s3/S3Endpoints.h"
#include "cloud/tests/AccountServerSetup.h"
#include "cloud/tests/S3rverProcess.h"
#include "platform/ui/WinUser.h"
#include "tests/support/Pump.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace cloud {
namespace {

using testing::FakeAccountServer;
using testing::FakeAccountServerSetup;

// The two parameters of WM_ACCOUNT_TASK_DONE. A failure with refused set is an expected answer,
// such as an address already registered; a failure with refused 0 is any other error.
struct TaskDone {
    WPARAM success;
    LPARAM refused;
};

// A window procedure is a plain function and cannot reach the fixture, so the messages go into a
// static list. It outlives each test, which is why SetUp and every repeated run clear it.
std::vector<TaskDone>& DoneMessages() {
    static std::vector<TaskDone> done;
    return done;
}

// Called on the thread that made the window while that thread pumps messages, so the list needs no
// lock although the tasks run on threads of their own.
LRESULT ResultProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ACCOUNT_TASK_DONE) {
        DoneMessages().push_back({wParam, lParam});
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class AccountTaskThreads : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Started()) << server_.Error();
        DoneMessages().clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ResultProc;
        wc.lpszClassName = "AccountTaskResult";
        RegisterClassA(&wc);
        // The window is never shown; it exists only to receive the tasks' messages.
        window_ = CreateWindowExA(0, "AccountTaskResult", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        CS3Storage::SetSharedBucketNames("shared-us", "shared-eu");
        storage_ = CS3Storage::Acquire();
        // The storage client and the account state are shared objects, so the region, the key pair
        // and the account are put back to empty here. Otherwise a login in one test could satisfy
        // the checks of the next.
        storage_->SetLocation("?");
        storage_->SetKeyPair("", "", true);
        account_->Reset();
    }
    void TearDown() override {
        DestroyWindow(window_);
        // Pairs with the Acquire in SetUp.
        CS3Storage::Release();
    }

    // Fills the fields for every task code, so a test only picks the code. The space in the
    // password and the '&' in the new one make missing escaping visible in the request bodies.
    std::unique_ptr<CAccountTask> MakeTask(int code, std::string password = "pass word") {
        auto task = std::make_unique<CAccountTask>(code);
        task->email = "me@example.com";
        task->password = std::move(password);
        task->nickname = "Me";
        task->newPassword = "new&pw";
        task->resultWindow = window_;
        return task;
    }
    // Runs the task to its message.
    TaskDone Run(CAccountTask& task) {
        // The list must be empty on entry, or the wait ends at once with an older message. The
        // wait has to pump, since the result arrives as a window message that only this thread can
        // dispatch.
        EXPECT_EQ(task.Start(), 1) << task.ErrorText();
        EXPECT_TRUE(
            test_support::PumpUntil([] { return !DoneMessages().empty(); }, std::chrono::seconds(60)));
        // After a timeout the result is {9, 9}, which matches no expected value, so the caller's
        // checks fail instead of reading an empty list.
        return DoneMessages().empty() ? TaskDone{9, 9} : DoneMessages().back();
    }

    // The order matters: setup_ needs the folder and the running server, so it comes after both,
    // and it is destroyed before them, releasing the client while the server still exists.
    test_support::TempDir dir_{"account-task"};
    FakeAccountServer server_;
    FakeAccountServerSetup setup_{server_, dir_.Path()};
    AccountInfoHold account_;
    CS3Storage* storage_ = nullptr;
    HWND window_ = nullptr;
};

TEST_F(AccountTaskThreads, LoginFillsTheAccountStateAndTheSharedKeys) {
    // The words are the status 0, a 1, the user id, the key prefix, the shared key pair, the
    // region and the quota. The ninth word, "extra", does not disturb the login.
    server_.SetReply("login_do.php", "0 1 4242 pfx AKSHARED SKSHARED eu 500 extra");
    const auto task = MakeTask(CAccountTask::kLogin);
    const TaskDone done = Run(*task);
    EXPECT_EQ(done.success, 1u) << task->ErrorText();
    const auto requests = server_.RequestsTo("login_do.php");
    ASSERT_EQ(requests.size(), 1u);
    // Everything but letters and digits is escaped here: '@' as %40, '.' as %2E and the space as
    // %20.
    EXPECT_EQ(requests[0].body, "e=me%40example%2Ecom&pw=pass%20word&v=2&st=1");

    const AccountState state = account_->Snapshot();
    EXPECT_TRUE(account_->IsLoggedIn());
    EXPECT_EQ(state.userId, 4242);
    EXPECT_EQ(state.email, "me@example.com");
    EXPECT_EQ(state.password, "pass word");
    EXPECT_EQ(state.keyPrefix, "pfx");
    EXPECT_EQ(state.quotaMb, 500);
    EXPECT_EQ(storage_->RegionCode(), CS3Storage::kRegionEu);
    const s3::S3BucketAccess shared = storage_->AccessFor("a/x", s3::S3Protocol::Https, s3::S3UriStyle::Path);
    EXPECT_EQ(shared.accessKeyId, "AKSHARED");
    EXPECT_EQ(shared.secretAccessKey, "SKSHARED");
}

TEST_F(AccountTaskThreads, UnknownRegionIsAskedOfTheServer) {
    // "?" in the region's place makes the login post to a second script with the same credentials,
    // and the region is taken from that reply, here "us".
    server_.SetReply("login_do.php", "0 1 7 pfx ak sk ? 0");
    server_.SetReply("setblocation_do.php", "0 us");
    const auto task = MakeTask(CAccountTask::kLogin);
    EXPECT_EQ(Run(*task).success, 1u) << task->ErrorText();
    EXPECT_EQ(storage_->RegionCode(), CS3Storage::kRegionUs);
    EXPECT_EQ(server_.RequestsTo("setblocation_do.php").at(0).Field("pw"), "pass%20word");
}

TEST_F(AccountTaskThreads, LoginFailuresAndTheirTexts) {
    struct Case {
        std::string reply;
        std::string text;
    };
    // A code with a message shows that message, while 201 and a bare 6 have texts of their own. A
    // status of 0 is not enough: "0 1 2" breaks off after the user id, and the last row, with a
    // quota of -1, lacks the second token.
    const Case cases[] = {
        {"201", kTextLoginRefused},
        {"7 Your account is locked.", "Your account is locked."},
        {"6", "Vistrelle encountered an internal error."},
        {"0 1 2", kTextAccountServerInternal},
        {"3 1 2 3 4 5 6 7", kTextAccountServerInternal},
        {"0 1 7 pfx ak sk ? 0", kTextAccountServerInternal},  // the region stays unknown
        // An account without a limit keeps its media in an own bucket, which its reply must name in full.
        {"0 1 7 pfx ak sk us -1", kTextAccountServerInternal},
        {"0 1 7 pfx ak sk us -1 T1 AKOWN SKOWN", kTextAccountServerInternal},
    };
    for (const Case& c : cases) {
        server_.SetReply("login_do.php", c.reply);
        DoneMessages().clear();
        const auto task = MakeTask(CAccountTask::kLogin);
        const TaskDone done = Run(*task);
        EXPECT_EQ(done.success, 0u) << c.reply;
        // At login even 201 is not flagged as refused, unlike the same code for a password reset
        // or change.
        EXPECT_EQ(done.refused, 0) << c.reply;
        EXPECT_EQ(task->ErrorText(), c.text) << c.reply;
        EXPECT_FALSE(account_->IsLoggedIn()) << c.reply;
        // Several of these replies carry a valid prefix, so this shows that a login failing late
        // leaves nothing half filled in.
        EXPECT_EQ(account_->KeyPrefix(), "") << c.reply;
    }
}

TEST_F(AccountTaskThreads, RegisterChecksTheAddressFirst) {
    server_.SetReply("usercheck_do.php", "200");
    server_.SetReply("register_do.php", "0");
    auto task = MakeTask(CAccountTask::kRegister);
    TaskDone done = Run(*task);
    EXPECT_EQ(done.success, 0u);
    EXPECT_EQ(done.refused, 1);
    EXPECT_EQ(task->ErrorText(), kTextAlreadyRegistered);
    // A 200 from the check means the address is taken, and the task must end there without posting
    // the registration.
    EXPECT_TRUE(server_.RequestsTo("register_do.php").empty());

    server_.SetReply("usercheck_do.php", "1");
    // Without this, Run would return the refusal of the first task at once.
    DoneMessages().clear();
    task = MakeTask(CAccountTask::kRegister);
    done = Run(*task);
    EXPECT_EQ(done.success, 1u) << task->ErrorText();
    const auto registered = server_.RequestsTo("register_do.php");
    ASSERT_EQ(registered.size(), 1u);
    // cn is the client's own region index, so the expected body is built from the client and not
    // from a fixed number.
    EXPECT_EQ(registered[0].body, "e=me%40example%2Ecom&pw=pass%20word&fn=Me&cn=" +
                                      std::to_string(setup_.Client().RegionIndex()));
}

TEST_F(AccountTaskThreads, ResetAndChangeRefusalsAreKnownCases) {
    struct Case {
        int code;
        const char* script;
        std::string reply;
        WPARAM success;
        LPARAM refused;
        std::string text;
    };
    // Reset and change share the code 201 but give different texts. A 5 shows the other kind of
    // failure: no success, yet not refused either.
    const Case cases[] = {
        {CAccountTask::kResetPassword, "resetpasswd_do.php", "0", 1, 0, ""},
        {CAccountTask::kResetPassword, "resetpasswd_do.php", "201", 0, 1, kTextUnknownUser},
        {CAccountTask::kResetPassword, "resetpasswd_do.php", "5", 0, 0, kTextAccountServerInternal},
        {CAccountTask::kChangePassword, "changepasswd_do.php", "0", 1, 0, ""},
        {CAccountTask::kChangePassword, "changepasswd_do.php", "201", 0, 1, kTextChangeRefused},
    };
    for (const Case& c : cases) {
        server_.SetReply(c.script, c.reply);
        DoneMessages().clear();
        const auto task = MakeTask(c.code);
        const TaskDone done = Run(*task);
        EXPECT_EQ(done.success, c.success) << c.script << " " << c.reply;
        EXPECT_EQ(done.refused, c.refused) << c.script << " " << c.reply;
        if (!c.success) {
            EXPECT_EQ(task->ErrorText(), c.text) << c.script << " " << c.reply;
        }
    }
    // The server keeps the requests of the whole loop, so index 0 is the change that was answered
    // with 0. The '&' in the new password must arrive as %26, or it would start another field.
    EXPECT_EQ(server_.RequestsTo("changepasswd_do.php").at(0).body,
              "e=me%40example%2Ecom&pw=pass%20word&npw=new%26pw");
}

TEST_F(AccountTaskThreads, EmptyPasswordRefusesAllButReset) {
    for (int code : {CAccountTask::kLogin, CAccountTask::kRegister, CAccountTask::kChangePassword}) {
        const auto task = MakeTask(code, "");
        // The refusal comes from Start itself, with the error text set by the time it returns, so
        // there is no message to wait for.
        EXPECT_EQ(task->Start(), 0) << code;
        EXPECT_EQ(task->ErrorText(), "Vistrelle encountered an internal error.");
    }
    server_.SetReply("resetpasswd_do.php", "0");
    const auto reset = MakeTask(CAccountTask::kResetPassword, "");
    // A reset needs no password, since it is for a user who no longer has one.
    EXPECT_EQ(Run(*reset).success, 1u);
    auto noWindow = MakeTask(CAccountTask::kLogin);
    noWindow->resultWindow = nullptr;
    // Without a window there is nowhere to send the result, so the task does not start.
    EXPECT_EQ(noWindow->Start(), 0);
}

// Stop ends a post the server has not answered: the thread is gone when Stop returns and nothing is posted.
TEST_F(AccountTaskThreads, StopDuringARequestPostsNothing) {
    // The answer is held back so that the request is still open when Stop is called. It is a
    // complete login reply, so if the task did act on it, the account check at the end would
    // notice.
    server_.SetReply("login_do.php", {200, 30000, "0 1 2 pfx ak sk us 1"});
    const auto task = MakeTask(CAccountTask::kLogin);
    ASSERT_EQ(task->Start(), 1);
    // Waits until the server has seen the request; stopping earlier would only test a thread that
    // had not sent anything.
    ASSERT_TRUE(test_support::PumpUntil([&] { return !server_.RequestsTo("login_do.php").empty(); },
                                        std::chrono::seconds(30)));
    EXPECT_EQ(task->Stop(), 1);
    EXPECT_FALSE(task->HasThread());
    test_support::DispatchQueued();  // the thread has ended: all it posted is queued
    EXPECT_TRUE(DoneMessages().empty());
    EXPECT_FALSE(account_->IsLoggedIn());
}

// Logins of accounts with their own bucket, against s3rver: the reply's own keys and tokens reach the storage
// client, the bucket is made when missing, and uploads then name media by their keys alone.
class OwnBucketLogin : public AccountTaskThreads {
  protected:
    void SetUp() override {
        if (!s3rver_.Started()) VISTRELLE_FAIL_MISSING(s3rver_.Error());
        AccountTaskThreads::SetUp();
        const std::string host = s3rver_.EndpointHost();
        // All four endpoints lead to the local emulator, which the tests address over plain HTTP,
        // so secure transfer is switched off before the storage client is initialized.
        s3::SetEndpointHosts({host, host, host, host});
        SetSecureTransfer(false);
        ASSERT_EQ(storage_->EnsureInitialized(), 0);
        storage_->ClearOwnCredentials();
    }
    void TearDown() override {
        // Must run before the base TearDown, which releases the storage client. The endpoint hosts
        // and the transfer mode are global and would otherwise reach later tests.
        storage_->ClearOwnCredentials();
        s3::ResetEndpointHosts();
        SetSecureTransfer(true);
        AccountTaskThreads::TearDown();
    }
    // "0 1 7 pfx <shared pair> us <quota> T1 <own pair> T2" and the extra words.
    static std::string Reply(const std::string& ownSecret, const std::string& quota,
                             const std::string& more) {
        // The text in more follows the second token directly, so it must begin with a space or be
        // empty. The secret is a parameter so that a test can send one the emulator rejects.
        return "0 1 7 pfx AKSHARED SKSHARED us " + quota + " TOKEN1 " + testing::S3rverProcess::kAccessKeyId +
               " " + ownSecret + " TOKEN2" + more;
    }
    static std::string Derived() {
        // Uses the same address as MakeTask and the same key id as Reply, so the tests can predict
        // the name that the login derives.
        return CS3Storage::DeriveBucketName("me@example.com", testing::S3rverProcess::kAccessKeyId);
    }
    bool BucketExists(const std::string& name) const {
        // The emulator keeps a bucket as a folder, so this checks the service's own data rather
        // than the client's view of it.
        return std::filesystem::is_directory(s3rver_.DataFolder() / name);
    }

    testing::S3rverProcess s3rver_;
};

TEST_F(OwnBucketLogin, TheReplysBucketIsMadeAndUsedForMediaKeys) {
    struct Case {
        std::string quota;
        std::string more;    // the words after token 2
        std::string bucket;  // the own bucket afterwards
    };
    // A name from the reply is taken only if it builds on the derived one, as with the "-photos"
    // suffix; otherwise the login falls back to the derived name and still succeeds.
    const Case cases[] = {
        {"500", " " + Derived() + "-photos", Derived() + "-photos"},
        {"-1", "", Derived()},                       // no name: the derived one
        {"-1", " someone-elses-bucket", Derived()},  // a name not derived from ours is not taken
    };
    for (const Case& c : cases) {
        server_.SetReply("login_do.php", Reply(testing::S3rverProcess::kSecretAccessKey, c.quota, c.more));
        DoneMessages().clear();
        const auto task = MakeTask(CAccountTask::kLogin);
        EXPECT_EQ(Run(*task).success, 1u) << c.more << ": " << task->ErrorText();
        EXPECT_TRUE(account_->IsLoggedIn());
        EXPECT_EQ(storage_->OwnBucketName(), c.bucket);
        EXPECT_TRUE(BucketExists(c.bucket)) << c.bucket;
        // Holds for the quota of 500 too, although that quota without an own bucket gives
        // GigabyteAccount: having the bucket decides before the quota does.
        EXPECT_EQ(account_->UploadKeyMode(), layout::KeyMode::MediaKeyOnly) << c.more;
        // A media key goes to the own bucket with the own pair and both tokens; "m/" keys stay shared.
        const s3::S3BucketAccess own =
            storage_->AccessFor(std::string(40, 'a'), s3::S3Protocol::Http, s3::S3UriStyle::Path);
        EXPECT_EQ(own.bucketName, c.bucket);
        EXPECT_EQ(own.accessKeyId, testing::S3rverProcess::kAccessKeyId);
        EXPECT_EQ(own.securityToken1.value_or(""), "TOKEN1");
        EXPECT_EQ(own.securityToken2.value_or(""), "TOKEN2");
        const s3::S3BucketAccess shared =
            storage_->AccessFor("m/pfx", s3::S3Protocol::Http, s3::S3UriStyle::Path);
        EXPECT_EQ(shared.accessKeyId, "AKSHARED");
        // The tokens belong to the own pair, so a request with the shared pair must not carry
        // them.
        EXPECT_FALSE(shared.securityToken1.has_value());
        // Each row starts without an own bucket, so a name left from the row before cannot pass
        // for the result of the next.
        storage_->ClearOwnCredentials();
        account_->Reset();
    }
}

TEST_F(OwnBucketLogin, RefusedOwnKeysFailTheLoginWithoutShowingThem) {
    // The key id is the emulator's but the secret is not, so the reply parses well and the failure
    // comes only when the storage service rejects the keys.
    const std::string secret = "NOT-THE-EMULATORS-SECRET";
    server_.SetReply("login_do.php", Reply(secret, "-1", ""));
    const auto task = MakeTask(CAccountTask::kLogin);
    EXPECT_EQ(Run(*task).success, 0u);
    EXPECT_FALSE(task->ErrorText().empty());
    // The error text is shown to the user, so neither the secret nor a token may appear in it.
    for (const std::string& word : {secret, std::string("TOKEN1"), std::string("TOKEN2")})
        EXPECT_EQ(task->ErrorText().find(word), std::string::npos) << task->ErrorText();
    EXPECT_FALSE(account_->IsLoggedIn());
    EXPECT_FALSE(BucketExists(Derived()));
    // The refused keys are not kept.
    EXPECT_EQ(storage_->OwnBucketName(), "");
    // With the own pair dropped, a media key finds no credentials at all; the rejected pair must
    // not be used for later transfers.
    EXPECT_EQ(
        storage_->AccessFor(std::string(40, 'a'), s3::S3Protocol::Http, s3::S3UriStyle::Path).accessKeyId,
        "");
}

}  // namespace
}  // namespace cloud
