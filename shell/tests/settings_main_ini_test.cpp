// Main.ini and the site settings: the load rules of every key, what a save writes, and both directions
// against Python's configparser.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <string>

#include "core/services/NationLocation.h"
#include "shell/app/SiteSettings.h"
#include "shell/app/UIConfig.h"
#include "shell/tests/settings_test_util.h"

namespace {

using settings_test::IniEntry;
using settings_test::kScreenHeight;
using settings_test::kScreenWidth;

class SettingsMainIniTest : public settings_test::SettingsSandbox {
  protected:
    std::string MainIni() const { return SettingsFile("Main.ini"); }
};

// One row of the load table. The field reader widens its member to long long, so flags, sizes and
// times can share one table.
struct LoadRuleCase {
    const char* section;
    const char* key;
    const char* stored;  // null: the key is missing
    std::function<long long(const CUIConfig&)> field;
    long long expected;
};

TEST_F(SettingsMainIniTest, EveryKeyLoadsByItsRule) {
    // An hour ahead keeps the time in the future for the whole test. The string must outlive the
    // table, which holds just its c_str() pointer.
    const auto futureTime = std::to_string(static_cast<long long>(std::time(nullptr)) + 3600);
    // Values outside a key's range fall back to the default instead of being clamped to the
    // nearest limit: ZoomLevel 22 gives 13, not 21, and ThumbSize 20 gives 132. Both ends of the
    // zoom range, 0 and 21, are kept. FirstLaunch 7 loads as 1, and an update interval of 0 or -4
    // days becomes 3. A last check dated in the future loads as 0, the same as a missing one.
    const LoadRuleCase cases[] = {
        {"UIConfig", "ThumbSize", "20", [](const CUIConfig& c) { return c.m_thumbSize; }, 132},
        {"UIConfig", "ThumbSize", "48", [](const CUIConfig& c) { return c.m_thumbSize; }, 48},
        {"UIConfig", "ThumbSize", nullptr, [](const CUIConfig& c) { return c.m_thumbSize; }, 132},
        {"UIConfig", "ZoomLevel", "22", [](const CUIConfig& c) { return c.m_zoomLevel; }, 13},
        {"UIConfig", "ZoomLevel", "0", [](const CUIConfig& c) { return c.m_zoomLevel; }, 0},
        {"UIConfig", "ZoomLevel", "21", [](const CUIConfig& c) { return c.m_zoomLevel; }, 21},
        {"UIConfig", "ZoomLevel", nullptr, [](const CUIConfig& c) { return c.m_zoomLevel; }, 13},
        {"UIConfig", "FirstLaunch", "7", [](const CUIConfig& c) { return c.m_firstLaunch; }, 1},
        {"UIConfig", "FirstLaunch", "0", [](const CUIConfig& c) { return c.m_firstLaunch; }, 0},
        {"UIConfig", "ShowAllTagIcon", nullptr, [](const CUIConfig& c) { return c.m_showAllTagIcon; }, 1},
        {"UIConfig", "MainWndMax", nullptr, [](const CUIConfig& c) { return c.m_mainWndMax; }, 1},
        {"UIConfig", "MainWndMax", "0", [](const CUIConfig& c) { return c.m_mainWndMax; }, 0},
        {"UIConfig", "Location", "1", [](const CUIConfig& c) { return c.m_location; }, 1},
        {"UIConfig", "TagMode0", "3", [](const CUIConfig& c) { return c.m_tagMode0; }, 3},
        {"UIConfig", "TagMode1", nullptr, [](const CUIConfig& c) { return c.m_tagMode1; }, 1},
        {"Main", "S3HTTPS", "0", [](const CUIConfig& c) { return c.m_s3Https; }, 0},
        {"Main", "S3HTTPS", nullptr, [](const CUIConfig& c) { return c.m_s3Https; }, 1},
        {"Main", "UpdateCheckDays", "0", [](const CUIConfig& c) { return c.m_updateCheckDays; }, 3},
        {"Main", "UpdateCheckDays", "-4", [](const CUIConfig& c) { return c.m_updateCheckDays; }, 3},
        {"Main", "UpdateCheckDays", "9", [](const CUIConfig& c) { return c.m_updateCheckDays; }, 9},
        {"Main", "LastCheckUpdate", futureTime.c_str(),
         [](const CUIConfig& c) { return static_cast<long long>(c.m_lastCheckUpdate); }, 0},
        {"Main", "LastCheckUpdate", "1000000000",
         [](const CUIConfig& c) { return static_cast<long long>(c.m_lastCheckUpdate); }, 1000000000},
        {"Main", "LastCheckUpdate", nullptr,
         [](const CUIConfig& c) { return static_cast<long long>(c.m_lastCheckUpdate); }, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.section) + "/" + test.key + "=" +
                     (test.stored ? test.stored : "(missing)"));
        // Removing a file that is not there is no error, so this also works for the first row. It
        // keeps one row's key from reaching the next, and leaves a null row with no file at all.
        std::filesystem::remove(MainIni());
        if (test.stored)
            WriteFile(MainIni(),
                      std::string("[") + test.section + "]\n" + test.key + "=" + test.stored + "\n");
        // A new object for each row, so a field cannot keep the value loaded for the row before.
        CUIConfig config;
        config.LoadStartupSettings();
        EXPECT_EQ(test.field(config), test.expected);
    }
}

