// Option.ini: the masks, minimum sizes and library drive, and the import folder's rules on fixed and
// removable drives, checked against Python's configparser.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/db/MediaDb.h"
#include "shell/app/OptionConfig.h"
#include "shell/tests/settings_test_util.h"

namespace {

class SettingsOptionIniTest : public settings_test::SettingsSandbox {
  protected:
    std::string OptionIni() const { return SettingsFile("Option.ini"); }
    // Load fills two objects: the returned options take the masks and the drive, while the minimum
    // sizes go into m_library. The check is an EXPECT because ASSERT macros cannot be used in a
    // function that returns a value.
    COptionConfig LoadOptions() {
        COptionConfig options;
        EXPECT_EQ(options.Load(m_library), 1);
        return options;
    }

    MediaDb m_library;
};

TEST_F(SettingsOptionIniTest, MissingFileGivesTheDefaults) {
    const COptionConfig options = LoadOptions();
    // The path is set even though no file exists, so a later save knows where to write.
    EXPECT_EQ(options.m_iniPath, OptionIni());
    EXPECT_EQ(options.m_pictureTypeMask, COptionConfig::kAllTypes);
    EXPECT_EQ(options.m_videoTypeMask, COptionConfig::kAllTypes);
    // Zero means that no library drive is chosen.
    EXPECT_EQ(options.m_driveLetter, 0);
    EXPECT_EQ(m_library.m_minPictureWidth, 70);
    EXPECT_EQ(m_library.m_minPictureHeight, 70);
    EXPECT_EQ(m_library.m_minVideoWidth, 20);
    EXPECT_EQ(m_library.m_minVideoHeight, 20);
}

TEST_F(SettingsOptionIniTest, ReadsAFileWrittenByConfigParser) {
    // The masks may be stored in decimal or in hexadecimal with a 0x prefix. The drive is stored
    // as a character code, so 67 becomes 'C'.
    settings_test::WriteWithConfigParser(OptionIni(), {
                                                          {"FileType", "SupportImageFileType", "1026"},
                                                          {"FileType", "SupportAVFileType", "0x2"},
                                                          {"FileType", "MinWidth", "100"},
                                                          {"FileType", "MinHeight", "90"},
                                                          {"FileType", "MinVideoWidth", "64"},
                                                          {"FileType", "MinVideoHeight", "48"},
                                                          {"Library", "Driver", "67"},
                                                      });
    const COptionConfig options = LoadOptions();
    EXPECT_EQ(options.m_pictureTypeMask, 1026u);
    EXPECT_EQ(options.m_videoTypeMask, 2u);
    EXPECT_EQ(options.m_driveLetter, 'C');
    EXPECT_EQ(m_library.m_minPictureWidth, 100);
    EXPECT_EQ(m_library.m_minPictureHeight, 90);
    EXPECT_EQ(m_library.m_minVideoWidth, 64);
    EXPECT_EQ(m_library.m_minVideoHeight, 48);
}

TEST_F(SettingsOptionIniTest, ImportFolderOffAFixedDriveIsReplacedAndWrittenBack) {
    const std::string onRemovable = m_temp / "d/Pictures";
    const std::string onFixed = m_temp / "c/Pictures";
    std::filesystem::create_directories(onRemovable);
    std::filesystem::create_directories(onFixed);
    // The fallback is built from the library drive: Driver 67 is C, which the sandbox maps to its
    // own "c" folder.
    const std::string libraryDefault = m_temp / "c/Vistrelle Imports";
    struct Case {
        const char* name;
        std::string stored;  // empty: no key
        std::string expected;
    };
    const Case cases[] = {
        {"removable drive", onRemovable, libraryDefault},
        {"missing key", "", libraryDefault},
        {"folder that does not exist", m_temp / "c/gone", libraryDefault},
        {"fixed drive", onFixed, onFixed},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::filesystem::remove(OptionIni());
        // Without this, a folder made by an earlier case would hide a failure to create it in the
        // next one.
        std::filesystem::remove_all(libraryDefault);
        std::vector<settings_test::IniEntry> entries = {{"Library", "Driver", "67"}};
        if (!test.stored.empty()) entries.push_back({"Import", "SaveInPath", test.stored});
        settings_test::WriteWithConfigParser(OptionIni(), entries);
        const COptionConfig options = LoadOptions();

        std::string folder;
        EXPECT_EQ(GetImportDestination(options, folder), 1);
        EXPECT_EQ(folder, test.expected);
        // The first three cases start with no default folder, so the call must have created it.
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        // The replacement is stored as well as returned: the removable path is overwritten, and a
        // missing key is added.
        EXPECT_EQ(settings_test::ReadWithConfigParser(OptionIni())["Import|saveinpath"], test.expected);
    }
}

TEST_F(SettingsOptionIniTest, WithoutALibraryDriveThereIsNoImportFolder) {
    const COptionConfig options = LoadOptions();
    // Starts with text in it to show that a failed call clears the output instead of leaving the
    // old path.
    std::string folder = "stale";
    EXPECT_EQ(GetImportDestination(options, folder), 0);
    EXPECT_TRUE(folder.empty());
}

TEST_F(SettingsOptionIniTest, SavedImportFolderMustExistOnAFixedDrive) {
    const std::string onRemovable = m_temp / "d/Pictures";
    const std::string onFixed = m_temp / "c/Pictures";
    std::filesystem::create_directories(onRemovable);
    std::filesystem::create_directories(onFixed);
    // No file exists, so no library drive is set; saving a folder works without one, unlike asking
    // for the destination.
    const COptionConfig options = LoadOptions();

    // Three refusals: an existing folder on a removable drive, a folder missing from the fixed
    // drive, and a null path.
    EXPECT_EQ(SaveImportDestination(options, onRemovable.c_str()), 0);
    EXPECT_EQ(SaveImportDestination(options, (m_temp / "c/none").c_str()), 0);
    EXPECT_EQ(SaveImportDestination(options, nullptr), 0);
    // A refused save must not leave even an empty settings file behind, and neither must the load
    // above.
    EXPECT_FALSE(std::filesystem::exists(OptionIni()));

    EXPECT_EQ(SaveImportDestination(options, onFixed.c_str()), 1);
    EXPECT_EQ(settings_test::ReadWithConfigParser(OptionIni())["Import|saveinpath"], onFixed);
}

}  // namespace
