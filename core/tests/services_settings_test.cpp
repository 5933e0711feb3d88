/*
 * Checks that settings, registry values, number texts, the locale's location and the debug trace
 * are stored and formatted as expected. The fixture gives each test its own temporary folder,
 * points VISTRELLE_HOME at it and names an ini file inside. Most ini tests write through a helper,
 * read back through its counterpart, and also search the raw file text, so a matching pair of
 * mistakes in writer and reader would still show.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/services/DebugTrace.h"
#include "core/services/IniSettings.h"
#include "core/services/NationLocation.h"
#include "core/services/RegistryUtils.h"
#include "core/services/TextFormat.h"
#include "platform/base/Win32.h"
#include "services_temp_dir.h"
#include "tests/support/Require.h"

namespace {

// Yields an empty string for a file that cannot be opened, so a missing file shows up as a failed
// comparison.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ServicesSettingsTest : public ::testing::Test {
  protected:
    // Must stay the first member: home_ and ini_ are initialised from it, and members are built in
    // declaration order.
    ServicesTempDir dir_;
    ScopedEnv home_{"VISTRELLE_HOME", dir_.Path()};
    std::string ini_ = dir_.File("Main.ini");
};

TEST_F(ServicesSettingsTest, Int64RoundTrip) {
    const int64_t values[] = {0, 1, -1, 132000000000000000LL, INT64_MAX, INT64_MIN};
    for (int64_t value : values) {
        WriteIniInt64(ini_.c_str(), "LastCheck", value);
        EXPECT_EQ(ReadIniInt64("LastCheck", ini_.c_str()), value);
    }
    // A missing key reads as 0, so a caller cannot tell it from a stored 0.
    EXPECT_EQ(ReadIniInt64("Missing", ini_.c_str()), 0);
    EXPECT_NE(ReadAll(ini_).find("[Main]"), std::string::npos);
    EXPECT_NE(ReadAll(ini_).find("LastCheck=-9223372036854775808"), std::string::npos);
}

TEST_F(ServicesSettingsTest, EmptyInt64IsZero) {
    std::ofstream(ini_) << "[Main]\nEmpty=\n";
    EXPECT_EQ(ReadIniInt64("Empty", ini_.c_str()), 0);
}

// Doubles go under [UIConfig] with six decimals, while the 64-bit integers go under [Main]. The
// argument order differs too: here the value or default comes first and the key last.
TEST_F(ServicesSettingsTest, DoubleRoundTripUsesPlainFormat) {
    WriteIniDouble(12.5, ini_.c_str(), "Zoom");
    EXPECT_NE(ReadAll(ini_).find("[UIConfig]"), std::string::npos);
    EXPECT_NE(ReadAll(ini_).find("Zoom=12.500000"), std::string::npos);
    EXPECT_DOUBLE_EQ(ReadIniDouble(3.0, ini_.c_str(), "Zoom"), 12.5);
    EXPECT_DOUBLE_EQ(ReadIniDouble(-7.25, ini_.c_str(), "Missing"), -7.25);
    WriteIniDouble(-122.1419, ini_.c_str(), "Longitude");
    EXPECT_DOUBLE_EQ(ReadIniDouble(0, ini_.c_str(), "Longitude"), -122.1419);
}

TEST_F(ServicesSettingsTest, NumbersIgnoreADecimalCommaLocale) {
    double read = 0;
    // Results are collected inside the block and compared after it, once the comma locale is out
    // of scope.
    std::string size, coordinates;
    {
        ScopedDecimalCommaLocale comma;
        if (!comma.Active()) VISTRELLE_FAIL_MISSING("localedef cannot build a test locale here");
        char check[16];
        std::snprintf(check, sizeof check, "%.1f", 0.5);
        ASSERT_STREQ(check, "0,5");  // the locale is in effect for the C library
        WriteIniDouble(0.5, ini_.c_str(), "Ratio");
        read = ReadIniDouble(1.0, ini_.c_str(), "Ratio");
        // 1536 / 1024 = 1.5, so the decimal sign has to appear in the text.
        size = FormatFileSize(1536);
        // Longitude is passed first but printed second. Its negative sign turns into W, and three
        // decimals round 122.1419 to 122.142.
        coordinates = FormatCoordinatesText(-122.1419, 37.4419);
    }
    EXPECT_NE(ReadAll(ini_).find("Ratio=0.500000"), std::string::npos);
    EXPECT_DOUBLE_EQ(read, 0.5);
    EXPECT_EQ(size, "1.5KB");
    EXPECT_EQ(coordinates, "37.442N, 122.142W");
}

TEST_F(ServicesSettingsTest, WriteIntIntoSection) {
    WriteIniInt(ini_.c_str(), "Window", "Width", -640);
    // The reader returns an unsigned value, so -640 comes back as 4294966656 and has to be cast
    // before comparing.
    EXPECT_EQ(GetPrivateProfileIntA("Window", "Width", 0, ini_.c_str()), static_cast<UINT>(-640));
    EXPECT_NE(ReadAll(ini_).find("Width=-640"), std::string::npos);
}

TEST_F(ServicesSettingsTest, RunAtStartupThroughTheRegistry) {
    char buffer[kRunValueBufferSize] = "stale";
    EXPECT_FALSE(ReadRunAtStartup(buffer));
    // A failed read also clears the buffer, so stale text cannot pass for a value.
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                    "Vistrelle", "/opt/vistrelle/vistrelle /tray"));
    EXPECT_TRUE(ReadRunAtStartup(buffer));
    EXPECT_STREQ(buffer, "/opt/vistrelle/vistrelle /tray");
    // With a null buffer the call only answers whether the entry exists.
    EXPECT_TRUE(ReadRunAtStartup(nullptr));
}

TEST_F(ServicesSettingsTest, RegistryStringCreatesTheKey) {
    EXPECT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, "Control Panel\\Desktop", "Wallpaper", "/tmp/w.bmp"));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    char value[64] = {};
    // Goes in as the buffer's capacity and comes back as the number of bytes stored.
    DWORD size = sizeof value;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Wallpaper", nullptr, &type, reinterpret_cast<BYTE*>(value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_STREQ(value, "/tmp/w.bmp");
    RegCloseKey(key);
}

TEST_F(ServicesSettingsTest, NationLocationFollowsTheLocale) {
    ScopedEnv all("LC_ALL", "en_US.UTF-8");
    double latitude = 0, longitude = 0;
    ASSERT_TRUE(GetNationLocation(&latitude, &longitude));
    EXPECT_GT(latitude, 20.0);  // somewhere in the United States
    EXPECT_LT(longitude, -60.0);
    EXPECT_TRUE(GetNationLocation(nullptr, &longitude));
    EXPECT_TRUE(GetNationLocation(&latitude, nullptr));
}

TEST_F(ServicesSettingsTest, NationLocationUnavailable) {
    // All three variables are set because LC_ALL overrides LC_MESSAGES, which overrides LANG; "C"
    // names no country.
    ScopedEnv all("LC_ALL", "C");
    ScopedEnv messages("LC_MESSAGES", "C");
    ScopedEnv lang("LANG", "C");
    double latitude = 1, longitude = 1;
    EXPECT_FALSE(GetNationLocation(&latitude, &longitude));
}

TEST_F(ServicesSettingsTest, TraceGoesToTheStateFolder) {
    const std::string path = DebugTracePath();
    EXPECT_EQ(path, dir_.File("state/Vistrelle/trace.txt"));
    // An output stream does not create missing folders, so the state folder has to exist before
    // the old trace is planted.
    std::filesystem::create_directories(dir_.File("state/Vistrelle"));
    std::ofstream(path) << "left from an earlier run\n";

    DebugTrace(0, "DDraw Error: %x\n", 0x8876017C);
    EXPECT_EQ(ReadAll(path), "DDraw Error: 8876017c\n");  // the run's first line starts the file afresh
    DebugTrace(1, "second\n");
    DebugTrace(99, "deep\n");
    // Each level indents by 16 spaces, up to a limit: level 99 gets 800 spaces, as level 50 would,
    // not 1584.
    const std::string expected =
        "DDraw Error: 8876017c\n" + std::string(16, ' ') + "second\n" + std::string(800, ' ') + "deep\n";
    EXPECT_EQ(ReadAll(path), expected);

    std::filesystem::remove(path);
    // A single trace text is cut to 2047 characters.
    DebugTrace(0, "%s", std::string(3000, 'x').c_str());
    EXPECT_EQ(ReadAll(path), std::string(2047, 'x'));
}

}  // namespace
