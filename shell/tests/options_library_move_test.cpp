// Moving the library to a second drive (a second folder of VISTRELLE_DRIVES): the library is closed while
// the thread copies, the copy is checked and put in place, the library opens on the new drive (the sqlite3
// program reads mmdb there) and the old copy goes. A copy that fails (a full target) leaves the library on
// the old drive, open, and reports why.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/Drives.h"
#include "platform/base/Profile.h"
#include "platform/ui/AfxControls.h"
#include "platform/ui/WinUser.h"
#include "shell/app/LibraryFolder.h"
#include "shell/sheets/LibraryMove.h"
#include "shell/tests/library_move_test_util.h"
#include "tests/support/Commands.h"
#include "tests/support/Env.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using library_move_test::RunSqlite;
using library_move_test::TestLibraryHost;
using test_support::ScopedEnv;
using test_support::TempDir;

class LibraryMoveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(c_);
        fs::create_directories(d_);
        platform::ReloadDrives();
        ASSERT_TRUE(host_.OpenLibraryOn('C'));
        ASSERT_EQ(RunSqlite(host_.openedAt + "/mmdb", "CREATE TABLE moved(x); INSERT INTO moved VALUES(42);"),
                  "");
        // The window the thread reports to, pumped by the "busy popup" below.
        platform::ui::RegisterControlClasses();
        window_ =
            CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(window_);
    }
    void TearDown() override {
        DestroyWindow(window_);
        platform::ReloadDrives();
    }
    // Stands in for the busy popup: starts the thread and pumps until it reports.
    LibraryMoveOutcome Move(int to, std::string& error) {
        LibraryMoveThread thread;
        int reports = 0;
        auto busy = [&](const std::function<void()>& start) {
            start();
            MSG msg;
            while (reports == 0 && GetMessageA(&msg, nullptr, 0, 0) > 0) {
                if (msg.message == WM_LIBRARY_MOVED) {
                    ++reports;
                    EXPECT_EQ(host_.closes, 1) << "the library is closed before the thread touches it";
                    continue;
                }
                DispatchMessageA(&msg);
            }
        };
        const LibraryMoveOutcome outcome = MoveLibrary(host_, to, window_, busy, thread, error);
        EXPECT_EQ(reports, 1);
        return outcome;
    }

    TempDir dir_{"libmove"};
    std::string c_ = dir_ / "c";
    std::string d_ = dir_ / "d";
    ScopedEnv drives_{"VISTRELLE_DRIVES", "C=" + c_ + ";D=" + d_};
    TestLibraryHost host_{'C'};
    HWND window_ = nullptr;
};

TEST_F(LibraryMoveTest, TheLibraryOpensOnTheNewDriveAndTheOldCopyGoes) {
    std::string error;
    EXPECT_EQ(Move('D', error), LibraryMoveOutcome::Moved) << error;
    const std::string moved = d_ + "/Vistrelle.dirs/.lib";
    EXPECT_EQ(host_.openedAt, moved);
    EXPECT_EQ(RunSqlite(moved + "/mmdb", "SELECT x FROM moved;"), "42\n");
    EXPECT_NE(RunSqlite(moved + "/mmdb", "SELECT count(*) FROM sqlite_master;"), "0\n");
    EXPECT_FALSE(fs::exists(c_ + "/Vistrelle.dirs")) << "the old copy is removed";
    EXPECT_FALSE(fs::exists(d_ + "/Vistrelle.dirs.moving")) << "no staging folder stays";
    EXPECT_EQ(host_.LibraryDrive(), 'D');
}

TEST_F(LibraryMoveTest, EntriesAlreadyOnTheNewDriveStay) {
    fs::create_directories(d_ + "/Vistrelle.dirs/.update");
    std::ofstream(d_ + "/Vistrelle.dirs/.update/keep") << "k";
    std::string error;
    EXPECT_EQ(Move('D', error), LibraryMoveOutcome::Moved) << error;
    EXPECT_TRUE(fs::exists(d_ + "/Vistrelle.dirs/.update/keep"));
    EXPECT_EQ(RunSqlite(d_ + "/Vistrelle.dirs/.lib/mmdb", "SELECT x FROM moved;"), "42\n");
}

// The target drive is full: a 64 KB tmpfs when the test may mount one; else a target it may not write to;
// else (root without mounting) a file where the library folder would go.
TEST_F(LibraryMoveTest, AFailedCopyLeavesTheLibraryOpenOnTheOldDrive) {
    std::ofstream(c_ + "/Vistrelle.dirs/.lib/big", std::ios::binary) << std::string(512 * 1024, 'x');
    const bool mounted = mount("tmpfs", d_.c_str(), "tmpfs", 0, "size=64k") == 0;
    if (!mounted && geteuid() != 0) {
        fs::permissions(d_, fs::perms::owner_read | fs::perms::owner_exec);
    } else if (!mounted) {
        fs::create_directories(d_ + "/Vistrelle.dirs");
        std::ofstream(d_ + "/Vistrelle.dirs/.lib") << "in the way";
    }
    std::string error;
    const LibraryMoveOutcome outcome = Move('D', error);
    if (mounted) umount(d_.c_str());
    fs::permissions(d_, fs::perms::owner_all);
    EXPECT_EQ(outcome, LibraryMoveOutcome::CopyFailed);
    EXPECT_FALSE(error.empty()) << "the failure is reported";
    EXPECT_EQ(host_.LibraryDrive(), 'C');
    EXPECT_EQ(host_.openedAt, c_ + "/Vistrelle.dirs/.lib");
    EXPECT_TRUE(host_.db.GetConnection(FALSE) != nullptr) << "the old library is open again";
    EXPECT_EQ(RunSqlite(c_ + "/Vistrelle.dirs/.lib/mmdb", "SELECT x FROM moved;"), "42\n");
    EXPECT_FALSE(fs::exists(d_ + "/Vistrelle.dirs.moving")) << "the partial copy is removed";
}

