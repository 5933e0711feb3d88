#include "platform/system/CrashHandler.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/base/Sync.h"
#include "platform/system/Process.h"
#include "platform/system/tests/CrashChildProcess.h"
#include "tests/support/Env.h"
#include "tests/support/TempDir.h"

namespace {

using crash_test::ReadFile;
using crash_test::ReportFolders;
using crash_test::RunChildTest;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The crash callback of the child: records what it was given in the marker file, then does what the test
// asked of it.
BOOL CALLBACK TestCrashCallback(CR_CRASH_STATE* state) {
    const std::string action = Env("VISTRELLE_CRASH_CALLBACK");
    if (action == "slow") std::this_thread::sleep_for(std::chrono::milliseconds(500));
    {
        std::ofstream marker(Env("VISTRELLE_CRASH_MARKER"));
        marker << "failed=" << state->reportFailed << "\nsignal=" << state->signal
               << "\nreport=" << state->reportFile << "\n";
        for (UINT i = 0; i < state->fileCount; ++i)
            marker << "file=" << state->files[i].path << "|" << state->files[i].description << "\n";
    }
    if (action == "exit0") std::exit(0);  // the ordinary end of a callback that reports success
    if (action == "quick_exit0") std::quick_exit(0);
    if (action == "terminate0") TerminateProcess(GetCurrentProcess(), 0);  // the program ending itself
    if (action == "crash") raise(SIGSEGV);                                 // a fault inside the callback
    if (action == "throw") throw std::runtime_error("callback failed");
    if (action == "user_info")
        crAddUserInfoToCrashDescriptorXML(state, "ann<at>example.com", "It broke & \"stopped\"");
    return TRUE;
}

CR_INSTALL_INFOA TestInstallInfo() {
    CR_INSTALL_INFOA info{};
    info.size = kCrInstallInfoSize;
    info.appName = "Vistrelle";
    info.appVersion = "1.2.0.125 beta";
    info.emailTo = "support@example.com";
    info.emailSubject = "Error from Vistrelle v1.2.0.125 beta";
    info.crashCallback = TestCrashCallback;
    info.priorities[0] = 3;
    info.priorities[1] = 2;
    info.priorities[2] = 1;
    return info;
}

}  // namespace

// The crashing functions have external linkage, so the exported symbol table names them in backtraces.
namespace crash_scenarios {

// Outside the sanitizers' null checks: the fault itself is what is tested.
__attribute__((noinline, no_sanitize("undefined", "address"))) void CrashByNullWrite() {
    volatile int* volatile target = nullptr;
    *target = 1;
}

__attribute__((noinline)) void ThrowOutOfWorker() {
    throw std::runtime_error("worker <failed>");
}

volatile bool g_recurse = true;  // the compiler cannot see that the recursion never ends

__attribute__((noinline, no_sanitize("address"))) int RecurseWithoutEnd(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    return g_recurse ? RecurseWithoutEnd(depth + 1) + frame[0] : 0;
}

// Called through a volatile pointer and not last, abort is not known to end the function, so the return
// address (what the backtrace names) stays inside it in every build.
__attribute__((noinline)) void CrashByAbort() {
    void (*volatile abortFunction)() = std::abort;
    abortFunction();
    asm volatile("" ::: "memory");  // and not a tail call either
}

void RunScenario(const std::string& scenario) {
    if (scenario == "null_write") {
        CrashByNullWrite();
    } else if (scenario == "abort") {
        CrashByAbort();
    } else if (scenario == "throw_from_thread") {
        std::thread([] { ThrowOutOfWorker(); }).join();
    } else if (scenario == "plain_thread_null_write") {
        std::thread([] { CrashByNullWrite(); }).join();
    } else if (scenario == "main_exits_while_worker_crashes") {
        std::thread([] { CrashByNullWrite(); }).detach();
        // Once the crash path has made its folder, the callback (which sleeps) is about to run or running.
        for (int i = 0; i < 1000 && crash_test::ReportFolders(Env("VISTRELLE_HOME")).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::exit(0);
    } else if (scenario == "stack_overflow_in_thread") {
        std::thread([] {
            if (crInstallToCurrentThread() == 0) RecurseWithoutEnd(0);
        }).join();
    }
}

}  // namespace crash_scenarios

namespace {

using namespace crash_scenarios;

// The child: installs the handler and crashes as VISTRELLE_CRASH_SCENARIO says. Run only by RunCrash.
TEST(CrashChild, DISABLED_Run) {
    const CR_INSTALL_INFOA info = TestInstallInfo();
    ASSERT_EQ(crInstallA(&info), 0);
    try {
        RunScenario(Env("VISTRELLE_CRASH_SCENARIO"));
    } catch (...) {
        std::ofstream(Env("VISTRELLE_CRASH_MARKER") + ".unwound") << "the crashed code went on";
        throw;
    }
    FAIL() << "did not crash";
}

// The child: records the install's result and error text.
TEST(CrashChild, DISABLED_InstallOnly) {
    const CR_INSTALL_INFOA info = TestInstallInfo();
    const int result = crInstallA(&info);
    char message[256] = {};
    crGetLastErrorMsgA(message, sizeof message);
    std::ofstream(Env("VISTRELLE_CRASH_MARKER")) << result << " " << message;
}

struct CrashRun {
    test_support::TempDir home{"crash"};
    crash_test::ChildResult result;
    std::string marker;

