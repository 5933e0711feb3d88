/*
 * Checks that installing the crash handler yields a full report and that removing it restores the
 * earlier signal action. One test runs a child that installs the handler and crashes, then reads
 * the report folder and the marker written by the callback. The other stays in this process and
 * compares the SIGSEGV action before, during and after nested handlers.
 */
#include "shell/crash/CrashHandler.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/system/tests/CrashChildProcess.h"
#include "tests/support/Env.h"
#include "tests/support/TempDir.h"

namespace crash_handler_test {

// The path written here lets the parent check both that the callback ran and which report it was
// given.
BOOL CALLBACK MarkAndReturn(CR_CRASH_STATE* state) {
    std::ofstream(std::getenv("VISTRELLE_CRASH_MARKER")) << state->reportFile;
    return TRUE;
}

// Must keep its name and its own stack frame, since the parent searches the backtrace for it.
__attribute__((noinline, no_sanitize("undefined", "address"))) void CrashInShell() {
    volatile int* volatile target = nullptr;
    *target = 7;
}

}  // namespace crash_handler_test

namespace {

using namespace crash_handler_test;

// The child: the program's install, then a crash. Run only by the test below.
TEST(CrashHandlerChild, DISABLED_InstallAndCrash) {
    CrashHandler handler("support@example.com", MarkAndReturn);
    // If the install fails, the ASSERT returns before the crash, and the parent notices the
    // missing SIGSEGV.
    ASSERT_EQ(handler.Result(), 0) << handler.LastError();
    CrashInShell();
}

TEST(CrashHandler, ProgramInstallReportsACrashAndTheProcessFails) {
    test_support::TempDir home("shell-crash");
    const auto result = crash_test::RunChildTest(
        "CrashHandlerChild.DISABLED_InstallAndCrash",
        {{"VISTRELLE_HOME", home.Path()}, {"VISTRELLE_CRASH_MARKER", home / "marker"}});
    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(result.Signaled(SIGSEGV)) << result.Describe();

    const auto folders = crash_test::ReportFolders(home.Path());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(crash_test::ReadFile(home / "marker"), (folders.front() / "crash_report.txt").string());
    const std::string description = crash_test::ReadFile(folders.front() / "crash_description.xml");
    EXPECT_NE(description.find("<Application>Vistrelle</Application>"), std::string::npos) << description;
    EXPECT_NE(description.find("<Version>1.2.0.125 beta</Version>"), std::string::npos);
    EXPECT_NE(crash_test::ReadFile(folders.front() / "backtrace.txt").find("CrashInShell"),
              std::string::npos);
}

// The install belongs to the handler that made it: a failed second install leaves the first in place.
TEST(CrashHandler, OnlyASuccessfulInstallIsUndone) {
    test_support::TempDir home("shell-crash-install");
    test_support::ScopedEnv env("VISTRELLE_HOME", home.Path());
    struct sigaction before {};
    // A null new action only queries the current one, without changing it.
    sigaction(SIGSEGV, nullptr, &before);
    {
        CrashHandler first("support@example.com", MarkAndReturn);
        ASSERT_EQ(first.Result(), 0) << first.LastError();
        EXPECT_TRUE(first.LastError().empty());
        {
            CrashHandler second("support@example.com", MarkAndReturn);
            EXPECT_NE(second.Result(), 0);
            EXPECT_FALSE(second.LastError().empty());
        }
        struct sigaction during {};
        sigaction(SIGSEGV, nullptr, &during);
        // The second handler has been destroyed by now; had its destructor undone an install it
        // never made, the action would again be the one in before.
        EXPECT_NE(during.sa_sigaction, before.sa_sigaction) << "the failed install removed the working one";
    }
    struct sigaction after {};
    sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(after.sa_sigaction, before.sa_sigaction);
}

}  // namespace
