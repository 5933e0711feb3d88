// Files from other programs reach the import through the grid on the display (Xvfb under ctest): a GTK
// program offers two generated JPEGs as text/uri-list and xdotool drags them onto the grid; then two more are
// put on the clipboard with xclip and Ctrl+V pastes them into the grid. The library read back with sqlite3
// holds each file once.
#include <gtest/gtest.h>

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

#ifndef VISTRELLE_URI_DRAG_SOURCE
#define VISTRELLE_URI_DRAG_SOURCE ""  // a build without GTK has none: the test fails with the reason
#endif

namespace {

using app_test::Child;
using app_test::GeometryOf;
using app_test::OutputOf;
using namespace std::chrono_literals;

std::string Sql(const fs::path& file, const std::string& sql) {
    return OutputOf("sqlite3 " + test_support::Quote(file.string()) + " " + test_support::Quote(sql));
}

bool MakePicture(const fs::path& path, const char* gradient) {
    fs::create_directories(path.parent_path());
    return test_support::Magick("convert", std::string("-size 160x120 gradient:") + gradient + " " +
                                               test_support::Quote(path.string()));
}

// The imported file names among those given, sorted, one a line; waits (at most 60 s) until all are there.
std::string WaitForImported(const fs::path& library, const std::string& names, const std::string& wanted) {
    std::string rows;
    for (const auto deadline = app_test::Clock::now() + 60s; app_test::Clock::now() < deadline;) {
        rows =
            Sql(library, "select file_name from tbl_attrib where file_name in (" + names + ") order by 1;");
        if (rows == wanted) break;
        std::this_thread::sleep_for(200ms);
    }
    return rows;
}

std::string ShotPath(const std::string& name) {
    return std::string(VISTRELLE_SCREENSHOT_DIR) + "/" + name;
}

void Shot(const std::string& name) {
    test_support::CheckedMagick("import", "-window root " + test_support::Quote(ShotPath(name)));
}

TEST(GridDropScreen, FilesDraggedInOrPastedIntoTheGridAreImported) {
    if (std::string(VISTRELLE_URI_DRAG_SOURCE).empty())
        VISTRELLE_FAIL_MISSING("the build has no GTK for the drag source program");
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
        !test_support::HaveProgram("xclip") || !test_support::HaveMagick("import") ||
        !test_support::HaveProgram("sqlite3"))
        VISTRELLE_FAIL_MISSING("needs a display, xdotool, xclip, ImageMagick and sqlite3");
    test_support::TempDir temp("grid-drop-screen");
    const fs::path dir = temp.Path();
    // Names that need percent-encoding in a URI: a space, a non-ASCII letter, a percent sign.
    const fs::path outside = dir / "outside files";
    ASSERT_TRUE(MakePicture(outside / "dropped one.jpg", "teal-yellow"));
    ASSERT_TRUE(MakePicture(outside / "dropped \xC3\xA9t\xC3\xA9.jpg", "navy-orange"));
    ASSERT_TRUE(MakePicture(outside / "pasted 100%.jpg", "red-blue"));
    ASSERT_TRUE(MakePicture(outside / "pasted two.jpg", "green-white"));

    const auto started = app_test::StartProgramOnScreen(dir, 1280, 800);
    Child& program = *started;
    const std::string frame = app_test::WaitForMainFrame(program);
    ASSERT_FALSE(frame.empty()) << "no main frame on the display";
    const fs::path library = dir / "home/home/Vistrelle.dirs/.lib/mmdb";
    for (const auto deadline = app_test::Clock::now() + 30s;
         !fs::exists(library) && app_test::Clock::now() < deadline;)
        std::this_thread::sleep_for(100ms);
    const auto [fx, fy, fw, fh] = GeometryOf(frame);
    const auto onFrame = [fx = fx, fy = fy](int px, int py) {
        return std::to_string(fx + px) + " " + std::to_string(fy + py);
    };

    // The grid's part of the frame, where the imported files' cells show.
    const auto gridChanged = [&, fx = fx, fy = fy, fw = fw, fh = fh](const std::string& before,
                                                                     const std::string& shot) {
        return app_test::ShootUntil(ShotPath(shot), [&](const std::string& taken) {
            return app_test::DifferingPixels(ShotPath(before), taken, fx + 270, fy + 80, fw - 300, fh - 120) >
                   1000;
        });
    };
    ASSERT_TRUE(app_test::WaitForGridPictures(ShotPath("grid-drop-screen-start.png"), GeometryOf(frame)));

