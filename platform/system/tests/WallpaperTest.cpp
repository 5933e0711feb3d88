#include "platform/system/Wallpaper.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/Commands.h"
#include "tests/support/Env.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace {

using test_support::CommandOutput;
using test_support::ScopedEnv;
using test_support::TempDir;

TEST(WallpaperTest, StylesMapOntoTheDesktopsPlacements) {
    using platform::WallpaperStyle;
    EXPECT_STREQ(platform::GsettingsPictureOption(WallpaperStyle::Tile), "wallpaper");
    EXPECT_STREQ(platform::GsettingsPictureOption(WallpaperStyle::Centre), "centered");
    EXPECT_STREQ(platform::GsettingsPictureOption(WallpaperStyle::Stretch), "stretched");
    EXPECT_EQ(platform::XfconfImageStyle(WallpaperStyle::Tile), 2);
    EXPECT_EQ(platform::XfconfImageStyle(WallpaperStyle::Centre), 1);
    EXPECT_EQ(platform::XfconfImageStyle(WallpaperStyle::Stretch), 3);
}

// gsettings with its key-file backend keeps the settings in $XDG_CONFIG_HOME, so a test reads back what the
// setter wrote through the real tool and schema without touching the user's desktop.
class GsettingsWallpaperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(test_support::HaveProgram("gsettings")) << "gsettings (libglib2.0-bin) is needed";
        ASSERT_EQ(test_support::RunCommand("gsettings list-keys org.gnome.desktop.background").status, 0)
            << "the desktop schemas (gsettings-desktop-schemas) are needed";
    }
    std::string Get(const std::string& key) {
        return CommandOutput("gsettings get org.gnome.desktop.background " + key);
    }

    TempDir dir_{"wallpaper"};
    ScopedEnv config_{"XDG_CONFIG_HOME", dir_.Path()};
    ScopedEnv backend_{"GSETTINGS_BACKEND", "keyfile"};
};

TEST_F(GsettingsWallpaperTest, GnomeSetterWritesPictureAndPlacement) {
    const auto setter = platform::MakeGsettingsWallpaperSetter(platform::GsettingsDesktop::Gnome);
    ASSERT_TRUE(setter->Apply("/tmp/My Pictures/beach #1.jpg", platform::WallpaperStyle::Stretch));
    EXPECT_EQ(Get("picture-uri"), "'file:///tmp/My%20Pictures/beach%20%231.jpg'\n");
    EXPECT_EQ(Get("picture-uri-dark"), "'file:///tmp/My%20Pictures/beach%20%231.jpg'\n");
    EXPECT_EQ(Get("picture-options"), "'stretched'\n");
    ASSERT_TRUE(setter->Apply("/tmp/tile.png", platform::WallpaperStyle::Tile));
    EXPECT_EQ(Get("picture-options"), "'wallpaper'\n");
    ASSERT_TRUE(setter->Apply("/tmp/centre.png", platform::WallpaperStyle::Centre));
    EXPECT_EQ(Get("picture-options"), "'centered'\n");
    EXPECT_EQ(Get("picture-uri"), "'file:///tmp/centre.png'\n");
}

TEST_F(GsettingsWallpaperTest, SetterWithoutItsSchemaFails) {
    // The MATE schema is not installed here: the setter must say so rather than pretend.
    ASSERT_NE(test_support::RunCommand("gsettings list-keys org.mate.background").status, 0);
    EXPECT_FALSE(platform::MakeGsettingsWallpaperSetter(platform::GsettingsDesktop::Mate)
                     ->Apply("/tmp/a.jpg", platform::WallpaperStyle::Centre));
}

TEST_F(GsettingsWallpaperTest, RunningDesktopChoosesTheSetter) {
    struct Case {
        const char* desktop;
        bool found;
    };
    for (const Case& c : {Case{"GNOME", true}, Case{"ubuntu:GNOME", true}, Case{"", false},
                          Case{"KDE", false}, Case{"MATE", false}, Case{"XFCE", false}}) {
        ScopedEnv desktop("XDG_CURRENT_DESKTOP", std::string(c.desktop));
        EXPECT_EQ(platform::FindDesktopWallpaperSetter() != nullptr, c.found) << c.desktop;
    }
    ScopedEnv none("XDG_CURRENT_DESKTOP", std::nullopt);
    EXPECT_EQ(platform::FindDesktopWallpaperSetter(), nullptr);
}

}  // namespace
