// Choosing a medium as the wallpaper on a 1280 x 1024 screen: the file used directly or as a fitted copy,
// the style, and the earlier copies cleaned away once a new wallpaper is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "media/items/MediaObjectMaker.h"
#include "shell/app/Wallpaper.h"
#include "shell/tests/utilities_test_util.h"
#include "tests/support/Files.h"

namespace {

using test_support::Quote;

class UtilitiesWallpaperTest : public utilities_test::LibrarySandbox {
  protected:
    // The suffix is the counter of a later copy, such as "(1)", which is used while the plain name
    // is still taken.
    std::string CopyPath(const std::string& suffix = "") const {
        return TempFolder() + "/Vistrelle Wallpaper" + suffix + ".jpg";
    }
    // Gives format and size in one string, such as "JPEG:1280x853", so one comparison also proves
    // that a TIFF was converted.
    std::string Size(const std::string& path) {
        return test_support::MagickOutput("identify", "-format %m:%wx%h " + Quote(path));
    }
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(TempFolder()))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so the names are sorted before they are compared. A
        // blank sorts before "(", which puts "Wallpaper notes" ahead of "Wallpaper(1)".
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(UtilitiesWallpaperTest, SmallEnoughPicturesOfShownTypesAreUsedDirectly) {
    struct Case {
        const char* name;
        int width, height;
        bool copied;
        int style;
        const char* copySize;  // of the fitted copy
    };
    // wide.jpg has 1,920,000 pixels, below the limit, and exceeds the screen on both sides, so it
    // is stretched; narrow.png exceeds it in width only and is centred. huge.jpg has 6,000,000
    // pixels and is copied at 2000 * 1280 / 3000 = 853 lines. scan.tif is small but copied for its
    // type, without being enlarged.
    const Case cases[] = {
        // Twice the screen's area is 2,621,440 pixels.
        {"wide.jpg", 1600, 1200, false, kWallpaperStretch, ""},
        {"small.jpg", 1000, 800, false, kWallpaperCentre, ""},
        {"narrow.png", 1400, 900, false, kWallpaperCentre, ""},
        {"huge.jpg", 3000, 2000, true, kWallpaperCentre, "JPEG:1280x853"},
        {"huge2.jpg", 5000, 4000, true, kWallpaperCentre, "JPEG:1280x1024"},
        {"scan.tif", 400, 300, true, kWallpaperCentre, "JPEG:400x300"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string path = MakePicture(test.name, test.width, test.height);
        const std::int64_t id = Import(path);
        ASSERT_GT(id, 0);
        int calls = 0;
        std::string setPath;
        int setStyle = -1;
        // The callback takes the place of the real wallpaper setting: it records what it is given
        // and reports success, so the desktop stays untouched.
        const auto choice =
            SetMediaAsWallpaper(id, MediaObjectMaker::WithoutVideo(), [&](int style, const char* file) {
                ++calls;
                setStyle = style;
                setPath = file;
                return BOOL(1);
            });
        ASSERT_TRUE(choice);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(choice->isCopy, test.copied);
        EXPECT_EQ(choice->style, test.style);
        EXPECT_EQ(setStyle, test.style);
        EXPECT_EQ(setPath, choice->path);
        if (test.copied) {
            EXPECT_EQ(std::filesystem::path(choice->path).parent_path(), TempFolder());
            EXPECT_EQ(Size(choice->path), test.copySize);
        } else {
            // A direct choice must name the user's own file, not a copy with the same content.
            EXPECT_EQ(choice->path, path);
        }
    }
}

TEST_F(UtilitiesWallpaperTest, NextWallpaperDeletesTheEarlierCopy) {
    const std::int64_t first = Import(MakePicture("first.jpg", 3000, 2000));
    const std::int64_t second = Import(MakePicture("second.jpg", 2000, 3000));
    const std::int64_t direct = Import(MakePicture("direct.jpg", 800, 600));
    const auto ok = [](int, const char*) { return BOOL(1); };
    // The name begins like a copy's but has no counter in brackets, so the cleaning must pass it
    // over.
    test_support::WriteFileText(TempFolder() + "/Vistrelle Wallpaper notes.jpg", "not ours");

    ASSERT_TRUE(SetMediaAsWallpaper(first, MediaObjectMaker::WithoutVideo(), ok));
    EXPECT_TRUE(std::filesystem::exists(CopyPath()));

    const auto next = SetMediaAsWallpaper(second, MediaObjectMaker::WithoutVideo(), ok);
    ASSERT_TRUE(next);
    // The first copy is still in use while the second is written, so the second takes "(1)". The
    // first is deleted only after the new wallpaper has been set.
    EXPECT_EQ(next->path, CopyPath("(1)"));
    EXPECT_EQ(TempFiles(),
              (std::vector<std::string>{"Vistrelle Wallpaper notes.jpg", "Vistrelle Wallpaper(1).jpg"}));

    // A wallpaper that could not be set leaves the one in use and removes its own copy.
    EXPECT_FALSE(SetMediaAsWallpaper(first, MediaObjectMaker::WithoutVideo(),
                                     [](int, const char*) { return BOOL(0); }));
    EXPECT_EQ(TempFiles(),
              (std::vector<std::string>{"Vistrelle Wallpaper notes.jpg", "Vistrelle Wallpaper(1).jpg"}));

    // An 800 x 600 JPEG needs no copy of its own, yet setting it must still clear away the earlier
    // one.
    ASSERT_TRUE(SetMediaAsWallpaper(direct, MediaObjectMaker::WithoutVideo(), ok));
    EXPECT_EQ(TempFiles(), (std::vector<std::string>{"Vistrelle Wallpaper notes.jpg"}));
}

TEST_F(UtilitiesWallpaperTest, NothingIsChosenWithoutAFileOrInTheCloudLibrary) {
    const std::string path = MakePicture("gone.jpg", 800, 600);
    const std::int64_t id = Import(path);
    // The file and its row both exist at this point, so the refusal comes from the cloud mode
    // alone.
    SetCloudLibraryShown(true);
    EXPECT_FALSE(SetMediaAsWallpaper(id, MediaObjectMaker::WithoutVideo()));
    SetCloudLibraryShown(false);
    std::filesystem::remove(path);
    EXPECT_FALSE(SetMediaAsWallpaper(id, MediaObjectMaker::WithoutVideo()));
    // The library holds a single import, so this id has no row at all, unlike the case above,
    // where the row outlives its file.
    EXPECT_FALSE(SetMediaAsWallpaper(id + 100, MediaObjectMaker::WithoutVideo()));
}

}  // namespace
