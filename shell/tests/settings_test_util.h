// A settings sandbox for the shell's tests: the settings and program folders in a temporary folder, a screen
// of a known size, and Python's configparser as the outside reader and writer of INI files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/Drives.h"
#include "platform/ui/Headless.h"
#include "tests/support/Commands.h"
#include "tests/support/Env.h"
#include "tests/support/TempDir.h"

namespace settings_test {

inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 1024;

struct IniEntry {
    std::string section;
    std::string key;
    std::string value;
};

// "section|key" (key lower case, as configparser folds it) -> value, as configparser reads the file.
inline std::map<std::string, std::string> ReadWithConfigParser(const std::string& file) {
    const test_support::CommandResult result =
        test_support::RunCommand("python3 " + test_support::Quote(VISTRELLE_TEST_DIR "/ini_tool.py") +
                                 " dump " + test_support::Quote(file));
    EXPECT_TRUE(result.Ok()) << "configparser could not read " << file << ": " << result.errors;
    std::map<std::string, std::string> values;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        const auto first = line.find('|');
        const auto second = line.find('|', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        values[line.substr(0, second)] = line.substr(second + 1);
    }
    return values;
}

// Writes the file with configparser ("key = value" lines, keys lower case).
inline void WriteWithConfigParser(const std::string& file, const std::vector<IniEntry>& entries) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    const std::string input = file + ".input";
    {
        std::ofstream out(input);
        for (const auto& entry : entries)
            out << entry.section << '|' << entry.key << '|' << entry.value << '\n';
    }
    const test_support::CommandResult result =
        test_support::RunCommand("python3 " + test_support::Quote(VISTRELLE_TEST_DIR "/ini_tool.py") +
                                 " write " + test_support::Quote(file) + " " + test_support::Quote(input));
    ASSERT_TRUE(result.Ok()) << "configparser could not write " << file << ": " << result.errors;
}

// Settings in <temp>/config/Vistrelle, the program folder <temp>/program, drives C (fixed) and D (removable).
class SettingsSandbox : public ::testing::Test {
  protected:
    SettingsSandbox()
        : m_home("VISTRELLE_HOME", m_temp.Path()),
          m_program("VISTRELLE_PROGRAM_DIR", m_temp / "program"),
          m_drives("VISTRELLE_DRIVES", "C=" + m_temp / "c" + ";D=" + m_temp / "d" + "|removable") {
        std::filesystem::create_directories(m_temp / "program");
        std::filesystem::create_directories(m_temp / "c");
        std::filesystem::create_directories(m_temp / "d");
        platform::ReloadDrives();
        platform::ui::headless::SetScreenSize(kScreenWidth, kScreenHeight);
    }

    std::string SettingsFile(const std::string& name) const { return m_temp / "config/Vistrelle/" + name; }
    void WriteFile(const std::string& path, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // Destroyed last: the drive table is read again once the variables are restored.
    struct DriveTableReload {
        ~DriveTableReload() { platform::ReloadDrives(); }
    } m_reload;
    test_support::TempDir m_temp{"settings"};
    test_support::ScopedEnv m_home;
    test_support::ScopedEnv m_program;
    test_support::ScopedEnv m_drives;
};

}  // namespace settings_test