    std::filesystem::path Folder() const {
        const auto folders = ReportFolders(home.Path());
        return folders.size() == 1 ? folders.front() : std::filesystem::path();
    }
    std::string File(const char* name) const { return ReadFile(Folder() / name); }
};

std::unique_ptr<CrashRun> RunCrash(const std::string& scenario, const std::string& callback = "") {
    auto run = std::make_unique<CrashRun>();
    run->result = RunChildTest("CrashChild.DISABLED_Run", {{"VISTRELLE_HOME", run->home.Path()},
                                                           {"VISTRELLE_CRASH_SCENARIO", scenario},
                                                           {"VISTRELLE_CRASH_CALLBACK", callback},
                                                           {"VISTRELLE_CRASH_MARKER", run->home / "marker"}});
    run->marker = ReadFile(run->home / "marker");
    return run;
}

struct CrashCase {
    const char* scenario;
    int signal;
    const char* function;  // a frame the backtrace must name
    const char* reason;    // in the crash description
};

class CrashReportTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashReportTest, LeavesAReportReachesTheCallbackAndFails) {
    const CrashCase& c = GetParam();
    const auto run = RunCrash(c.scenario);
    EXPECT_FALSE(run->result.timedOut);
    EXPECT_TRUE(run->result.Signaled(c.signal)) << run->result.Describe();

    ASSERT_FALSE(run->Folder().empty()) << "no single report folder";
    EXPECT_NE(run->marker.find("failed=0\n"), std::string::npos) << run->marker;
    EXPECT_NE(run->marker.find("signal=" + std::to_string(c.signal) + "\n"), std::string::npos)
        << run->marker;
    const std::string folder = run->Folder().string();
    EXPECT_NE(run->marker.find("report=" + folder + "/crash_report.txt\n"), std::string::npos) << run->marker;
    EXPECT_NE(run->marker.find("file=" + folder + "/crash_description.xml|Crash description\n"),
              std::string::npos);
    EXPECT_NE(run->marker.find("file=" + folder + "/backtrace.txt|"), std::string::npos);
    EXPECT_NE(run->marker.find("file=" + folder + "/maps.txt|"), std::string::npos);

    // "<UTC time>-<pid>", the time also in the description.
    const std::string name = run->Folder().filename().string();
    const std::string pid = std::to_string(run->result.pid);
    ASSERT_EQ(name.size(), 16 + pid.size()) << name;
    EXPECT_EQ(name.substr(15), "-" + pid);
    const std::string description = run->File("crash_description.xml");
    const std::string time = name.substr(0, 4) + "-" + name.substr(4, 2) + "-" + name.substr(6, 2) + "T" +
                             name.substr(9, 2) + ":" + name.substr(11, 2) + ":" + name.substr(13, 2) + "Z";
    EXPECT_NE(description.find("<Time>" + time + "</Time>"), std::string::npos) << description;
    EXPECT_NE(description.find("<ProcessId>" + pid + "</ProcessId>"), std::string::npos);
    EXPECT_NE(description.find("<Application>Vistrelle</Application>"), std::string::npos) << description;
    EXPECT_NE(description.find("<Version>1.2.0.125 beta</Version>"), std::string::npos);
    EXPECT_NE(description.find("<Signal number=\"" + std::to_string(c.signal) + "\">"), std::string::npos);
    EXPECT_NE(description.find(c.reason), std::string::npos) << description;
    EXPECT_NE(description.find("<ThreadId>"), std::string::npos);
    EXPECT_NE(description.find("</CrashDescription>"), std::string::npos);

    const std::string backtrace = run->File("backtrace.txt");
    EXPECT_NE(backtrace.find(c.function), std::string::npos) << backtrace;
    const std::string maps = run->File("maps.txt");
    EXPECT_NE(maps.find("[stack]"), std::string::npos) << maps;
    EXPECT_NE(maps.find("r-xp"), std::string::npos);

