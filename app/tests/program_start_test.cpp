// The built program started as a user starts it, without a display: the first start copies the sample
// library and points its first folder at the sample pictures beside the program, wherever the program folder
// lies; the end of the session (SIGTERM) closes it cleanly; the next start opens the same library.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

#include "app/tests/Child.h"
#include "shell/app/SingleInstance.h"
#include "tests/support/Commands.h"
#include "tests/support/Env.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using app_test::Child;
using namespace std::chrono_literals;

class ProgramStart : public ::testing::Test {
  protected:
    ProgramStart() {
        // A program folder of its own, away from the one the build made the sample library in.
        fs::create_directories(Program().parent_path());
        fs::copy(VISTRELLE_BUILT_PROGRAM_DIR, Program(), fs::copy_options::recursive);
        fs::create_directories(m_dir / "home/home");
        fs::create_directories(m_dir / "run");
        fs::permissions(m_dir / "run", fs::perms::owner_all);
    }

    fs::path Program() const { return m_dir / "installed/program"; }
    fs::path Library() const { return m_dir / "home/home/Vistrelle.dirs/.lib"; }

    // Starts the program, waits until it answers a later start, ends it as the session's end does.
    void RunOnce() {
        Child program({(Program() / "vistrelle").string()},
                      {{"VISTRELLE_HOME", m_dir / "home"},
                       {"VISTRELLE_DRIVES", "C=" + (m_dir / "home/home")},
                       {"XDG_RUNTIME_DIR", m_dir / "run"},
                       {"VISTRELLE_PROGRAM_DIR", Program().string()},
                       {"DISPLAY", ""},
                       {"WAYLAND_DISPLAY", ""}});
        bool answered = false;
        // The deadline only ends a hung start; how long a start takes is the start-up benchmark's question.
        for (const auto deadline = app_test::Clock::now() + 300s;
             !answered && app_test::Clock::now() < deadline;) {
            ASSERT_TRUE(program.Running()) << "the program ended during its start";
            answered =
                ForwardToRunningInstance(GetInstancePaths(), {}, false, 1s) == ForwardResult::Delivered;
            if (!answered) std::this_thread::sleep_for(100ms);
        }
        ASSERT_TRUE(answered);
        ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
        EXPECT_EQ(program.Wait(30s), 0);
    }

    std::string Sql(const std::string& file, const std::string& sql) {
        const auto result =
            test_support::RunCommand("sqlite3 " + test_support::Quote(file) + " " + test_support::Quote(sql));
        EXPECT_TRUE(result.Ok()) << result.errors;
        std::string output = result.output;
        while (!output.empty() && output.back() == '\n')
            output.pop_back();
        return output;
    }

    void ExpectClosedCleanly() {
        for (const char* name : {"mmdb", "thumbdb"}) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(fs::exists(Library() / (std::string(name) + "-journal")));
            EXPECT_FALSE(fs::exists(Library() / (std::string(name) + "-wal")));
            EXPECT_EQ(Sql(Library() / name, "pragma integrity_check;"), "ok");
        }
    }

    test_support::TempDir m_dir{"program-start"};
    test_support::ScopedEnv m_home{"VISTRELLE_HOME", m_dir / "home"};
    test_support::ScopedEnv m_runtime{"XDG_RUNTIME_DIR", m_dir / "run"};
};

TEST_F(ProgramStart, TheFirstStartCopiesTheSampleLibraryAndTheNextOpensIt) {
    if (!test_support::HaveProgram("sqlite3")) VISTRELLE_FAIL_MISSING("sqlite3 is not installed");
    ASSERT_FALSE(fs::exists(Library() / "mmdb"));
    RunOnce();
    ASSERT_TRUE(fs::exists(Library() / "mmdb"));
    ASSERT_TRUE(fs::exists(Library() / "thumbdb"));
    // The sample pictures are the user's own copies, not the program folder's.
    EXPECT_EQ(Sql(Library() / "mmdb", "select path_name from Tbl_Path where path_id=1;"),
              m_dir / "home/home/Pictures/Vistrelle samples");
    EXPECT_GT(std::stoi(Sql(Library() / "mmdb", "select count(*) from Tbl_Media;")), 0);
    ExpectClosedCleanly();
    EXPECT_TRUE(fs::exists(m_dir / "home/config/Vistrelle/Main.ini"));

    // A library that exists is opened as it is: nothing is copied over it.
    Sql(Library() / "mmdb", "update Tbl_Path set path_name='/moved/elsewhere' where path_id=1;");
    RunOnce();
    EXPECT_EQ(Sql(Library() / "mmdb", "select path_name from Tbl_Path where path_id=1;"), "/moved/elsewhere");
    ExpectClosedCleanly();
}

}  // namespace
