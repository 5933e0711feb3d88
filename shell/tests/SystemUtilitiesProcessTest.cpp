/*
 * Starts real programs through RunProcess and checks the returned codes, the arguments, who owns
 * the handles, and painting during the wait. The fixture names a fresh temporary folder in an
 * environment variable, and files the child writes are looked for there. A waiting call hands out
 * null handles, while a call that does not wait leaves the caller to close the ones it asked for.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/Errors.h"
#include "platform/base/Handles.h"
#include "platform/base/Sync.h"
#include "platform/system/Process.h"
#include "platform/ui/WinUser.h"
#include "shell/app/SystemUtilities.h"
#include "tests/support/ArgvEcho.h"
#include "tests/support/Env.h"
#include "tests/support/Files.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/TempDir.h"

namespace {

using test_support::ScopedEnv;
using test_support::TempDir;

// Each run happens as the program in a program folder of its own: that folder is the child's working folder.
class RunProcessTest : public ::testing::Test {
  protected:
    // Declared before program_, whose initializer reads its path; destruction runs the other way,
    // so the variable's guard goes before the folder.
    TempDir programDir_{"runprocess"};
    ScopedEnv program_{"VISTRELLE_PROGRAM_DIR", programDir_.Path()};
};

TEST_F(RunProcessTest, ArgumentsReachTheProgramVerbatimInTheProgramFolder) {
    // The child writes each of its arguments, NUL-terminated, to args.out in its working folder.
    const std::vector<std::string> passed = {"C:\\My Files\\a b.jpg",
                                             "say \"hi\" \\\"",
                                             "$(touch pwned)",
                                             "x; touch pwned2",
                                             "`touch pwned3`",
                                             "",
                                             "'",
                                             "&& exit 9"};
    // After -c and the script, "sh" becomes $0, so the passed strings start at $1. Exit code 5
    // differs from success and from the 9 that the last argument would give if a shell ran it.
    std::vector<std::string> arguments = {"-c", std::string(test_support::kArgvEchoScript) + "; exit 5",
                                          "sh"};
    arguments.insert(arguments.end(), passed.begin(), passed.end());
    // Starting from a value that is not null lets the checks at the end prove that RunProcess
    // wrote both handles.
    HANDLE process = INVALID_HANDLE_VALUE, thread = INVALID_HANDLE_VALUE;
    DWORD exitCode = 0;
    ASSERT_EQ(RunProcess("/bin/sh", arguments, SW_HIDE, TRUE, &process, &thread, &exitCode), 0);
    EXPECT_EQ(exitCode, 5u);
    // Comparing whole vectors also catches an empty argument that was lost or one that was split
    // at its spaces.
    EXPECT_EQ(test_support::SplitArgvEcho(test_support::ReadFileText(programDir_ / "args.out")), passed);
    // These files would appear in the child's working folder if an argument were evaluated instead
    // of passed on.
    for (const char* name : {"pwned", "pwned2", "pwned3"})
        EXPECT_FALSE(std::filesystem::exists(programDir_ / name)) << name;
    // Waited for: both handles were closed, so none is handed out.
    EXPECT_EQ(process, nullptr);
    EXPECT_EQ(thread, nullptr);
}

TEST_F(RunProcessTest, MissingProgramGivesTwoAndStartFailuresTheirCode) {
    HANDLE process = INVALID_HANDLE_VALUE;
    EXPECT_EQ(RunProcess(programDir_ / "missing", {}, SW_SHOW, TRUE, &process, nullptr, nullptr), 2);
    EXPECT_EQ(process, nullptr);
    EXPECT_EQ(RunProcess("", {}, SW_SHOW, FALSE, nullptr, nullptr, nullptr), 2);
    // The file exists, so this failure comes from starting it, not from finding it.
    test_support::WriteFileText(programDir_ / "not-runnable", "#!/bin/sh\n");
    EXPECT_EQ(RunProcess(programDir_ / "not-runnable", {}, SW_SHOW, TRUE, nullptr, nullptr, nullptr),
              ERROR_ACCESS_DENIED);
}

TEST_F(RunProcessTest, WithoutWaitingTheCallerGetsLiveHandles) {
    HANDLE process = nullptr, thread = nullptr;
    DWORD exitCode = 0;
    ASSERT_EQ(
        RunProcess("/bin/sh", {"-c", "sleep 0.2; exit 4"}, SW_SHOW, FALSE, &process, &thread, &exitCode), 0);
    // The child sleeps for 0.2 seconds, so it is still running when the call returns; its real
    // code, 4, can be read only after the wait below.
    EXPECT_EQ(exitCode, static_cast<DWORD>(STILL_ACTIVE));
    ASSERT_NE(process, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(GetExitCodeProcess(process, &exitCode));
    EXPECT_EQ(exitCode, 4u);
    // A timeout of 0 only polls: the thread has to be signalled already once its process has
    // ended.
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(CloseHandle(process));
    EXPECT_TRUE(CloseHandle(thread));
}

TEST_F(RunProcessTest, HandlesNobodyAskedForAreClosed) {
    // The test compares with this starting count rather than with 0, so objects alive beforehand
    // do not disturb it.
    const int before = platform::LiveProcessObjects();
    DWORD exitCode = 0;
    ASSERT_EQ(RunProcess("/bin/true", {}, SW_SHOW, FALSE, nullptr, nullptr, &exitCode), 0);
    HANDLE process = nullptr;
    // Only the process handle is asked for here, so closing the thread handle falls to RunProcess.
    ASSERT_EQ(RunProcess("/bin/true", {}, SW_SHOW, FALSE, &process, nullptr, nullptr), 0);
    EXPECT_EQ(WaitForSingleObject(process, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(CloseHandle(process));
    // Once both programs have ended, nothing holds their objects any more.
    for (int i = 0; i < 1000 && platform::LiveProcessObjects() != before; ++i)
        Sleep(10);
    EXPECT_EQ(platform::LiveProcessObjects(), before);
}

int gPaints = 0;
LRESULT CALLBACK CountPaints(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        ++gPaints;
        PAINTSTRUCT ps;
        // BeginPaint validates the window; without it one invalidation would yield WM_PAINT again
        // and again, and the final check for a pending paint would fail.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(RunProcessTest, WaitingDispatchesPaintMessages) {
    test_support::ScopedFixedPitchScreen screen;
    test_support::RegisterWhiteWindowClass("RunProcessPaintCounter", CountPaints);
    HWND window = CreateWindowExA(0, "RunProcessPaintCounter", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Reset after creation, so that paints sent while the window was being created are not
    // counted.
    gPaints = 0;
    InvalidateRect(window, nullptr, FALSE);
    // The child outlives the first 500 ms step, after which the waiting thread paints.
    DWORD exitCode = 99;
    ASSERT_EQ(RunProcess("/bin/sleep", {"0.8"}, SW_HIDE, TRUE, nullptr, nullptr, &exitCode), 0);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_GE(gPaints, 1);
    MSG msg;
    // No paint may be left pending: the wait must have handled it, not merely noticed it.
    EXPECT_FALSE(PeekMessageA(&msg, window, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    DestroyWindow(window);
}

}  // namespace
