// Where the library lives: the drive that already holds one, else the roomiest drive other than C, else the
// program's drive; the choice is kept in Option.ini.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/base/Drives.h"
#include "shell/app/LibraryFolder.h"
#include "shell/app/OptionConfig.h"
#include "tests/support/Env.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class LibraryFolderTest : public ::testing::Test {
  protected:
    LibraryFolderTest() {
        for (const char* drive : {"c", "d", "e"})
            fs::create_directories(m_dir / drive);
        GetAppOptionConfig().m_iniPath = m_dir / "Option.ini";
    }
    ~LibraryFolderTest() override {
        GetAppOptionConfig().m_iniPath.clear();
        GetAppOptionConfig().m_driveLetter = 0;
        platform::ReloadDrives();
    }
    void UseDrives(const std::string& table) {
        m_drives.emplace("VISTRELLE_DRIVES", table);
        platform::ReloadDrives();
    }
    std::string OptionIni() const {
        std::ifstream in(m_dir / "Option.ini");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    test_support::TempDir m_dir{"library-folder"};
    std::optional<test_support::ScopedEnv> m_drives;
};

TEST_F(LibraryFolderTest, TheDriveThatHoldsALibraryWins) {
    fs::create_directories(m_dir / "e/Vistrelle.dirs/.lib");
    UseDrives("C=" + (m_dir / "c") + ";D=" + (m_dir / "d") + ";E=" + (m_dir / "e"));
    std::string folder;
    EXPECT_TRUE(ChooseLibraryDrive(folder));
    EXPECT_EQ(folder, m_dir / "e/Vistrelle.dirs/.lib");
    EXPECT_EQ(GetAppOptionConfig().m_driveLetter, 'E');
    EXPECT_NE(OptionIni().find("Driver=69"), std::string::npos) << OptionIni();
}

TEST_F(LibraryFolderTest, WithoutOneADriveOtherThanCIsMadeTheLibrarys) {
    // D and E have the same free space here (one file system): the first of them is taken.
    UseDrives("C=" + (m_dir / "c") + ";D=" + (m_dir / "d") + ";E=" + (m_dir / "e"));
    std::string folder;
    EXPECT_TRUE(ChooseLibraryDrive(folder));
    EXPECT_EQ(folder, m_dir / "d/Vistrelle.dirs/.lib");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_NE(OptionIni().find("Driver=68"), std::string::npos) << OptionIni();
}

TEST_F(LibraryFolderTest, WithOnlyCTheProgramsDriveIsTaken) {
    // The program lies on no drive of this table: C then.
    UseDrives("C=" + (m_dir / "c"));
    std::string folder;
    EXPECT_TRUE(ChooseLibraryDrive(folder));
    EXPECT_EQ(folder, m_dir / "c/Vistrelle.dirs/.lib");
    EXPECT_NE(OptionIni().find("Driver=67"), std::string::npos) << OptionIni();
}

TEST_F(LibraryFolderTest, DriveDataFolders) {
    UseDrives("C=" + (m_dir / "c") + ";D=" + (m_dir / "d"));
    std::string path;
    EXPECT_FALSE(CreateDriveDataDir(".lib", path, 0));
    EXPECT_FALSE(CreateDriveDataDir(".lib", path, 'Q'));
    EXPECT_TRUE(CreateDriveDataDir(".cache", path, 'D'));
    EXPECT_EQ(path, m_dir / "d/Vistrelle.dirs/.cache");
    EXPECT_TRUE(fs::is_directory(path));
    DeleteDriveCache('D');
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(m_dir / "d/Vistrelle.dirs"));
}

}  // namespace