TEST_F(SettingsMainIniTest, MissingWindowSideTakesBothSidesFromTheScreen) {
    WriteFile(MainIni(), "[UIConfig]\nMainWndWidth=0\nMainWndHeight=600\n");
    // No LoadStartupSettings call here: the constructor alone has to read the window size.
    CUIConfig fromScreen;
    // The full-screen client area (screen less the caption) plus the caption.
    EXPECT_EQ(fromScreen.m_mainWndWidth, kScreenWidth);
    // The stored height of 600 is valid but is dropped because the width is 0, giving 1280 x 1024
    // rather than 1280 x 600.
    EXPECT_EQ(fromScreen.m_mainWndHeight, kScreenHeight);

    WriteFile(MainIni(), "[UIConfig]\nMainWndWidth=900\nMainWndHeight=600\n");
    CUIConfig stored;
    EXPECT_EQ(stored.m_mainWndWidth, 900);
    EXPECT_EQ(stored.m_mainWndHeight, 600);
}

TEST_F(SettingsMainIniTest, InvalidMapPositionComesFromTheNationOrTheFixedPair) {
    // Latitude 95 is past the pole. Longitude 10 would be valid alone, but the pair is replaced
    // together, since half of a stored position combined with half of another would point
    // somewhere meaningless.
    WriteFile(MainIni(), "[UIConfig]\nLatitude=95.000000\nLongitude=10.000000\n");
    {
        // LC_ALL outranks LC_MESSAGES and LANG, so the result does not depend on the locale of the
        // machine running the test. The old values return at the end of the block.
        test_support::ScopedEnv all("LC_ALL", "de_DE.UTF-8");
        test_support::ScopedEnv messages("LC_MESSAGES", std::nullopt);
        double latitude = 0;
        double longitude = 0;
        // The expected position comes from the same lookup the settings use, so no coordinates are
        // repeated here. If the lookup failed, the comparisons below would be against zeros, hence
        // the assert.
        ASSERT_TRUE(GetNationLocation(&latitude, &longitude));
        CUIConfig config;
        config.LoadStartupSettings();
        EXPECT_DOUBLE_EQ(config.m_latitude, latitude);
        EXPECT_DOUBLE_EQ(config.m_longitude, longitude);
    }
    {
        // The "C" locale names no country, and with the other two variables unset there is nothing
        // left to derive one from, so the fixed pair applies.
        test_support::ScopedEnv all("LC_ALL", "C");
        test_support::ScopedEnv messages("LC_MESSAGES", std::nullopt);
        test_support::ScopedEnv lang("LANG", std::nullopt);
        CUIConfig config;
        config.LoadStartupSettings();
        EXPECT_DOUBLE_EQ(config.m_latitude, CUIConfig::kDefaultLatitude);
        EXPECT_DOUBLE_EQ(config.m_longitude, CUIConfig::kDefaultLongitude);
    }
    // A southern latitude shows that negative values in range count as valid and are kept
    // unchanged.
    WriteFile(MainIni(), "[UIConfig]\nLatitude=-33.5\nLongitude=151.25\n");
    CUIConfig valid;
    valid.LoadStartupSettings();
    EXPECT_DOUBLE_EQ(valid.m_latitude, -33.5);
    EXPECT_DOUBLE_EQ(valid.m_longitude, 151.25);
}

