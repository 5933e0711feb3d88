/*
 * Exercises small system helpers: deleting a path, setting the wallpaper, reading the display
 * mode, building the menu font and reporting a tag drag. The delete tests put their victims in
 * dir_ and look for results below trash_. Two wallpaper tests pass in a setter that records the
 * request and gives a preset answer, while the third reaches the desktop settings and reads them
 * back. Working directory and drag flags are process-wide, so the tests that change them reset
 * them before they end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/Wallpaper.h"
#include "platform/ui/AfxGdi.h"
#include "platform/ui/WinUser.h"
#include "shell/app/SystemUtilities.h"
#include "shell/popups/DragState.h"
#include "tests/support/Commands.h"
#include "tests/support/Env.h"
#include "tests/support/Files.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/TempDir.h"
#include "tests/support/TrashHome.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadFileText;
using test_support::ScopedEnv;
using test_support::TempDir;
using test_support::WriteFileText;

using ShellDeletePathTest = test_support::TrashHomeTest;

// Null is refused with 0 in both modes, whereas a path that does not exist counts as done and
// gives 1, without leaving an entry in the trash.
TEST_F(ShellDeletePathTest, NullAndMissingPaths) {
    EXPECT_EQ(ShellDeletePath(TRUE, nullptr), 0);
    EXPECT_EQ(ShellDeletePath(FALSE, nullptr), 0);
    EXPECT_EQ(ShellDeletePath(TRUE, (dir_ / "missing").c_str()), 1);
    EXPECT_EQ(ShellDeletePath(FALSE, (dir_ / "missing").c_str()), 1);
    EXPECT_FALSE(fs::exists(trash_ + "/files/missing"));
}

// The folder goes with its nested contents in one call. A permanent delete must not even create
// the files folder in the trash.
TEST_F(ShellDeletePathTest, PermanentDeleteTakesFoldersWholeAndNothingGoesToTheTrash) {
    fs::create_directories(dir_ / "unpack/a/b");
    WriteFileText(dir_ / "unpack/a/b/file", "x");
    WriteFileText(dir_ / "single.jpg", "y");
    EXPECT_EQ(ShellDeletePath(FALSE, (dir_ / "unpack").c_str()), 1);
    EXPECT_EQ(ShellDeletePath(FALSE, (dir_ / "single.jpg").c_str()), 1);
    EXPECT_FALSE(fs::exists(dir_ / "unpack"));
    EXPECT_FALSE(fs::exists(dir_ / "single.jpg"));
    EXPECT_FALSE(fs::exists(trash_ + "/files"));
}

TEST_F(ShellDeletePathTest, UndoableDeleteMovesIntoTheTrash) {
    WriteFileText(dir_ / "photo 1.jpg", "photo");
    fs::create_directories(dir_ / "album");
    WriteFileText(dir_ / "album/clip.mp4", "clip");
    EXPECT_EQ(ShellDeletePath(TRUE, (dir_ / "photo 1.jpg").c_str()), 1);
    EXPECT_EQ(ShellDeletePath(TRUE, (dir_ / "album").c_str()), 1);
    EXPECT_FALSE(fs::exists(dir_ / "photo 1.jpg"));
    EXPECT_EQ(ReadFileText(trash_ + "/files/photo 1.jpg"), "photo");
    EXPECT_EQ(ReadFileText(trash_ + "/files/album/clip.mp4"), "clip");
    // The info file keeps the original path percent-encoded, so the space in photo 1.jpg becomes
    // %20. The newline in the searched text proves that the path ends there.
    EXPECT_NE(
        ReadFileText(trash_ + "/info/photo 1.jpg.trashinfo").find("Path=" + dir_.Path() + "/photo%201.jpg\n"),
        std::string::npos);
}

TEST_F(ShellDeletePathTest, DriveLetterPathsMapThroughTheDriveTable) {
    ScopedEnv drives("VISTRELLE_DRIVES", "C=" + dir_.Path());
    fs::create_directories(dir_ / "lib/unpack");
    WriteFileText(dir_ / "lib/photo.jpg", "photo");
    EXPECT_EQ(ShellDeletePath(FALSE, "C:\\lib\\unpack"), 1);
    EXPECT_EQ(ShellDeletePath(TRUE, "C:\\lib\\photo.jpg"), 1);
    EXPECT_FALSE(fs::exists(dir_ / "lib/unpack"));
    EXPECT_EQ(ReadFileText(trash_ + "/files/photo.jpg"), "photo");
    // A drive letter without an entry in the table is treated like a missing path, hence 1 and not
    // 0.
    EXPECT_EQ(ShellDeletePath(TRUE, "Q:\\no-such-drive.jpg"), 1);
}

TEST_F(ShellDeletePathTest, UndoableDeleteThatNoTrashTakesKeepsThePath) {
    WriteFileText(dir_ / "data", "a file where the data folder should be");
    WriteFileText(dir_ / "keep.jpg", "keep");
    // Result 0 tells this failure apart from a path that is already gone, which gives 1. The
    // content check guards against falling back to a permanent delete when the trash cannot be
    // used.
    EXPECT_EQ(ShellDeletePath(TRUE, (dir_ / "keep.jpg").c_str()), 0);
    EXPECT_EQ(ReadFileText(dir_ / "keep.jpg"), "keep");
}

// Records what the desktop was asked to show.
class FakeWallpaperSetter : public platform::WallpaperSetter {
  public:
    // Records before answering, so a refused request is counted as well; RefusalsGiveZero relies
    // on that for its final count.
    bool Apply(const std::string& picture, platform::WallpaperStyle style) override {
        calls.push_back({picture, style});
        return accept;
    }
    struct Call {
        std::string picture;
        platform::WallpaperStyle style;
    };
    std::vector<Call> calls;
    bool accept = true;
};

TEST(SetWallpaperTest, StylesAndPathsReachTheSetter) {
    TempDir dir("wallpaper");
    WriteFileText(dir / "beach.jpg", "jpeg");
    struct Case {
        int style;
        platform::WallpaperStyle expected;
    };
    for (const Case& c : {Case{0, platform::WallpaperStyle::Tile}, Case{1, platform::WallpaperStyle::Centre},
                          Case{2, platform::WallpaperStyle::Stretch}}) {
        FakeWallpaperSetter setter;
        EXPECT_EQ(SetWallpaper(c.style, (dir / "beach.jpg").c_str(), setter), 1);
        ASSERT_EQ(setter.calls.size(), 1u);
        EXPECT_EQ(setter.calls[0].style, c.expected) << c.style;
        EXPECT_EQ(setter.calls[0].picture, dir / "beach.jpg");
    }
    // A relative path reaches the desktop as an absolute one.
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path());
    FakeWallpaperSetter relative;
    EXPECT_EQ(SetWallpaper(1, "./beach.jpg", relative), 1);
    // Restored before the ASSERT below, since a failed ASSERT leaves the test at once and later
    // tests would run in the temporary folder.
    fs::current_path(before);
    ASSERT_EQ(relative.calls.size(), 1u);
    EXPECT_EQ(relative.calls[0].picture, dir / "beach.jpg");
}

TEST(SetWallpaperTest, RefusalsGiveZero) {
    TempDir dir("wallpaper");
    WriteFileText(dir / "beach.jpg", "jpeg");
    FakeWallpaperSetter setter;
    EXPECT_EQ(SetWallpaper(3, (dir / "beach.jpg").c_str(), setter), 0);
    EXPECT_EQ(SetWallpaper(-1, (dir / "beach.jpg").c_str(), setter), 0);
    EXPECT_EQ(SetWallpaper(1, (dir / "missing.jpg").c_str(), setter), 0);
    EXPECT_EQ(SetWallpaper(1, dir.Path().c_str(), setter), 0);
    EXPECT_EQ(SetWallpaper(1, nullptr, setter), 0);
    // Bad styles, a missing file, a folder and a null path must be turned away before the setter
    // is asked. With accept off, a valid request does reach it, so the final count is exactly 1.
    EXPECT_TRUE(setter.calls.empty());
    setter.accept = false;
    EXPECT_EQ(SetWallpaper(2, (dir / "beach.jpg").c_str(), setter), 0);
    EXPECT_EQ(setter.calls.size(), 1u);
}

// The running desktop's own settings, through the real gsettings tool with its key-file backend kept in a
// temporary configuration folder.
TEST(SetWallpaperTest, RunningDesktopTakesItThroughItsSettings) {
    TempDir dir("wallpaper");
    WriteFileText(dir / "sunset.png", "png");
    ScopedEnv config("XDG_CONFIG_HOME", dir.Path());
    ScopedEnv backend("GSETTINGS_BACKEND", "keyfile");
    {
        ScopedEnv desktop("XDG_CURRENT_DESKTOP", "GNOME");
        // Without a setter argument the call goes to the running desktop. Style 0, tiling, is
        // stored as the GNOME option wallpaper; the quotes expected below are part of what
        // gsettings prints for a string.
        ASSERT_EQ(SetWallpaper(0, (dir / "sunset.png").c_str()), 1);
        EXPECT_EQ(test_support::CommandOutput("gsettings get org.gnome.desktop.background picture-options"),
                  "'wallpaper'\n");
        EXPECT_EQ(test_support::CommandOutput("gsettings get org.gnome.desktop.background picture-uri"),
                  "'file://" + dir.Path() + "/sunset.png'\n");
    }
    ScopedEnv none("XDG_CURRENT_DESKTOP", std::nullopt);
    // With no desktop named the call fails, and style 2 must not overwrite the option stored by
    // the earlier call with style 0.
    EXPECT_EQ(SetWallpaper(2, (dir / "sunset.png").c_str()), 0);
    EXPECT_EQ(test_support::CommandOutput("gsettings get org.gnome.desktop.background picture-options"),
              "'wallpaper'\n");
}

TEST(DisplayModeTest, TheScreenIs32BitsAndItsCurrentModeIsTheBest) {
    test_support::ScopedFixedPitchScreen screen(1280, 1024);
    EXPECT_EQ(CheckColorDepth(), 1);
    int width = 0, height = 0, bits = 0, frequency = 0;
    EXPECT_EQ(FindBestDisplayMode(&width, &height, &bits, &frequency), 0);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 1024);
    EXPECT_EQ(bits, 32);
    EXPECT_EQ(frequency, 60);
    // Changing the size mid-test shows that the mode is read anew at each call; the null arguments
    // show that a caller may leave out depth and frequency.
    platform::ui::headless::SetScreenSize(1600, 1200);
    EXPECT_EQ(FindBestDisplayMode(&width, &height, nullptr, nullptr), 0);
    EXPECT_EQ(width, 1600);
    EXPECT_EQ(height, 1200);
}

TEST(MenuFontTest, MadeFromTheSystemMenuFont) {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    const std::unique_ptr<CFont> font = CreateMenuFont();
    ASSERT_NE(font, nullptr);
    LOGFONTA made{};
    ASSERT_EQ(font->GetLogFont(&made), static_cast<int>(sizeof made));
    EXPECT_STREQ(made.lfFaceName, metrics.lfMenuFont.lfFaceName);
    EXPECT_EQ(made.lfHeight, metrics.lfMenuFont.lfHeight);
    EXPECT_EQ(made.lfWeight, metrics.lfMenuFont.lfWeight);
    EXPECT_LT(made.lfHeight, 0);  // a character height, as the dialogs expect
}

TEST(TagDragStateTest, WritesTenAndThirtyTwoOnlyWhileATagIsDragged) {
    // Neither output can become -1 through a real report, which gives 10 and 32, so finding -1
    // afterwards proves that nothing was written.
    int first = -1, second = -1;
    shell::SetTagDragActive(false);
    shell::SetMediaDragActive(true);
    EXPECT_EQ(ReportTagDragState(&first, &second), 0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -1);
    shell::SetMediaDragActive(false);
    shell::SetTagDragActive(true);
    EXPECT_EQ(ReportTagDragState(&first, &second), 0);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(second, 32);
    // Called while the tag drag is still on, because only then would the function have values to
    // write through its pointers.
    EXPECT_EQ(ReportTagDragState(nullptr, nullptr), 0);
    shell::SetTagDragActive(false);
}

}  // namespace
