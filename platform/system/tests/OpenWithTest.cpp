/*
 * Checks how a file is handed to the desktop's opener, using a script named xdg-open in a
 * temporary folder on PATH. The opener is not waited for, so a return of 0 only says that it was
 * started. The tests then wait for the record the script leaves before they read it.
 */
#include "platform/system/OpenWith.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/base/Errors.h"
#include "tests/support/Env.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

using test_support::ScopedEnv;
using test_support::TempDir;

// A stand-in xdg-open on PATH that records its arguments, NUL-terminated.
TEST(OpenWithTest, TargetIsOneArgumentNeverAShellWord) {
    TempDir dir("openwith");
    const std::string record = dir / "args";
    // The script writes to a .part file and renames it when done, so the waiting test cannot see a
    // half-written record.
    test_support::WriteFileText(dir / "xdg-open", "#!/bin/sh\nfor a; do printf '%s\\0' \"$a\"; done > '" +
                                                      record + ".part'\nmv '" + record + ".part' '" + record +
                                                      "'\n");
    chmod((dir / "xdg-open").c_str(), 0755);
    // The temporary folder comes first so that its xdg-open wins over an installed one. The system
    // folders stay on PATH because the script needs mv.
    ScopedEnv path("PATH", dir.Path() + ":/usr/bin:/bin");
    const std::string target = dir / "a b; $(touch pwned) 'c'.jpg";
    ASSERT_EQ(platform::OpenWithDefaultApplication(target), 0u);
    ASSERT_TRUE(test_support::WaitForFile(record));
    EXPECT_EQ(test_support::ReadFileText(record), target + std::string(1, '\0'));
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));

    // Without this the second wait would end at once on the record of the first call.
    std::filesystem::remove(record);
    ASSERT_EQ(platform::OpenWithDefaultApplication("-v"), 0u);
    ASSERT_TRUE(test_support::WaitForFile(record));
    // A relative target that starts with a dash gets "./" in front, so the opener takes it as a
    // file and not as an option.
    EXPECT_EQ(test_support::ReadFileText(record), std::string("./-v") + '\0');
}

TEST(OpenWithTest, MissingOpenerIsReported) {
    TempDir dir("openwith");
    ScopedEnv path("PATH", dir.Path());
    EXPECT_EQ(platform::OpenWithDefaultApplication("/tmp/x.jpg"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