TEST_F(SettingsMainIniTest, SaveWritesWhatConfigParserReadsBack) {
    // Seeds one key that Save must change and one it must leave alone: FirstLaunch goes from 1 to
    // 0, while UpdateVersion keeps its 7.
    WriteFile(MainIni(), "[UIConfig]\nFirstLaunch=1\n[Main]\nUpdateVersion=7\n");
    CUIConfig config;
    // Several of these differ from the load defaults, such as thumb size 200 against 132 and zoom
    // 7 against 13, so a key that was not written would show up on reading back.
    config.m_mainWndWidth = 1111;
    config.m_mainWndHeight = 777;
    config.m_mainWndMax = 0;
    config.m_showAllTagIcon = 0;
    config.m_thumbSize = 200;
    config.m_tagMode0 = 2;
    config.m_tagMode1 = 3;
    config.m_location = 1;
    config.m_longitude = 2.35;
    config.m_latitude = -48.8566;
    config.m_zoomLevel = 7;
    config.Save();

    const auto values = settings_test::ReadWithConfigParser(MainIni());
    // The whole map is compared, so an extra key fails the test as much as a missing one. Main
    // holds nothing but UpdateVersion, which means Save adds no S3HTTPS or update check keys.
    // Coordinates are written with six decimals: 2.35 becomes 2.350000.
    const std::map<std::string, std::string> expected = {
        {"UIConfig|firstlaunch", "0"},       {"UIConfig|showalltagicon", "0"},
        {"UIConfig|mainwndwidth", "1111"},   {"UIConfig|mainwndheight", "777"},
        {"UIConfig|mainwndmax", "0"},        {"UIConfig|thumbsize", "200"},
        {"UIConfig|tagmode0", "2"},          {"UIConfig|tagmode1", "3"},
        {"UIConfig|location", "1"},          {"UIConfig|longitude", "2.350000"},
        {"UIConfig|latitude", "-48.856600"}, {"UIConfig|zoomlevel", "7"},
        {"Main|updateversion", "7"},
    };
    EXPECT_EQ(values, expected);

    // And the program reads its own file back as it was saved.
    CUIConfig again;
    again.LoadStartupSettings();
    EXPECT_EQ(again.m_firstLaunch, 0);
    EXPECT_EQ(again.m_mainWndWidth, 1111);
    EXPECT_EQ(again.m_thumbSize, 200);
    // Six decimals are enough for this value: -48.856600 parses to the same double as -48.8566.
    EXPECT_DOUBLE_EQ(again.m_latitude, -48.8566);
    EXPECT_EQ(again.m_zoomLevel, 7);
}