    const std::string report = run->File("crash_report.txt");
    EXPECT_NE(report.find(description), std::string::npos);
    EXPECT_NE(report.find(backtrace), std::string::npos);
    EXPECT_NE(report.find("===== maps.txt"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Crashes, CrashReportTest,
    ::testing::Values(CrashCase{"null_write", SIGSEGV, "CrashByNullWrite",
                                "<FaultAddress>0x0</FaultAddress>"},
                      CrashCase{"abort", SIGABRT, "CrashByAbort",
                                "<FaultAddress>0x0</FaultAddress>\n  <Reason>fatal signal</Reason>"},
                      CrashCase{"throw_from_thread", SIGABRT, "ThrowOutOfWorker",
                                "uncaught exception of type std::runtime_error: worker &lt;failed&gt;"},
                      // A thread that never installed its own handler is covered by the process-wide one.
                      CrashCase{"plain_thread_null_write", SIGSEGV, "CrashByNullWrite", "<Signal"},
                      // Only a thread with its own signal stack gets a report of its stack overflow.
                      CrashCase{"stack_overflow_in_thread", SIGSEGV, "RecurseWithoutEnd", "<Signal"}),
    [](const auto& info) { return std::string(info.param.scenario); });

struct EndCase {
    const char* callback;
};

class CrashEndTest : public ::testing::TestWithParam<EndCase> {};

// However the callback ends, the parent sees the crash: a report must never read as success. A second fault
// inside the callback ends the process at once instead of looping.
TEST_P(CrashEndTest, ProcessEndsByTheCrashSignal) {
    const auto run = RunCrash("null_write", GetParam().callback);
    EXPECT_FALSE(run->result.timedOut) << "the crash path looped or hung";
    EXPECT_TRUE(run->result.Signaled(SIGSEGV)) << run->result.Describe();
    EXPECT_NE(run->marker.find("failed=0"), std::string::npos) << "the callback was not reached";
    EXPECT_EQ(ReportFolders(run->home.Path()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Callbacks, CrashEndTest,
                         ::testing::Values(EndCase{"return"}, EndCase{"exit0"}, EndCase{"quick_exit0"},
                                           EndCase{"terminate0"}, EndCase{"crash"}),
                         [](const auto& info) { return std::string(info.param.callback); });

// Another thread ending the process normally while the crash callback runs neither cuts the callback short
// nor turns the crash into success.
TEST(CrashEnd, ANormalExitElsewhereWaitsForTheCrash) {
    const auto run = RunCrash("main_exits_while_worker_crashes", "slow");
    EXPECT_FALSE(run->result.timedOut);
    EXPECT_TRUE(run->result.Signaled(SIGSEGV)) << run->result.Describe();
    EXPECT_NE(run->marker.find("failed=0"), std::string::npos) << "the callback did not finish";
}

// An exception out of the callback does not unwind into the crashed code (where the program would go on): the
// process ends as the crash.
TEST(CrashEnd, ExceptionInsideTheCallbackEndsTheProcess) {
    const auto run = RunCrash("abort", "throw");
    EXPECT_FALSE(run->result.timedOut);
    EXPECT_TRUE(run->result.Signaled(SIGABRT)) << run->result.Describe();
    EXPECT_FALSE(run->marker.empty());
    EXPECT_FALSE(std::filesystem::exists(run->home / "marker.unwound"));
}

TEST(CrashReport, UnwritableFolderSetsTheFailureFlagAndStillCallsBack) {
    test_support::TempDir home("crash-home");
    std::ofstream(home / "state") << "a file where the state folder should be";
    const auto result =
        RunChildTest("CrashChild.DISABLED_Run", {{"VISTRELLE_HOME", home.Path()},
                                                 {"VISTRELLE_CRASH_SCENARIO", "null_write"},
                                                 {"VISTRELLE_CRASH_MARKER", home / "marker"}});
    EXPECT_TRUE(result.Signaled(SIGSEGV)) << result.Describe();
    const std::string marker = ReadFile(home / "marker");
    EXPECT_NE(marker.find("failed=1\n"), std::string::npos) << marker;
}

TEST(CrashReport, UserInfoJoinsTheDescriptionAndTheMailedFile) {
    const auto run = RunCrash("null_write", "user_info");
    EXPECT_TRUE(run->result.Signaled(SIGSEGV)) << run->result.Describe();
    const std::string description = run->File("crash_description.xml");
    const std::string expected =
        "  <UserEmail>ann&lt;at&gt;example.com</UserEmail>\n"
        "  <ProblemDescription>It broke &amp; &quot;stopped&quot;</ProblemDescription>\n"
        "</CrashDescription>\n";
    ASSERT_GE(description.size(), expected.size());
    EXPECT_EQ(description.substr(description.size() - expected.size()), expected) << description;
    const std::string report = run->File("crash_report.txt");
    EXPECT_NE(report.find(description), std::string::npos) << report;
    EXPECT_NE(report.find("===== backtrace.txt"), std::string::npos);
    EXPECT_NE(report.find("===== maps.txt"), std::string::npos);
}

#if defined(__SANITIZE_ADDRESS__)
// A sanitizer that keeps SIGSEGV for itself ignores the program's handler: the install says so instead of
// reporting a handler that would never run.
TEST(CrashInstall, FailsWhenTheSanitizerKeepsTheSignal) {
    test_support::TempDir home("crash-asan");
    const auto result = RunChildTest("CrashChild.DISABLED_InstallOnly",
                                     {{"VISTRELLE_HOME", home.Path()},
                                      {"VISTRELLE_CRASH_MARKER", home / "marker"},
                                      {"ASAN_OPTIONS", "detect_leaks=0:allow_user_segv_handler=0"}});
    EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0) << result.Describe();
    const std::string marker = ReadFile(home / "marker");
    EXPECT_EQ(marker.substr(0, 2), "1 ") << marker;
    EXPECT_NE(marker.find("allow_user_segv_handler=1"), std::string::npos) << marker;
}
#endif

// In this process: installing and uninstalling leaves the signal actions as they were.
TEST(CrashInstall, UninstallRestoresWhatWasThere) {
    struct sigaction before {};
    sigaction(SIGSEGV, nullptr, &before);
    test_support::TempDir home("crash-install");
    test_support::ScopedEnv env("VISTRELLE_HOME", home.Path());
    const CR_INSTALL_INFOA info = TestInstallInfo();
    ASSERT_EQ(crInstallA(&info), 0);
    EXPECT_NE(crInstallA(&info), 0) << "installed twice";
    EXPECT_EQ(crInstallToCurrentThread(), 0);
    EXPECT_NE(crInstallToCurrentThread2(1), 0);
    EXPECT_EQ(crUninstallFromCurrentThread(), 0);
    EXPECT_EQ(crUninstall(), 0);
    struct sigaction after {};
    sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    EXPECT_NE(crUninstall(), 0);
    EXPECT_NE(crInstallToCurrentThread(), 0) << "a thread handler without the process handler";
}

stack_t CurrentAltStack() {
    stack_t stack{};
    sigaltstack(nullptr, &stack);
    return stack;
}

// A thread's own handler is its signal stack; removing it gives back the stack the thread had (a sanitizer's,
// or none), and only the calling thread's.
TEST(CrashInstall, ThreadHandlersComeAndGoWithTheirThread) {
    test_support::TempDir home("crash-thread");
    test_support::ScopedEnv env("VISTRELLE_HOME", home.Path());
    const CR_INSTALL_INFOA info = TestInstallInfo();
    ASSERT_EQ(crInstallA(&info), 0);
    const stack_t mainStack = CurrentAltStack();
    std::thread([] {
        const stack_t before = CurrentAltStack();
        ASSERT_EQ(crInstallToCurrentThread(), 0);
        const stack_t installed = CurrentAltStack();
        EXPECT_NE(installed.ss_sp, before.ss_sp);
        EXPECT_GE(installed.ss_size, 256u * 1024u) << "room for the report and the callback";
        EXPECT_EQ(crUnsetAllThreadHandlers(), 0);
        const stack_t after = CurrentAltStack();
        EXPECT_EQ(after.ss_sp, before.ss_sp);
        EXPECT_EQ(after.ss_flags, before.ss_flags);
    }).join();
    EXPECT_EQ(CurrentAltStack().ss_sp, mainStack.ss_sp) << "another thread's removal touched this one";
    EXPECT_EQ(crUninstall(), 0);
}

TEST(CrashInstall, RejectsAnUnknownRecordWithAReason) {
    CR_INSTALL_INFOA info = TestInstallInfo();
    info.size = sizeof info;  // not the record's declared size
    EXPECT_NE(crInstallA(&info), 0);
    char message[256];
    EXPECT_GT(crGetLastErrorMsgA(message, sizeof message), 0);
    EXPECT_NE(std::string(message).find("size"), std::string::npos) << message;
    char small[5];
    EXPECT_EQ(crGetLastErrorMsgA(small, sizeof small), 4);
    EXPECT_EQ(crInstallA(nullptr), 1);
}

}  // namespace
