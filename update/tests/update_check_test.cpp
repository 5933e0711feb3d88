/*
 * Checks how a version text is compared with the program's own and how the update check turns a
 * server's answer into a status and a result. The status cases describe routes as JSON for a local
 * HTTPS stub, run a CUpdateChecker against it, and wait for the message it posts to a receiver
 * window. The other tests cover what needs no answer: a plain HTTP address, a refused connection,
 * a stop in mid-transfer and a download with no window to notify. In each the checker works on its
 * own thread, so the test has to pump messages until the outcome arrives.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "update/UpdateChecker.h"
#include "update/UpdateVersion.h"
#include "update/tests/UpdateTestSupport.h"

namespace {

using namespace update_test;

// The expected value is the sign of the comparison: 1 for a text newer than the own version, 0 for
// equal, -1 for older.
struct VersionCase {
    const char* text;
    int expected;
};

class VersionComparison : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionComparison, ComparesWithTheOwnVersion) {
    EXPECT_EQ(CompareWithOwnVersion(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionComparison,
                         ::testing::Values(VersionCase{"1.2.0.126", 1}, VersionCase{"1.10.0.0", 1},
                                           VersionCase{"2.0", 1}, VersionCase{"1.2.1", 1},
                                           VersionCase{"1.2.0.125", 0}, VersionCase{"1.2", 0},
                                           VersionCase{nullptr, 0}, VersionCase{"", -1},
                                           VersionCase{"1.1.9.999", -1}, VersionCase{"1.2.0.124", -1},
                                           VersionCase{"0.9", -1}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them unique and not empty. So "1.2" becomes "v1_2",
                             // null becomes "vnone" and the empty text becomes "empty".
                             std::string name = info.param.text ? info.param.text : "none";
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name.empty() ? std::string("empty") : "v" + name;
                         });

// A HEAD answer of the update object.
struct StatusCase {
    const char* name;
    const char* route;  // the JSON of the route "/spawn.tar" (and others it needs)
    int status;
    // Null skips the checks of version, flag and description altogether.
    const char* version;  // expected version, or null
    int flag;
    // Null leaves the description unchecked, which does not mean that it must be absent: the "two
    // redirects" case receives one.
    const char* description;
};

// Builds one member of the routes object, for example "/b": {"status": 302, "headers": ["Location:
// /c"], "contentLength": 1000}. The headers come as quoted JSON strings separated by commas, or as
// empty text for none. The caller adds the outer braces and the commas between routes.
std::string Route(const std::string& path, int status, const std::string& headers, int length = 1000) {
    return "\"" + path + "\": {\"status\": " + std::to_string(status) + ", \"headers\": [" + headers +
           "], \"contentLength\": " + std::to_string(length) + "}";
}

const std::string kAllMeta =
    R"("x-amz-meta-version: 1.3.0.0", "x-amz-meta-flag: 1", "x-amz-meta-desc: Faster$$Better")";

class UpdateCheckStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(UpdateCheckStatus, HeadAnswerGivesStatusAndResult) {
    UpdateStub stub;
    ASSERT_TRUE(stub.Ready()) << "openssl and python3 are needed for the HTTPS stub";
    stub.SetRoutes(GetParam().route);
    HWND receiver = MakeReceiver();
    CUpdateChecker checker(stub.Endpoint("/spawn.tar"));
    checker.SetNotifyWindow(receiver);
    ASSERT_EQ(checker.Start(), 1);
    ASSERT_TRUE(PumpUntil([] { return Find(WM_UPDATE_CHECK_DONE) != nullptr; }, std::chrono::seconds(30)));
    // The message is recorded by the receiver while PumpUntil runs, so after a successful wait
    // Find cannot return null here.
    const Received& done = *Find(WM_UPDATE_CHECK_DONE);
    EXPECT_EQ(static_cast<int>(done.wParam), GetParam().status) << GetParam().name;
    EXPECT_EQ(checker.Status(), GetParam().status);
    // lParam carries the address of the checker's own result, not a copy, as the next check
    // confirms. It may be read only while the checker exists.
    const auto& result = *reinterpret_cast<const UpdateCheckResult*>(done.lParam);
    EXPECT_EQ(&result, &checker.Result());
    if (GetParam().version) {
        ASSERT_TRUE(result.version);
        EXPECT_EQ(*result.version, GetParam().version);
        EXPECT_EQ(result.flag, GetParam().flag);
        if (GetParam().description) {
            ASSERT_TRUE(result.description);
            EXPECT_EQ(*result.description, GetParam().description);
        }
    }
    // rfind with position 0 tests for a prefix. The log holds the requests of redirects as well,
    // so following one must not turn HEAD into GET.
    for (const std::string& line : stub.Log())
        EXPECT_EQ(line.rfind("HEAD ", 0), 0u) << "the check downloads nothing: " << line;
    DestroyWindow(receiver);
}

// The cases below keep only c_str() pointers, so these strings have to live at namespace scope.
// They also have to come after kAllMeta, because initialisation within a file runs from top to
// bottom.
const std::string kOk = "{" + Route("/spawn.tar", 200, kAllMeta) + "}";
const std::string kOnlyVersion = "{" + Route("/spawn.tar", 200, R"("x-amz-meta-version: 1.3")") + "}";
const std::string kVersionAndFlag =
    "{" + Route("/spawn.tar", 200, R"("x-amz-meta-version: 1.3", "x-amz-meta-flag: 0")") + "}";
const std::string kEmpty = "{" + Route("/spawn.tar", 200, kAllMeta, 0) + "}";
const std::string kForbidden = "{" + Route("/spawn.tar", 403, "") + "}";
const std::string kServerError = "{" + Route("/spawn.tar", 500, "") + "}";
const std::string kRedirected = "{" + Route("/spawn.tar", 302, R"("Location: /b")") + ", " +
                                Route("/b", 302, R"("Location: /c")") + ", " + Route("/c", 200, kAllMeta) +
                                "}";
// Four hops lie between the first address and the good answer at /e. The check has to give up
// before reaching it, whereas the two hops of kRedirected are followed.
const std::string kTooManyRedirects =
    "{" + Route("/spawn.tar", 302, R"("Location: /b")") + ", " + Route("/b", 302, R"("Location: /c")") +
    ", " + Route("/c", 302, R"("Location: /d")") + ", " + Route("/d", 302, R"("Location: /e")") + ", " +
    Route("/e", 200, kAllMeta) + "}";
// The first answer comes over HTTPS but points to plain HTTP. The check ends with status 1 instead
// of following it.
const std::string kToPlainHttp =
    "{" + Route("/spawn.tar", 302, R"("Location: http://127.0.0.1:9/spawn.tar")") + "}";

// A version alone is not a complete answer: it gives 13, yet the version is still filled in. With
// the flag added the status is 0, even without a description. An empty object gives 120, 403 gives
// 121, a missing one 122 and a server error 63.
INSTANTIATE_TEST_SUITE_P(
    Answers, UpdateCheckStatus,
    ::testing::Values(StatusCase{"all three", kOk.c_str(), 0, "1.3.0.0", 1, "Faster$$Better"},
                      StatusCase{"only version", kOnlyVersion.c_str(), 13, "1.3", 0, nullptr},
                      StatusCase{"version and flag", kVersionAndFlag.c_str(), 0, "1.3", 0, nullptr},
                      StatusCase{"no content", kEmpty.c_str(), 120, nullptr, 0, nullptr},
                      StatusCase{"forbidden", kForbidden.c_str(), 121, nullptr, 0, nullptr},
                      StatusCase{"missing", "{}", 122, nullptr, 0, nullptr},
                      StatusCase{"server error", kServerError.c_str(), 63, nullptr, 0, nullptr},
                      StatusCase{"two redirects", kRedirected.c_str(), 0, "1.3.0.0", 1, nullptr},
                      StatusCase{"four redirects", kTooManyRedirects.c_str(), 1, nullptr, 0, nullptr},
                      StatusCase{"redirect to plain HTTP", kToPlainHttp.c_str(), 1, nullptr, 0, nullptr}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(UpdateCheck, PlainHttpAddressIsNeverRequested) {
    HWND receiver = MakeReceiver();
    CUpdateChecker checker({"http://127.0.0.1:9/spawn.tar", ""});
    checker.SetNotifyWindow(receiver);
    ASSERT_EQ(checker.Start(), 1);
    ASSERT_TRUE(PumpUntil([] { return Find(WM_UPDATE_CHECK_DONE) != nullptr; }, std::chrono::seconds(10)));
    // An address that is plain HTTP from the start has its own status, 11, unlike the 1 of a
    // redirect to such an address.
    EXPECT_EQ(Find(WM_UPDATE_CHECK_DONE)->wParam, 11u);
    DestroyWindow(receiver);
}

TEST(UpdateCheck, RefusedConnectionIsNoNetworkAndRetried) {
    const std::string url = "https://127.0.0.1:1/spawn.tar";
    HWND receiver = MakeReceiver();
    CUpdateChecker checker({url, ""});
    checker.SetNotifyWindow(receiver);
    // Two attempts mean one pause between them, which the elapsed time below must show. The clock
    // is read before Start so that the measured span covers both attempts.
    checker.SetAttempts(2);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(checker.Start(), 1);
    ASSERT_TRUE(PumpUntil([] { return Find(WM_UPDATE_CHECK_DONE) != nullptr; }, std::chrono::seconds(20)));
    EXPECT_EQ(Find(WM_UPDATE_CHECK_DONE)->wParam, 44u);
    EXPECT_TRUE(IsNoNetworkStatus(44));
    // The second attempt comes after its half-second pause.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    DestroyWindow(receiver);
}

// A stop while the server keeps the answer back ends the transfer at once and sends nothing.
TEST(UpdateCheck, StopDuringASlowAnswerIsBoundedAndSilent) {
    UpdateStub stub;
    ASSERT_TRUE(stub.Ready());
    // The answer is held back far longer than any test runs: only the stop can end the transfer.
    stub.SetRoutes("{\"/spawn.tar\": {\"status\": 200, \"delay\": 3600, \"headers\": [" + kAllMeta + "]}}");
    HWND receiver = MakeReceiver();
    CUpdateChecker checker(stub.Endpoint("/spawn.tar"));
    checker.SetNotifyWindow(receiver);
    ASSERT_EQ(checker.Start(), 1);
    // Waits until the server has logged the request, so the stop meets a transfer that is waiting
    // for its answer.
    PumpUntil([&] { return !stub.Log().empty(); }, std::chrono::seconds(60));
    // A stop that waited for the server would hang the test (ctest's time limit ends it).
    EXPECT_EQ(checker.Stop(), 1);
    // The worker thread has to be gone when Stop returns, not merely asked to end; otherwise it
    // could still post to a window that is about to be destroyed.
    EXPECT_FALSE(checker.HasThread());
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(Find(WM_UPDATE_CHECK_DONE), nullptr);
    DestroyWindow(receiver);
}

TEST(UpdateCheck, DownloadWithoutNotifyWindowDoesNotStart) {
    CUpdateChecker checker({"https://127.0.0.1:1/spawn.tar", ""});
    checker.SetMode(CUpdateChecker::kModeDownload);
    checker.SetDownloadFolder("/tmp");
    // A download reports its end through the window, so without one Start returns 0 and leaves
    // status 1, and no thread has to be waited for.
    EXPECT_EQ(checker.Start(), 0);
    EXPECT_EQ(checker.Status(), 1);
}

}  // namespace