TEST_F(SettingsMainIniTest, ReadsAFileWrittenByConfigParser) {
    // configparser stores these keys in lower case with spaces around the equals sign, so the
    // loader must match names regardless of case and ignore those spaces. Each value is in range
    // and the check time is in the past, so no default should replace it.
    settings_test::WriteWithConfigParser(MainIni(), {
                                                        {"UIConfig", "MainWndWidth", "1024"},
                                                        {"UIConfig", "MainWndHeight", "700"},
                                                        {"UIConfig", "ThumbSize", "96"},
                                                        {"UIConfig", "TagMode0", "2"},
                                                        {"UIConfig", "Longitude", "13.404954"},
                                                        {"UIConfig", "Latitude", "52.520008"},
                                                        {"UIConfig", "ZoomLevel", "5"},
                                                        {"Main", "S3HTTPS", "0"},
                                                        {"Main", "UpdateCheckDays", "14"},
                                                        {"Main", "LastCheckUpdate", "1500000000"},
                                                    });
    CUIConfig config;
    config.LoadStartupSettings();
    EXPECT_EQ(config.m_mainWndWidth, 1024);
    EXPECT_EQ(config.m_mainWndHeight, 700);
    EXPECT_EQ(config.m_thumbSize, 96);
    EXPECT_EQ(config.m_tagMode0, 2);
    EXPECT_DOUBLE_EQ(config.m_longitude, 13.404954);
    EXPECT_DOUBLE_EQ(config.m_latitude, 52.520008);
    EXPECT_EQ(config.m_zoomLevel, 5);
    EXPECT_EQ(config.m_s3Https, 0);
    EXPECT_EQ(config.m_updateCheckDays, 14);
    EXPECT_EQ(config.m_lastCheckUpdate, 1500000000);
}

TEST_F(SettingsMainIniTest, SharedAndMenuColoursAreSetAtConstruction) {
    // LoadStartupSettings is not called, so the colours and the skin folder must come from the
    // constructor.
    CUIConfig config("/skins/enUI");
    EXPECT_EQ(config.m_browserBackColor, 0xE6E6E6u);
    EXPECT_EQ(config.m_listBackColor, 0xF0F0F0u);
    EXPECT_EQ(config.m_statusTextColor, 0x6D5C52u);  // RGB(82, 92, 109), red in the low byte
    // COLORREF keeps blue in the high byte, so 0xCAB4A5 is RGB(165, 180, 202). Reading these as
    // web colours would swap red and blue.
    const std::array<COLORREF, 4> menu = {0xCAB4A5u, 0xFEFEFEu, 0x735C52u, 0x3C3C3Cu};
    EXPECT_EQ(config.m_menuColors, menu);
    EXPECT_EQ(config.m_skinFolder, "/skins/enUI");
}

class SettingsSiteTest : public settings_test::SettingsSandbox {
  protected:
    // The site settings are plain INI text despite the file's extension, and lie in the folder
    // that VISTRELLE_PROGRAM_DIR names for the sandbox.
    std::string SiteFile() const { return m_temp / "program/dumy.dll"; }
};

TEST_F(SettingsSiteTest, MissingFileGivesThePlaceholderDefaults) {
    CUIConfig config;
    config.LoadStartupSettings();
    EXPECT_EQ(config.m_companySite, kDefaultCompanySite);
    EXPECT_EQ(config.m_supportEmail, kDefaultSupportEmail);
}

