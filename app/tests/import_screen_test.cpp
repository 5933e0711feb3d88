// Import through the program on the display (Xvfb under ctest): the Import button's menu opens the
// import-files chooser, a click selects a folder of pictures, the Import button imports it with its
// sub-folders, and the library read back with sqlite3 holds the new media linked to their folder tags. Their
// EXIF dates fall in two months: the date list shows both, and the grid ends with their two groups.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/tests/Child.h"
#include "app/tests/ScreenProbe.h"
#include "app/tests/ScreenProgram.h"
#include "tests/support/Commands.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using app_test::Child;
using namespace std::chrono_literals;

std::string Sql(const fs::path& file, const std::string& sql) {
    return app_test::SqliteOutput(file, sql);
}

bool MakePicture(const fs::path& path, const char* date) {
    fs::create_directories(path.parent_path());
    return test_support::Magick("convert",
                                "-size 200x150 gradient:teal-yellow " + test_support::Quote(path.string())) &&
           test_support::RunQuiet("exiftool -q -overwrite_original -DateTimeOriginal=" +
                                  test_support::Quote(date) + " " + test_support::Quote(path.string()));
}

TEST(ImportScreen, ImportFolderThroughTheChooser) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
        !test_support::HaveMagick("import") || !test_support::HaveProgram("sqlite3") ||
        !test_support::HaveProgram("exiftool"))
        VISTRELLE_FAIL_MISSING("needs a display, xdotool, ImageMagick, exiftool and sqlite3");
    test_support::TempDir temp("import-screen");
    const fs::path dir = temp.Path();
    const fs::path pictures = dir / "home/home/Pictures";
    ASSERT_TRUE(MakePicture(pictures / "holiday/beach.jpg", "2023:08:14 10:00:00"));
    ASSERT_TRUE(MakePicture(pictures / "holiday/day2/boat.jpg", "2023:09:02 11:00:00"));
    ASSERT_TRUE(MakePicture(pictures / "zoo.jpg", "2022:02:01 09:00:00"));
    fs::create_directories(dir / "home/config/Vistrelle");
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    std::ofstream(dir / "home/config/Vistrelle/Main.ini")
        << "[UIConfig]\nMainWndMax=0\nMainWndWidth=1280\nMainWndHeight=800\n";
    std::ofstream(dir / "home/config/Vistrelle/Option.ini")
        << "[Import]\nFileSelPath=" << pictures.string() << "\n";

    Child program({std::string(VISTRELLE_BUILT_PROGRAM_DIR) + "/vistrelle"},
                  {{"VISTRELLE_HOME", (dir / "home").string()},
                   {"VISTRELLE_DRIVES", "C=" + (dir / "home/home").string()},
                   {"XDG_RUNTIME_DIR", (dir / "run").string()},
                   {"VISTRELLE_PROGRAM_DIR", VISTRELLE_BUILT_PROGRAM_DIR}});
    const std::string frame = app_test::WaitForWindow(program, "Vistrelle");
    ASSERT_FALSE(frame.empty()) << "no main frame on the display";
    const fs::path library = dir / "home/home/Vistrelle.dirs/.lib";
    for (const auto deadline = app_test::Clock::now() + 30s;
         !fs::exists(library / "mmdb") && app_test::Clock::now() < deadline;)
        std::this_thread::sleep_for(100ms);
    const int before = std::stoi("0" + Sql(library / "mmdb", "select count(*) from tbl_media;"));

    // The toolbar's Import button opens the import menu below it; its second item imports files.
    const auto [fx, fy, fw, fh] = app_test::GeometryOf(frame);
    const auto onFrame = [fx = fx, fy = fy](int px, int py) {
        return std::to_string(fx + px) + " " + std::to_string(fy + py);
    };
    const std::string shot = std::string(VISTRELLE_SCREENSHOT_DIR) + "/import-screen-chooser.png";
    const std::string chooser = app_test::OpenImportFilesChooser(program, shot, app_test::GeometryOf(frame));
    ASSERT_FALSE(chooser.empty()) << "Import From Files shows the import-files chooser";
    const auto [x, y, w, h] = app_test::GeometryOf(chooser);
    // The first row of the list is the folder "holiday"; the Import button sits below the preview.
    const auto at = [&, x = x, y = y](int px, int py) {
        return std::to_string(x + px) + " " + std::to_string(y + py);
    };
    ASSERT_TRUE(app_test::ChooseFirstRowOfChooser(shot, chooser)) << "the folder is not drawn selected";
    ASSERT_EQ(std::system(("xdotool mousemove " + at(550, 352) + " click 1").c_str()), 0);

    // The import runs and its window closes; the two pictures of the folder and its sub-folder are rows.
    std::string rows;
    for (const auto deadline = app_test::Clock::now() + 60s; app_test::Clock::now() < deadline;) {
        rows =
            Sql(library / "mmdb",
                "select e.name||':'||a.file_name from tbl_attrib a, tbl_eventmedia m, tbl_event e where "
                "a.media_id=m.media_id and m.id=e.id and a.file_name in ('beach.jpg','boat.jpg','zoo.jpg') "
                "order by 1;");
        if (rows == "day2:boat.jpg\nholiday:beach.jpg") break;
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_EQ(rows, "day2:boat.jpg\nholiday:beach.jpg") << "zoo.jpg lies outside the chosen folder";
    EXPECT_EQ(std::stoi(Sql(library / "mmdb", "select count(*) from tbl_media;")), before + 2);
    // The chooser has gone from the screen.
    EXPECT_TRUE(app_test::WaitForWindowGone("Import files")) << "the chooser closes";
    test_support::CheckedMagick("import",
                                "-window root " + test_support::Quote(std::string(VISTRELLE_SCREENSHOT_DIR) +
                                                                      "/import-screen-after.png"));

    // The pictures' EXIF dates put them in two months, each a new group of the dates view.
    EXPECT_EQ(Sql(library / "mmdb",
                  "select strftime('%Y-%m', m.picturetime/10000000-11644473600, "
                  "'unixepoch')||':'||a.file_name from tbl_media m, "
                  "tbl_attrib a where m.media_id=a.media_id and a.file_name in ('beach.jpg','boat.jpg') "
                  "order by 1;"),
              "2023-08:beach.jpg\n2023-09:boat.jpg");
    // The Dates tab shows the date list in the left view.
    const std::string months = std::string(VISTRELLE_SCREENSHOT_DIR) + "/import-screen-months.png";
    ASSERT_TRUE(app_test::ActAndWaitForChange(months, fx, fy + 100, 260, fh - 100, [&] {
        return std::system(("xdotool mousemove " + onFrame(190, 85) + " click 1").c_str()) == 0;
    })) << "the Dates tab shows no date list";
    ASSERT_EQ(std::system(("xdotool mousemove " + onFrame(130, 573) + " click 1").c_str()), 0);
    // Choosing September 2023 in the date list scrolls the grid to its end: the last two groups hold one
    // imported picture each, whose lower half is the gradient's yellow.
    const std::string september = std::string(VISTRELLE_SCREENSHOT_DIR) + "/import-screen-september.png";
    const auto yellowAt = [&, fx = fx, fy = fy](const std::string& shot, int py) {
        int r = 0, g = 0, b = 0;
        const std::string pixel = app_test::PixelOf(shot, fx + 338, fy + py);
        return std::sscanf(pixel.c_str(), "srgb(%d,%d,%d)", &r, &g, &b) == 3 && r > 180 && g > 180 && b < 90;
    };
    app_test::ShootUntil(september,
                         [&](const std::string& shot) { return yellowAt(shot, 548) && yellowAt(shot, 723); });
    for (const int py : {548, 723})
        EXPECT_TRUE(yellowAt(september, py))
            << "group thumbnail at y " << py << " shows " << app_test::PixelOf(september, fx + 338, fy + py);
}