    // The drag source sits over the frame's bottom-left corner, clear of the grid in the centre. It tells
    // when its drag has begun and when the grid has taken the offer.
    const std::string events = (dir / "drag-events.txt").string();
    Child source(
        {VISTRELLE_URI_DRAG_SOURCE, std::to_string(fx + 20), std::to_string(fy + fh - 160),
         (outside / "dropped one.jpg").string(), (outside / "dropped \xC3\xA9t\xC3\xA9.jpg").string()},
        {{"URI_DRAG_SOURCE_EVENTS", events}});
    const std::string sourceWindow = app_test::WaitForWindow(source, "Uri drag source");
    ASSERT_FALSE(sourceWindow.empty()) << "the drag source shows";
    const auto [sx, sy, sw, sh] = GeometryOf(sourceWindow);
    const std::string from = std::to_string(sx + sw / 2) + " " + std::to_string(sy + sh / 2);
    ASSERT_EQ(std::system(("xdotool mousemove --sync " + from +
                           " mousedown 1 mousemove_relative --sync 12 0 mousemove_relative --sync 12 -12")
                              .c_str()),
              0);
    ASSERT_TRUE(app_test::WaitForText(events, "begin", 60s)) << "the drag does not begin";
    ASSERT_EQ(std::system(("xdotool mousemove --sync " + onFrame(650, 380) + " mousemove --sync " +
                           onFrame(700, 400) + " mousemove --sync " + onFrame(702, 402))
                              .c_str()),
              0);
    ASSERT_TRUE(app_test::WaitForText(events, "accepted", 60s)) << "the grid does not take the files";
    Shot("grid-drop-screen-over.png");
    ASSERT_EQ(std::system("xdotool mouseup 1"), 0);
    const std::string dropped = "'dropped one.jpg','dropped \xC3\xA9t\xC3\xA9.jpg'";
    EXPECT_EQ(WaitForImported(library, dropped, "dropped one.jpg\ndropped \xC3\xA9t\xC3\xA9.jpg"),
              "dropped one.jpg\ndropped \xC3\xA9t\xC3\xA9.jpg");
    EXPECT_TRUE(gridChanged("grid-drop-screen-start.png", "grid-drop-screen-dropped.png"))
        << "the grid does not show the dropped files";

    // Two more files on the clipboard as a file manager's copy offers them; Ctrl+V in the grid imports them.
    const std::string list = "file://" + (outside / "pasted%20100%25.jpg").string() + "\r\nfile://" +
                             (outside / "pasted%20two.jpg").string() + "\r\n";
    std::string encoded = list;
    for (size_t at = 0; (at = encoded.find("outside files", at)) != std::string::npos;)
        encoded.replace(at, 13, "outside%20files");
    const fs::path listFile = dir / "uri-list.txt";
    std::ofstream(listFile, std::ios::binary) << encoded;
    // xclip stays in the foreground (-quiet) serving the clipboard until the test ends it.
    Child clipboard({OutputOf("command -v xclip"), "-quiet", "-selection", "clipboard", "-t", "text/uri-list",
                     listFile.string()},
                    {});
    std::string offered;
    for (const auto deadline = app_test::Clock::now() + 10s;
         offered != encoded && app_test::Clock::now() < deadline;) {
        std::this_thread::sleep_for(100ms);
        offered = test_support::RunCommand("xclip -o -selection clipboard -t text/uri-list").output;
    }
    ASSERT_EQ(offered, encoded) << "xclip owns the clipboard";
    // A click on the grid's empty part below the imported cells gives it the focus.
    // The program takes the click before the keys; Ctrl is held until the files are in the library, since the
    // program reads the key's state when it handles the V.
    ASSERT_EQ(std::system(("xdotool mousemove " + onFrame(900, 700) + " click 1 keydown ctrl key v").c_str()),
              0);
    const std::string pasted = "'pasted 100%.jpg','pasted two.jpg'";
    const std::string pastedRows = WaitForImported(library, pasted, "pasted 100%.jpg\npasted two.jpg");
    ASSERT_EQ(std::system("xdotool keyup ctrl"), 0);
    EXPECT_EQ(pastedRows, "pasted 100%.jpg\npasted two.jpg");
    EXPECT_TRUE(gridChanged("grid-drop-screen-dropped.png", "grid-drop-screen-pasted.png"))
        << "the grid does not show the pasted files";
    EXPECT_EQ(Sql(library,
                  "select count(*) from tbl_attrib where file_name like 'dropped%' or file_name like "
                  "'pasted%';"),
              "4")
        << "each file once";
}

}  // namespace