// A text keeps at most 49 bytes, and a cut never splits a UTF-8 character, so a result may be
// shorter than the limit.
TEST_F(SettingsSiteTest, LongTextsAreCutToTheSlotOnACharacterBoundary) {
    struct Case {
        std::string stored;
        std::string expected;
    };
    // Written as byte escapes so that the lengths do not depend on the encoding of the source
    // file.
    const std::string twoByte = "\xC3\xA9";        // é
    const std::string threeByte = "\xE2\x82\xAC";  // €
    std::string twentyFiveAccents;
    for (int i = 0; i < 25; ++i)
        twentyFiveAccents += twoByte;
    std::string seventeenEuros;
    for (int i = 0; i < 17; ++i)
        seventeenEuros += threeByte;
    // The 49 "b" case sits exactly on the limit and passes whole. In the last case the leading "x"
    // shifts the characters by one byte, so 1 + 16 * 3 = 49 bytes fill the limit exactly.
    const Case cases[] = {
        {std::string(60, 'a'), std::string(49, 'a')},
        {std::string(49, 'b'), std::string(49, 'b')},
        // 50 bytes: a whole 49 would end inside the 25th "é".
        {twentyFiveAccents, twentyFiveAccents.substr(0, 48)},
        // 51 bytes: 16 whole "€" are 48 bytes.
        {seventeenEuros, seventeenEuros.substr(0, 48)},
        {"x" + seventeenEuros, "x" + seventeenEuros.substr(0, 48)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.stored);
        WriteFile(SiteFile(),
                  "[siteinfo]\nCompanySite=" + test.stored + "\nSupportEmail=" + test.stored + "\n");
        CUIConfig config;
        config.LoadStartupSettings();
        EXPECT_EQ(config.m_companySite, test.expected);
        EXPECT_EQ(config.m_supportEmail, test.expected);
        EXPECT_LT(config.m_companySite.size(), kSiteTextSlot);
    }
}

TEST_F(SettingsSiteTest, TheShippedSiteSettingsHoldEveryKeyWithPlaceholderHosts) {
    const std::string shipped = VISTRELLE_SOURCE_DIR "/resources/program/dumy.dll";
    const auto values = settings_test::ReadWithConfigParser(shipped);
    for (const char* key : {"siteinfo|companysite", "siteinfo|supportemail", "siteinfo|privacypolicy",
                            "siteinfo|helpregister", "server|hostue", "server|hostuw", "server|hosteu",
                            "server|hostai", "server|port", "server|finger"}) {
        SCOPED_TRACE(key);
        // Asserted rather than expected, because at() on the next line would throw for a missing
        // key.
        ASSERT_EQ(values.count(key), 1u);
        EXPECT_FALSE(values.at(key).empty());
    }
    // The ".example" ending is reserved for documentation, so these names cannot belong to a real
    // host.
    for (const char* key :
         {"server|hostue", "server|hostuw", "server|hosteu", "server|hostai", "server|finger"})
        EXPECT_TRUE(values.at(key).ends_with(".example")) << key << " = " << values.at(key);

    // Puts the shipped file where the sandboxed program looks for it; the sandbox starts without
    // one, as copy_file refuses to overwrite.
    std::filesystem::copy_file(shipped, SiteFile());
    CUIConfig config;
    config.LoadStartupSettings();
    // configparser returns the uncut text, so equality also shows that the shipped values fit the
    // 49 byte limit.
    EXPECT_EQ(config.m_companySite, values.at("siteinfo|companysite"));
    EXPECT_EQ(config.m_supportEmail, values.at("siteinfo|supportemail"));
}

}  // namespace

namespace {

TEST_F(SettingsMainIniTest, AReadOnlySettingsFileBecomesWritable) {
    WriteFile(MainIni(), "[UIConfig]\nThumbSize=64\n");
    // Replaces the whole permission set, which takes away the owner's write bit.
    std::filesystem::permissions(MainIni(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    CUIConfig config;
    EXPECT_EQ(config.m_thumbSize, 64);
    // Only the constructor has run by now, so making the file writable is part of construction and
    // does not wait for Save. The bit is checked directly because a process running as root could
    // write the file without it.
    const auto permissions = std::filesystem::status(MainIni()).permissions();
    EXPECT_NE(permissions & std::filesystem::perms::owner_write, std::filesystem::perms::none);
    config.Save();
    // The seeded file had no FirstLaunch key, so finding it here proves the save reached the disk.
    // Indexing the map gives an empty string for a missing key, which fails the comparison instead
    // of throwing.
    EXPECT_EQ(settings_test::ReadWithConfigParser(MainIni())["UIConfig|firstlaunch"], "0");
}

}  // namespace