// The import-files chooser previews the picture picked in its list.
TEST(ImportScreen, TheChooserPreviewsThePickedPicture) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
        !test_support::HaveMagick("import") || !test_support::HaveProgram("exiftool"))
        VISTRELLE_FAIL_MISSING("needs a display, xdotool, ImageMagick and exiftool");
    test_support::TempDir temp("import-screen-preview");
    const fs::path dir = temp.Path();
    const fs::path pictures = dir / "home/home/Zoo";
    ASSERT_TRUE(MakePicture(pictures / "zoo.jpg", "2022:02:01 09:00:00"));
    fs::create_directories(dir / "home/config/Vistrelle");
    std::ofstream(dir / "home/config/Vistrelle/Option.ini")
        << "[Import]\nFileSelPath=" << pictures.string() << "\n";
    const auto program = app_test::StartProgramOnScreen(dir, 1280, 800);
    const std::string frame = app_test::WaitForMainFrame(*program);
    ASSERT_FALSE(frame.empty()) << "no main frame on the display";
    const std::string chooser = app_test::OpenImportFilesChooser(
        *program, std::string(VISTRELLE_SCREENSHOT_DIR) + "/import-screen-menu.png",
        app_test::GeometryOf(frame));
    ASSERT_FALSE(chooser.empty()) << "Import From Files shows the import-files chooser";
    const auto [x, y, w, h] = app_test::GeometryOf(chooser);
    // The list's first row is the picture; the preview is 128 x 128 beside the list.
    ASSERT_EQ(std::system(
                  ("xdotool mousemove " + std::to_string(x + 60) + " " + std::to_string(y + 54) + " click 1")
                      .c_str()),
              0);
    const std::string shot = std::string(VISTRELLE_SCREENSHOT_DIR) + "/import-screen-preview.png";
    int r = 0, g = 0, b = 0;
    for (const auto deadline = app_test::Clock::now() + 20s; app_test::Clock::now() < deadline;) {
        test_support::CheckedMagick("import", "-window root " + test_support::Quote(shot));
        const std::string pixel = app_test::PixelOf(shot, x + 554, y + 128);
        if (std::sscanf(pixel.c_str(), "srgb(%d,%d,%d)", &r, &g, &b) == 3 && g > 120 && b < 110) break;
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_TRUE(g > 120 && b < 110) << "the preview's middle shows the gradient, not " << r << "," << g << ","
                                    << b;
}

}  // namespace
