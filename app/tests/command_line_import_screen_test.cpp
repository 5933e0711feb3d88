// A path on the command line is imported: `vistrelle <folder>` at the first start imports the folder with its
// sub-folders, and a later start handing over a file (named relative to its own current folder) imports that
// file into the running program. The library is read back with sqlite3.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/tests/ScreenProbe.h"
#include "app/tests/ScreenProgram.h"
#include "tests/support/Commands.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using app_test::Child;

bool MakePicture(const fs::path& path) {
    fs::create_directories(path.parent_path());
    return test_support::Magick("convert",
                                "-size 200x150 gradient:teal-yellow " + test_support::Quote(path.string()));
}

// The imported files of those names as "folder tag:file name" rows, once `expected` shows (at most 60 s).
std::string WaitForImported(const fs::path& mmdb, const std::string& names, const std::string& expected) {
    std::string rows;
    for (const auto deadline = app_test::Clock::now() + 60s; app_test::Clock::now() < deadline;) {
        rows = app_test::SqliteOutput(
            mmdb,
            "select e.name||':'||a.file_name from tbl_attrib a, tbl_eventmedia m, tbl_event e where "
            "a.media_id=m.media_id and m.id=e.id and a.file_name in (" +
                names + ") order by 1;");
        if (rows == expected) break;
        std::this_thread::sleep_for(200ms);
    }
    return rows;
}

TEST(CommandLineImportScreen, AFolderAtTheFirstStartAndAFileHandedOverAreImported) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
        !test_support::HaveMagick() || !test_support::HaveProgram("sqlite3"))
        VISTRELLE_FAIL_MISSING("needs a display, xdotool, ImageMagick and sqlite3");
    test_support::TempDir temp("command-line-import");
    const fs::path dir = temp.Path();
    const fs::path trip = dir / "home/home/Pictures/trip";
    ASSERT_TRUE(MakePicture(trip / "beach.jpg"));
    ASSERT_TRUE(MakePicture(trip / "day2/boat.jpg"));
    const fs::path elsewhere = dir / "elsewhere";
    ASSERT_TRUE(MakePicture(elsewhere / "single.jpg"));
    const auto env = app_test::ProgramEnvironment(dir);
    const auto program = app_test::StartProgramOnScreen(dir, 1024, 700, {}, {trip.string()});
    ASSERT_FALSE(app_test::WaitForMainFrame(*program).empty()) << "no main frame on the display";
    const fs::path mmdb = dir / "home/home/Vistrelle.dirs/.lib/mmdb";
    EXPECT_EQ(WaitForImported(mmdb, "'beach.jpg','boat.jpg'", "day2:boat.jpg\ntrip:beach.jpg"),
              "day2:boat.jpg\ntrip:beach.jpg")
        << "the folder and its sub-folder are imported";
    EXPECT_TRUE(app_test::WaitForWindowGone("Import from a device", 1s)) << "no device import";
    const std::string shot = std::string(VISTRELLE_SCREENSHOT_DIR) + "/command-line-import.png";
    test_support::CheckedMagick("import", "-window root " + test_support::Quote(shot));

    // A later start in another folder hands over a relative file name and ends.
    Child second({"/bin/sh", "-c",
                  "cd " + test_support::Quote(elsewhere.string()) + " && exec " +
                      test_support::Quote(app_test::BuiltProgram()) + " single.jpg"},
                 env);
    EXPECT_EQ(second.Wait(30s), 0) << "the later start hands over and ends";
    EXPECT_EQ(WaitForImported(mmdb, "'single.jpg'", "elsewhere:single.jpg"), "elsewhere:single.jpg");
    EXPECT_TRUE(program->Running());
}

// The files an import could not take are told in a box at its end, with their reasons.
TEST(CommandLineImportScreen, FilesNotImportedAreToldAtTheEnd) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") || !test_support::HaveMagick())
        VISTRELLE_FAIL_MISSING("needs a display, xdotool and ImageMagick");
    test_support::TempDir temp("command-line-skips");
    const fs::path dir = temp.Path();
    const fs::path folder = dir / "home/home/Mixed";
    ASSERT_TRUE(MakePicture(folder / "fine.jpg"));
    ASSERT_TRUE(
        test_support::Magick("convert", "-size 40x40 xc:red " + test_support::Quote(folder / "tiny.jpg")));
    std::ofstream(folder / "empty.jpg").close();
    std::ofstream(folder / "notes.png") << "not a picture\n";
    const auto started = app_test::StartProgramOnScreen(dir, 1024, 700, {}, {folder.string()});
    const std::string frame = app_test::WaitForMainFrame(*started);
    ASSERT_FALSE(frame.empty()) << "no main frame on the display";
    const std::string box = app_test::WaitForWindow(*started, "Import");
    ASSERT_FALSE(box.empty()) << "a box tells what was not imported";
    // The box stands over the frame (its owner), not somewhere the frame covers it.
    const app_test::WindowGeometry frameAt = app_test::GeometryOf(frame);
    const app_test::WindowGeometry boxAt = app_test::GeometryOf(box);
    EXPECT_TRUE(boxAt.x > frameAt.x && boxAt.y > frameAt.y &&
                boxAt.x + boxAt.width < frameAt.x + frameAt.width &&
                boxAt.y + boxAt.height < frameAt.y + frameAt.height)
        << "box at " << boxAt.x << "," << boxAt.y << " frame at " << frameAt.x << "," << frameAt.y;
    // On the screen the box is in front: its background fills most of it.
    const std::string shot = std::string(VISTRELLE_SCREENSHOT_DIR) + "/command-line-skips.png";
    int shown = 0;
    for (const auto deadline = app_test::Clock::now() + 20s; app_test::Clock::now() < deadline;) {
        test_support::CheckedMagick("import", "-window root " + test_support::Quote(shot));
        shown = app_test::PixelsOfColour(shot, boxAt.x, boxAt.y, boxAt.width, boxAt.height, "#f6f5f4", 1);
        if (shown * 2 > boxAt.width * boxAt.height) break;
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_GT(shown * 2, boxAt.width * boxAt.height) << "the box is hidden behind the frame";
    // Its OK button spans its bottom edge.
    const auto [x, y, w, h] = app_test::GeometryOf(box);
    ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(x + 20) + " " + std::to_string(y + h - 15) +
                           " click 1")
                              .c_str()),
              0);
    const bool gone = app_test::WaitForWindowGone("Import");
    EXPECT_TRUE(gone) << "the box closes";
    EXPECT_TRUE(started->Running());
}

}  // namespace
