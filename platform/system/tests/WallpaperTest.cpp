/*
 * Checks how a picture path and a placement style become desktop settings, from the bare style
 * mapping up to the commands that are run. One fixture drives the real gsettings tool against a
 * key-file store in a temporary directory and reads the values back. The other puts a shell script
 * under the tool's name first on PATH, so exact arguments and their order can be compared. Both
 * rely on fixture members changing the environment before a setter is made.
 */
#include "platform/system/Wallpaper.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Commands.h"
#include "tests/support/Env.h"
#include "tests/support/Files.h"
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
    // A fatal assertion here makes GoogleTest skip the test body, so a missing tool or schema is
    // reported as such. The fixture members already exist, so the probe runs under the redirected
    // environment.
    void SetUp() override {
        ASSERT_TRUE(test_support::HaveProgram("gsettings")) << "gsettings (libglib2.0-bin) is needed";
        ASSERT_EQ(test_support::RunCommand("gsettings list-keys org.gnome.desktop.background").status, 0)
            << "the desktop schemas (gsettings-desktop-schemas) are needed";
    }
    // Returns the tool's raw output, where a string value keeps its single quotes and trailing
    // newline; the expected values below include both.
    std::string Get(const std::string& key) {
        return CommandOutput("gsettings get org.gnome.desktop.background " + key);
    }

    // Declared first because config_ takes its path; destruction runs in reverse, so both
    // environment guards end before the directory object does.
    TempDir dir_{"wallpaper"};
    ScopedEnv config_{"XDG_CONFIG_HOME", dir_.Path()};
    ScopedEnv backend_{"GSETTINGS_BACKEND", "keyfile"};
};

TEST_F(GsettingsWallpaperTest, GnomeSetterWritesPictureAndPlacement) {
    const auto setter = platform::MakeGsettingsWallpaperSetter(platform::GsettingsDesktop::Gnome);
    ASSERT_TRUE(setter->Apply("/tmp/My Pictures/beach #1.jpg", platform::WallpaperStyle::Stretch));
    // A space becomes %20 and # becomes %23, since a bare # would start a URI fragment; the
    // slashes stay as they are.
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
    // ubuntu:GNOME covers the colon-separated list form of the variable. XFCE yields nothing here
    // but does yield a setter in the fake-tool fixture, where an xfconf-query is on PATH.
    for (const Case& c : {Case{"GNOME", true}, Case{"ubuntu:GNOME", true}, Case{"", false},
                          Case{"KDE", false}, Case{"MATE", false}, Case{"XFCE", false}}) {
        ScopedEnv desktop("XDG_CURRENT_DESKTOP", std::string(c.desktop));
        EXPECT_EQ(platform::FindDesktopWallpaperSetter() != nullptr, c.found) << c.desktop;
    }
    ScopedEnv none("XDG_CURRENT_DESKTOP", std::nullopt);
    EXPECT_EQ(platform::FindDesktopWallpaperSetter(), nullptr);
}

// Stand-ins for a desktop's settings tool on PATH: each call appends its arguments (joined by "|") to
// calls.log; a listing call prints the given text.
class FakeSettingsToolTest : public ::testing::Test {
  protected:
    // The script ends each argument with a bar, so a space inside one argument differs from two
    // arguments. listingFlag is matched anywhere in the joined arguments, so it must be text the
    // set calls do not contain. A call that does not match still exits with 0, which makes set
    // calls succeed.
    void Install(const std::string& tool, const std::string& listingFlag, const std::string& listing) {
        test_support::WriteFileText(dir_ / "listing", listing);
        test_support::WriteFileText(dir_ / tool,
                                    "#!/bin/sh\n"
                                    "line=$(printf '%s|' \"$@\")\n"
                                    "printf '%s\\n' \"$line\" >> '" +
                                        dir_ / "calls.log" +
                                        "'\n"
                                        "case \"$*\" in *" +
                                        listingFlag + "*) cat '" + dir_ / "listing" + "';; esac\n");
        chmod((dir_ / tool).c_str(), 0755);
    }
    std::vector<std::string> Calls() {
        std::vector<std::string> calls;
        std::istringstream lines(test_support::ReadFileText(dir_ / "calls.log"));
        for (std::string line; std::getline(lines, line);)
            calls.push_back(line);
        return calls;
    }

    TempDir dir_{"wallpaper"};
    // The temporary directory comes first so the script hides an installed tool of the same name;
    // the script itself needs cat from the system directories.
    ScopedEnv path_{"PATH", dir_.Path() + ":/usr/bin:/bin"};
};

TEST_F(FakeSettingsToolTest, XfceSetsEveryBackdropThatShowsAPicture) {
    Install("xfconf-query", "-l",
            "/backdrop/screen0/monitorVirtual-1/workspace0/color-style\n"
            "/backdrop/screen0/monitorVirtual-1/workspace0/last-image\n"
            "/backdrop/screen0/monitorHDMI-1/workspace1/last-image\n");
    ASSERT_TRUE(
        platform::MakeXfconfWallpaperSetter()->Apply("/pics/a b.jpg", platform::WallpaperStyle::Tile));
    // The listing comes first, then image-style and last-image for each listed picture;
    // color-style causes no write. image-style is absent from the listing, and -n with -t lets
    // xfconf-query create it.
    EXPECT_EQ(
        Calls(),
        (std::vector<std::string>{
            "-c|xfce4-desktop|-l|",
            "-c|xfce4-desktop|-p|/backdrop/screen0/monitorVirtual-1/workspace0/image-style|-n|-t|int|-s|2|",
            "-c|xfce4-desktop|-p|/backdrop/screen0/monitorVirtual-1/workspace0/last-image|-s|/pics/a b.jpg|",
            "-c|xfce4-desktop|-p|/backdrop/screen0/monitorHDMI-1/workspace1/image-style|-n|-t|int|-s|2|",
            "-c|xfce4-desktop|-p|/backdrop/screen0/monitorHDMI-1/workspace1/last-image|-s|/pics/a b.jpg|"}));
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", std::string("XFCE"));
    EXPECT_NE(platform::FindDesktopWallpaperSetter(), nullptr);
}

TEST_F(FakeSettingsToolTest, XfceWithoutBackdropsFails) {
    // The tool answers successfully but lists no last-image property, so Apply has no backdrop to
    // set and must report failure.
    Install("xfconf-query", "-l", "/desktop-icons/style\n");
    EXPECT_FALSE(
        platform::MakeXfconfWallpaperSetter()->Apply("/pics/a.jpg", platform::WallpaperStyle::Centre));
}

TEST_F(FakeSettingsToolTest, MateTakesAPlainFileNameAndCinnamonAUri) {
    Install("gsettings", "list-keys", "picture-filename\npicture-options\n");
    ASSERT_TRUE(platform::MakeGsettingsWallpaperSetter(platform::GsettingsDesktop::Mate)
                    ->Apply("/pics/a b.jpg", platform::WallpaperStyle::Centre));
    ASSERT_TRUE(platform::MakeGsettingsWallpaperSetter(platform::GsettingsDesktop::Cinnamon)
                    ->Apply("/pics/a b.jpg", platform::WallpaperStyle::Stretch));
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{
                  "list-keys|org.mate.background|", "set|org.mate.background|picture-options|centered|",
                  "set|org.mate.background|picture-filename|/pics/a b.jpg|",
                  "list-keys|org.cinnamon.desktop.background|",
                  "set|org.cinnamon.desktop.background|picture-options|stretched|",
                  "set|org.cinnamon.desktop.background|picture-uri|file:///pics/a%20b.jpg|"}));
}

}  // namespace