// A full disk says so, in the words a user knows.
TEST_F(LibraryMoveTest, AFullTargetIsReportedAsDiskFull) {
    std::ofstream(c_ + "/Vistrelle.dirs/.lib/big", std::ios::binary) << std::string(512 * 1024, 'x');
    ASSERT_EQ(mount("tmpfs", d_.c_str(), "tmpfs", 0, "size=64k"), 0)
        << "the test mounts a small tmpfs (root)";
    std::string error;
    const LibraryMoveOutcome outcome = Move('D', error);
    umount(d_.c_str());
    EXPECT_EQ(outcome, LibraryMoveOutcome::CopyFailed);
    EXPECT_NE(error.find("disk full"), std::string::npos) << error;
    EXPECT_EQ(error.find("Input/output"), std::string::npos) << error;
}

// The settings (read at the next start) lie on a full disk: the move must not end with them naming the old
// drive while the old copy is gone. The library stays where it was, open, and whole.
TEST_F(LibraryMoveTest, SettingsThatCannotBeWrittenKeepTheOriginal) {
    const std::string settings = dir_ / "settings";
    fs::create_directories(settings);
    ASSERT_EQ(mount("tmpfs", settings.c_str(), "tmpfs", 0, "size=16k"), 0) << "the test mounts a small tmpfs";
    host_.settings = settings + "/Vistrelle.ini";
    ASSERT_TRUE(::WritePrivateProfileStringA("Library", "Driver", std::to_string('C').c_str(),
                                             host_.settings.c_str()));
    {
        std::ofstream filler(settings + "/filler", std::ios::binary);
        const std::string block(1024, 'f');
        for (int i = 0; i < 64 && filler; ++i)
            filler << block << std::flush;
    }
    std::string error;
    const LibraryMoveOutcome outcome = Move('D', error);
    std::string driver(8, '\0');
    driver.resize(
        ::GetPrivateProfileStringA("Library", "Driver", "", driver.data(), 8, host_.settings.c_str()));
    umount(settings.c_str());
    EXPECT_EQ(outcome, LibraryMoveOutcome::CopyFailed);
    EXPECT_NE(error.find("disk full"), std::string::npos) << error;
    EXPECT_EQ(driver, std::to_string('C'));
    EXPECT_EQ(host_.LibraryDrive(), 'C');
    EXPECT_EQ(host_.openedAt, c_ + "/Vistrelle.dirs/.lib");
    EXPECT_EQ(RunSqlite(c_ + "/Vistrelle.dirs/.lib/mmdb", "SELECT x FROM moved;"), "42\n");
}

// The body the tracer below runs in a process of its own.
TEST_F(LibraryMoveTest, DISABLED_MoveUnderTheTracer) {
    std::string error;
    ASSERT_EQ(Move('D', error), LibraryMoveOutcome::Moved) << error;
}

// Watched by strace (-y names each flushed file): every file and folder of the copy, and the folder holding
// it, are flushed to the disk before the original's files are removed, so a crash between the two never
// leaves the library only in the page cache of the new drive.
TEST_F(LibraryMoveTest, TheCopyReachesTheDiskBeforeTheOriginalGoes) {
    if (!test_support::HaveProgram("strace")) VISTRELLE_FAIL_MISSING("strace is needed");
    const std::string log = dir_ / "trace";
    // The leak checker cannot work under a tracer; the other tests of this program check for leaks.
    const test_support::CommandResult run = test_support::RunCommand(
        "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -y -e "
        "trace=fsync,unlink,unlinkat,rmdir -o " +
        test_support::Quote(log) + " /proc/" + std::to_string(getpid()) +
        "/exe --gtest_filter=LibraryMoveTest.DISABLED_MoveUnderTheTracer --gtest_also_run_disabled_tests "
        "2>&1");
    ASSERT_TRUE(run.Ok()) << run.output;
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The first successful call whose text holds `what` (a flushed file shows as "fsync(5</its/path>)").
    const auto first = [&](const std::string& call, const std::string& what) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(call) != std::string::npos && lines[i].find(what) != std::string::npos &&
                lines[i].find("= 0") != std::string::npos)
                return i;
        return lines.size();
    };
    // The original's mmdb (SQLite's own journals come and go before).
    const size_t removed = first("unlinkat(", "/c/Vistrelle.dirs/.lib>, \"mmdb\"");
    ASSERT_LT(removed, lines.size()) << "the original was not removed";
    for (const char* copied : {"/d/Vistrelle.dirs/.lib/mmdb", "/d/Vistrelle.dirs/.lib/thumbdb",
                               "/d/Vistrelle.dirs/.lib", "/d/Vistrelle.dirs", "/d"})
        EXPECT_LT(first("fsync(", std::string(copied) + ">"), removed)
            << copied << " is not flushed before the original goes";
}

TEST_F(LibraryMoveTest, ACopyOntoAnUnknownDriveFails) {
    const LibraryCopyResult result = CopyDriveDataDir('C', 'Q');
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(fs::exists(c_ + "/Vistrelle.dirs/.lib/mmdb"));
}

}  // namespace
