/*
 * Starts real child processes and checks them through Windows-style handles, waits, exit codes and
 * error values. StartProcess returns 0 or an error code and fills a StartedProcess with two
 * handles, which the caller must close. RunToEnd wraps the full order of start, wait, read the
 * exit code and close for the tests that only need the result. RunProgram and FindProgram, which
 * look a program up on PATH, are covered at the end.
 */
#include "platform/system/Process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/Errors.h"
#include "platform/base/Handles.h"
#include "platform/base/Sync.h"
#include "tests/support/ArgvEcho.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

using test_support::TempDir;

// The wait is bounded to 10 seconds so that a hanging child fails the test instead of blocking it.
// The code starts at 12345, a value no child here returns, so a call that leaves it unset stands
// out. The checks are EXPECT ones because ASSERT cannot be used in a function that returns a
// value.
DWORD RunToEnd(const platform::ProcessStart& start) {
    platform::StartedProcess started;
    EXPECT_EQ(platform::StartProcess(start, started), 0u);
    EXPECT_EQ(WaitForSingleObject(started.process, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 12345;
    EXPECT_TRUE(GetExitCodeProcess(started.process, &code));
    EXPECT_TRUE(CloseHandle(started.process));
    EXPECT_TRUE(CloseHandle(started.thread));
    return code;
}

TEST(ProcessTest, ArgumentsReachTheChildVerbatimInItsWorkingFolder) {
    TempDir dir("process");
    const std::vector<std::string> arguments = {
        "two words", "say \"hi\"", "$(touch pwned)", "a;touch pwned2", "back\\slash", "'single'", "", "*"};
    // After -c and the script, sh takes the next word as $0, so the extra "sh" makes the test
    // arguments start at $1.
    std::vector<std::string> argv = {"/bin/sh", "-c", test_support::kArgvEchoScript, "sh"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(RunToEnd({argv, dir.Path(), false}), 0u);
    EXPECT_EQ(test_support::SplitArgvEcho(test_support::ReadFileText(dir / "args.out")), arguments);
    // These files would appear in the working folder if a shell had read the arguments as
    // commands.
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned2"));
}

TEST(ProcessTest, RelativeProgramIsFoundFromThisProcessNotFromTheWorkingFolder) {
    TempDir here("process"), there("process");
    test_support::WriteFileText(here / "tool.sh", "#!/bin/sh\nexit 6\n");
    chmod((here / "tool.sh").c_str(), 0755);
    const std::filesystem::path before = std::filesystem::current_path();
    // The current folder belongs to the whole process, so it is put back before the result is
    // checked. The other folder holds no tool.sh, so exit code 6 proves that "./tool.sh" was
    // looked up from here.
    std::filesystem::current_path(here.Path());
    const DWORD code = RunToEnd({{"./tool.sh"}, there.Path(), true});
    std::filesystem::current_path(before);
    EXPECT_EQ(code, 6u);
}

TEST(ProcessTest, ExitCodesAndSignals) {
    EXPECT_EQ(RunToEnd({{"/bin/sh", "-c", "exit 7"}, "", true}), 7u);
    EXPECT_EQ(RunToEnd({{"/bin/sh", "-c", "exit 0"}, "", true}), 0u);
    // A child ended by a signal reports 128 plus the signal number, as shells do: signal 9 gives
    // 137.
    EXPECT_EQ(RunToEnd({{"/bin/sh", "-c", "kill -9 $$"}, "", true}), 128u + 9u);
}

TEST(ProcessTest, RunningProcessIsStillActiveUntilItEnds) {
    platform::StartedProcess started;
    ASSERT_EQ(platform::StartProcess({{"/bin/sleep", "30"}, "", true}, started), 0u);
    DWORD code = 0;
    // The child sleeps for 30 seconds, so a wait of 50 ms has to time out. The exit code can be
    // read even then, and STILL_ACTIVE stands in for it.
    EXPECT_EQ(WaitForSingleObject(started.process, 50), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(GetExitCodeProcess(started.process, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_GT(GetProcessId(started.process), 0u);
    // The thread handle is signaled with the process.
    EXPECT_EQ(WaitForSingleObject(started.thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // The process id from the handle is a real one that kill accepts. SIGTERM is 15, so the exit
    // code read below is 143.
    ASSERT_EQ(kill(static_cast<pid_t>(GetProcessId(started.process)), SIGTERM), 0);
    EXPECT_EQ(WaitForSingleObject(started.thread, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(GetExitCodeProcess(started.process, &code));
    EXPECT_EQ(code, 128u + SIGTERM);
    CloseHandle(started.process);
    CloseHandle(started.thread);
}

TEST(ProcessTest, TerminateProcessKillsAStartedChild) {
    platform::StartedProcess started;
    ASSERT_EQ(platform::StartProcess({{"/bin/sleep", "30"}, "", true}, started), 0u);
    EXPECT_TRUE(TerminateProcess(started.process, 0));
    EXPECT_EQ(WaitForSingleObject(started.process, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(started.process, &code));
    // The exit code passed to TerminateProcess was 0, but the child is ended by SIGKILL and
    // reports 128 + 9 = 137.
    EXPECT_EQ(code, 128u + SIGKILL);
    // An ended child is ended again without complaint; a handle that names no process is refused.
    EXPECT_TRUE(TerminateProcess(started.process, 0));
    EXPECT_FALSE(TerminateProcess(nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(started.process);
    CloseHandle(started.thread);
}

TEST(ProcessTest, StartFailuresGiveWindowsErrors) {
    TempDir dir("process");
    platform::StartedProcess started;
    EXPECT_EQ(platform::StartProcess({{dir / "missing"}, "", true}, started),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The file exists but gets no execute permission, unlike tool.sh above, which separates
    // "access denied" from "not found".
    test_support::WriteFileText(dir / "not-runnable", "#!/bin/sh\n");
    EXPECT_EQ(platform::StartProcess({{dir / "not-runnable"}, "", true}, started),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The program exists here and the working folder does not, yet the error is the same as for a
    // missing program.
    EXPECT_EQ(platform::StartProcess({{"/bin/true"}, dir / "no-such-folder", true}, started),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(platform::StartProcess({{}, "", true}, started), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The same variable went through all four failed starts, so none of them left a process handle
    // that would need closing.
    EXPECT_EQ(started.process, nullptr);
}

TEST(ProcessTest, RunProgramFindsItOnPathAndKeepsItsOutput) {
    std::string output;
    // No shell is involved: "a b" arrives as one argument and "$HOME" is printed as it stands.
    const auto code = platform::RunProgram({"printf", "%s|%s", "a b", "$HOME"}, &output);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
    EXPECT_EQ(output, "a b|$HOME");
    // An empty result means that the program could not be started. A program that ran and failed
    // gives its exit code instead, such as the 1 from "false" below.
    EXPECT_FALSE(platform::RunProgram({"vistrelle-no-such-program"}).has_value());
    EXPECT_EQ(platform::RunProgram({"false"}), std::optional<DWORD>(1));
    const auto sh = platform::FindProgram("sh");
    ASSERT_TRUE(sh.has_value());
    EXPECT_TRUE(sh->ends_with("/sh"));
    // A name that is already a path is returned as it is, without a search.
    EXPECT_EQ(platform::FindProgram("/bin/sh"), std::optional<std::string>("/bin/sh"));
}

}  // namespace
