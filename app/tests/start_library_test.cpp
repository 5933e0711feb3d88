// The library start-up of the application object in this process: the first start copies the sample library
// beside the program into the library folder; a library whose thumbnail file went missing opens with the
// thumbnails made anew, and the user is told how many media lost theirs.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/db/MediaDb.h"
#include "platform/base/Drives.h"
#include "platform/base/MessageBox.h"
#include "shell/app/MyApp.h"
#include "tests/support/Commands.h"
#include "tests/support/Env.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class StartLibraryTest : public ::testing::Test {
  protected:
    StartLibraryTest() {
        fs::create_directories(m_dir / "home/home");
        platform::ReloadDrives();
        m_previous = platform::SetMessageBoxHandler([this](HWND, const char* text, const char*, UINT) {
            m_messages.push_back(text);
            return IDOK;
        });
    }
    ~StartLibraryTest() override {
        platform::SetMessageBoxHandler(m_previous);
        platform::ReloadDrives();
    }

    // One start of the library as the frame's creation runs it, then the teardown.
    bool StartOnce() {
        CMyApp app;
        if (!app.LoadLanguageModule()) return false;
        app.LoadUIConfig();
        const bool started = app.StartLibrary() != 0;
        app.Shutdown();
        return started;
    }

    test_support::TempDir m_dir{"start-library"};
    test_support::ScopedEnv m_home{"VISTRELLE_HOME", m_dir / "home"};
    test_support::ScopedEnv m_drives{"VISTRELLE_DRIVES", "C=" + (m_dir / "home/home")};
    test_support::ScopedEnv m_program{"VISTRELLE_PROGRAM_DIR", VISTRELLE_BUILT_PROGRAM_DIR};
    platform::MessageBoxHandler m_previous;
    std::vector<std::string> m_messages;
};

TEST_F(StartLibraryTest, ALostThumbnailFileIsMadeAnewAndTheUserIsTold) {
    const fs::path library = m_dir / "home/home/Vistrelle.dirs/.lib";
    ASSERT_TRUE(StartOnce());
    ASSERT_TRUE(fs::exists(library / "mmdb"));
    EXPECT_TRUE(m_messages.empty());
    fs::remove(library / "thumbdb");
    ASSERT_TRUE(StartOnce());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("thumbnails of 10 media"), std::string::npos) << m_messages[0];
    EXPECT_TRUE(fs::exists(library / "thumbdb"));
}

// The first start copies the sample pictures into the user's pictures folder and the library names that
// copy: the program folder's pictures are never the library's.
TEST_F(StartLibraryTest, TheSamplePicturesAreCopiedIntoTheUsersFolder) {
    ASSERT_TRUE(StartOnce());
    const fs::path copy = m_dir / "home/home/Pictures/Vistrelle samples";
    const fs::path library = m_dir / "home/home/Vistrelle.dirs/.lib";
    const std::string sql =
        "select p.path_name||'/'||a.file_name from tbl_attrib a, tbl_path p where "
        "a.path_id=p.path_id;";
    const auto result = test_support::RunCommand("sqlite3 " + test_support::Quote(library / "mmdb") + " " +
                                                 test_support::Quote(sql));
    ASSERT_TRUE(result.Ok()) << result.errors;
    std::istringstream rows(result.output);
    int count = 0;
    for (std::string row; std::getline(rows, row); ++count) {
        EXPECT_EQ(fs::path(row).parent_path(), copy) << row;
        EXPECT_TRUE(fs::is_regular_file(row)) << row;
        EXPECT_EQ(fs::file_size(row),
                  fs::file_size(fs::path(VISTRELLE_BUILT_PROGRAM_DIR) / "sample" / fs::path(row).filename()));
    }
    EXPECT_EQ(count, 10);
}

}  // namespace
