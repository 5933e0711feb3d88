// The built program on the display (Xvfb under ctest): started as a user starts it, it shows the skinned
// main frame with its panes where the container "main" puts them; a click on the frame's close button (made
// with xdotool, as a user's) ends it, and its library files are closed cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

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
using app_test::GeometryOf;
using app_test::OutputOf;
using app_test::PixelOf;
using app_test::WaitForPixel;
using app_test::WindowGeometry;
using namespace std::chrono_literals;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

std::string Sql(const std::string& file, const std::string& sql) {
    return OutputOf("sqlite3 " + test_support::Quote(file) + " " + test_support::Quote(sql));
}

// The program started below dir with a kWidth x kHeight frame; its frame's window (empty when none showed).
struct ShownFrame {
    std::unique_ptr<Child> program;
    std::string window;
};
ShownFrame StartWithFrame(const fs::path& dir) {
    ShownFrame shown{app_test::StartProgramOnScreen(dir, kWidth, kHeight), {}};
    shown.window = app_test::WaitForMainFrame(*shown.program);
    return shown;
}

// A quick drag of the splitter's bar at (fromX, y) to toX, screen coordinates: moves and the release that
// come before the bar has handled its press still reach it.
int DragSplitter(int fromX, int toX, int y) {
    const auto at = [&](int px) { return std::to_string(px) + " " + std::to_string(y); };
    return std::system(("xdotool mousemove --sync " + at(fromX) + " mousedown 1 mousemove --sync " +
                        at((fromX + toX) / 2) + " mousemove --sync " + at(toX) + " mouseup 1")
                           .c_str());
}

TEST(MainFrameScreen, ShowsTheSkinnedFrameAndItsCloseButtonEndsTheProgramCleanly) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
        !test_support::HaveMagick("import") || !test_support::HaveProgram("sqlite3"))
        VISTRELLE_FAIL_MISSING("needs a display, xdotool, ImageMagick and sqlite3");
    test_support::TempDir dir("main-frame-screen");
    const ShownFrame started = StartWithFrame(dir.Path());
    Child& program = *started.program;

    // The frame's window, then its pixels: the title bar's colour where the container puts it.
    const std::string& window = started.window;
    ASSERT_FALSE(window.empty()) << "no main frame on the display";
    const WindowGeometry start = GeometryOf(window);
    const int x = start.x, y = start.y;
    EXPECT_EQ(start.width, kWidth);
    EXPECT_EQ(start.height, kHeight);

    const std::string shot = std::string(VISTRELLE_SCREENSHOT_DIR) + "/main-frame-screen.png";
    const std::string titleBar = "srgb(38,43,56)";
    ASSERT_EQ(WaitForPixel(shot, x + 300, y + 10, titleBar), titleBar);
    // The frame's border in the active colour: 1 pixel at the top, 2 at the left, right and bottom.
    const std::string border = "srgb(27,27,39)";
    for (const auto& [px, py] : {std::pair{300, 0},
                                 {0, 400},
                                 {1, 400},
                                 {kWidth - 1, 400},
                                 {kWidth - 2, 400},
                                 {640, kHeight - 1},
                                 {640, kHeight - 2}})
        EXPECT_EQ(PixelOf(shot, x + px, y + py), border) << px << "," << py;
    EXPECT_EQ(PixelOf(shot, x + 300, y + 1), titleBar);
    // Where the container puts the toolbar, the left view, the centre host and the bottom row.
    EXPECT_EQ(PixelOf(shot, x + 700, y + 50), "srgb(244,246,249)");
    EXPECT_EQ(PixelOf(shot, x + 130, y + 400), "srgb(240,240,240)");
    EXPECT_EQ(PixelOf(shot, x + 700, y + 400), "srgb(230,230,230)");
    EXPECT_EQ(PixelOf(shot, x + 5, y + 780), "srgb(238,241,245)");
    // The splitter's bar between the left view and the centre host; dragged 141 pixels right, the left view
    // widens, the bar follows the pointer and the centre host gives up the room.
    const std::string bar = "srgb(227,231,237)";
    EXPECT_EQ(PixelOf(shot, x + 259, y + 200), bar);
    const auto at = [&](int px, int py) { return std::to_string(x + px) + " " + std::to_string(y + py); };
    ASSERT_EQ(DragSplitter(x + 259, x + 400, y + 400), 0);
    // While the bar is dragged a tracking bar follows the pointer; the panes move when it is let go.
    const std::string dragged = std::string(VISTRELLE_SCREENSHOT_DIR) + "/main-frame-screen-split.png";
    EXPECT_TRUE(app_test::ShootUntil(dragged,
                                     [&](const std::string& taken) {
                                         return PixelOf(taken, x + 399, y + 200) == bar &&
                                                PixelOf(taken, x + 259, y + 200) == "srgb(240,240,240)";
                                     }))
        << "see " << dragged;
    EXPECT_EQ(PixelOf(dragged, x + 300, y + 400), "srgb(240,240,240)");
    // Right of the bar the centre (the grid) begins: no longer the left view's colour.
    EXPECT_NE(PixelOf(dragged, x + 420, y + 400), "srgb(240,240,240)");
    EXPECT_EQ(PixelOf(dragged, x + 259, y + 200), "srgb(240,240,240)");

    // The maximise button maximises the frame and leaves the button checked, so that a double click on the
    // title bar (at the screen's top now) restores the size the frame had.
    const auto sizeOf = [&] {
        const WindowGeometry g = GeometryOf(window);
        return std::make_pair(g.width, g.height);
    };
    const auto waitForSize = [&](auto done) {
        auto size = sizeOf();
        for (const auto deadline = app_test::Clock::now() + 20s;
             !done(size) && app_test::Clock::now() < deadline; size = sizeOf())
            std::this_thread::sleep_for(100ms);
        return size;
    };
    ASSERT_EQ(std::system(("xdotool mousemove " + at(1238, 12) + " click 1").c_str()), 0);
    const auto maximised = waitForSize([](auto size) { return size.first > kWidth; });
    EXPECT_GT(maximised.first, kWidth);
    EXPECT_GT(maximised.second, kHeight);
    ASSERT_EQ(std::system("xdotool mousemove 700 12 click --repeat 2 --delay 80 1"), 0);
    const auto restored = waitForSize([](auto size) { return size.first == kWidth; });
    EXPECT_EQ(restored, std::make_pair(kWidth, kHeight));

    ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(x + 1266) + " " + std::to_string(y + 12) +
                           " click 1")
                              .c_str()),
              0);
    EXPECT_EQ(program.Wait(30s), 0);

    const fs::path library = dir / "home/home/Vistrelle.dirs/.lib";
    for (const char* name : {"mmdb", "thumbdb"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(library / name));
        EXPECT_FALSE(fs::exists(library / (std::string(name) + "-journal")));
        EXPECT_EQ(Sql(library / name, "pragma integrity_check;"), "ok");
    }
    EXPECT_EQ(Sql(library / "mmdb", "select path_name from Tbl_Path where path_id=1;"),
              dir / "home/home/Pictures/Vistrelle samples");
}

// Widened with the splitter, the left view's tab row and tool row reach the bar: the strip beside their
// buttons shows their background and their bottom lines, not what the centre host left there.
TEST(MainFrameScreen, TheRowsAboveTheLeftViewFollowTheSplitter) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
        !test_support::HaveMagick("import"))
        VISTRELLE_FAIL_MISSING("needs a display, xdotool and ImageMagick");
    test_support::TempDir dir("main-frame-screen-rows");
    const ShownFrame started = StartWithFrame(dir.Path());
    ASSERT_FALSE(started.window.empty()) << "no main frame on the display";
    const WindowGeometry frame = GeometryOf(started.window);
    const int x = frame.x, y = frame.y;
    const std::string shot = std::string(VISTRELLE_SCREENSHOT_DIR) + "/main-frame-screen-rows.png";
    ASSERT_TRUE(app_test::WaitForWindowPainted(shot, started.window)) << "see " << shot;
    ASSERT_EQ(DragSplitter(x + 259, x + 480, y + 400), 0);
    // The tab row's fill and bottom line, then the tool row's, across the strip the view gained.
    const struct {
        int y;
        const char* colour;
    } rows[] = {{80, "srgb(238,241,245)"},
                {103, "srgb(207,213,222)"},
                {115, "srgb(238,241,245)"},
                {131, "srgb(217,222,230)"}};
    const std::string dragged = std::string(VISTRELLE_SCREENSHOT_DIR) + "/main-frame-screen-rows-split.png";
    const auto rowsPainted = [&](const std::string& taken) {
        for (const auto& row : rows)
            for (const int px : {260, 330, 400, 474})
                if (PixelOf(taken, x + px, y + row.y) != row.colour) return false;
        return true;
    };
    EXPECT_TRUE(app_test::ShootUntil(dragged, rowsPainted)) << "see " << dragged;
    for (const auto& row : rows)
        for (const int px : {260, 330, 400, 474})
            EXPECT_EQ(PixelOf(dragged, x + px, y + row.y), row.colour) << px << "," << row.y;
    ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(x + 1266) + " " + std::to_string(y + 12) +
                           " click 1")
                              .c_str()),
              0);
    EXPECT_EQ(started.program->Wait(30s), 0);
}

// The tab row's "<" button, which hides the left view, keeps its place at the view's right edge when the
// splitter widens the view, and a click on it there hides the view.
TEST(MainFrameScreen, TheLeftViewToggleFollowsTheSplitter) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
        !test_support::HaveMagick("import"))
        VISTRELLE_FAIL_MISSING("needs a display, xdotool and ImageMagick");
    test_support::TempDir dir("main-frame-screen-toggle");
    const ShownFrame started = StartWithFrame(dir.Path());
    ASSERT_FALSE(started.window.empty()) << "no main frame on the display";
    const WindowGeometry frame = GeometryOf(started.window);
    const int x = frame.x, y = frame.y;
    const std::string shot = std::string(VISTRELLE_SCREENSHOT_DIR) + "/main-frame-screen-toggle.png";
    ASSERT_TRUE(app_test::WaitForWindowPainted(shot, started.window)) << "see " << shot;
    // The button at its design place (234, 78), 20 x 20, two pixels left of the view's edge (256).
    const int toggleX = 234, toggleY = 78, size = 20;
    const std::string tabRowFill = "#eef1f5";
    ASSERT_NE(app_test::PixelsOfColour(shot, x + toggleX, y + toggleY, size, size, tabRowFill), size * size)
        << "no button drawn at its design place; see " << shot;
    // The bar from 259 to 480: the view's edge moves 221 pixels right, and the button with it.
    ASSERT_EQ(DragSplitter(x + 259, x + 480, y + 400), 0);
    const int movedX = toggleX + 221;
    const std::string dragged = std::string(VISTRELLE_SCREENSHOT_DIR) + "/main-frame-screen-toggle-split.png";
    // It shows at its new place, and where it was the tab row's fill shows.
    const auto buttonMoved = [&](const std::string& taken) {
        return app_test::DifferingPixelsBetween(shot, x + toggleX, y + toggleY, taken, x + movedX,
                                                y + toggleY, size, size) == 0 &&
               app_test::PixelsOfColour(taken, x + toggleX, y + toggleY, size, size, tabRowFill) ==
                   size * size;
    };
    EXPECT_TRUE(app_test::ShootUntil(dragged, buttonMoved)) << "see " << dragged;
    EXPECT_EQ(app_test::PixelsOfColour(dragged, x + toggleX, y + toggleY, size, size, tabRowFill),
              size * size)
        << "see " << dragged;
    EXPECT_EQ(PixelOf(dragged, x + 300, y + 400), "srgb(240,240,240)");
    // A click on it at its new place hides the view: the grid takes the view's place.
    ASSERT_TRUE(app_test::ClickInWindow(frame, movedX + size / 2, toggleY + size / 2));
    const std::string hidden = std::string(VISTRELLE_SCREENSHOT_DIR) + "/main-frame-screen-toggle-hidden.png";
    EXPECT_NE(app_test::WaitForPixelNot(hidden, x + 300, y + 400, "srgb(240,240,240)"), "srgb(240,240,240)")
        << "see " << hidden;
    ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(x + 1266) + " " + std::to_string(y + 12) +
                           " click 1")
                              .c_str()),
              0);
    EXPECT_EQ(started.program->Wait(30s), 0);
}

// Hidden with its "<" button, the left view gives the grid its place and that of the rows above it: where the
// tabs and the tool row's buttons were, the grid shows, none of the rows' pixels. The Tools menu's "Tag", the
// category shown, brings the view back with its rows (their buttons' faces included) as they were.
TEST(MainFrameScreen, HidingTheLeftViewGivesTheGridTheRowsAboveIt) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
        !test_support::HaveMagick("import"))
        VISTRELLE_FAIL_MISSING("needs a display, xdotool and ImageMagick");
    test_support::TempDir dir("main-frame-screen-left-hidden");
    const ShownFrame started = StartWithFrame(dir.Path());
    ASSERT_FALSE(started.window.empty()) << "no main frame on the display";
    const WindowGeometry frame = GeometryOf(started.window);
    const int x = frame.x, y = frame.y;
    // The pointer rests on the status line, away from anything that lights up under it.
    const std::string rest = "mousemove --sync " + std::to_string(x + 640) + " " + std::to_string(y + 780);
    ASSERT_EQ(std::system(("xdotool " + rest).c_str()), 0);
    const std::string shown = std::string(VISTRELLE_SCREENSHOT_DIR) + "/main-frame-screen-left-shown.png";
    ASSERT_TRUE(app_test::WaitForGridPictures(shown, frame)) << "see " << shown;
    // The rows: the tab row from y 72 and the tool row down to y 132, 252 pixels wide from x 4; the tab row's
    // fill and the checked tab's white are theirs, the grid's background is the grid's.
    const int rowsX = 4, top = 72, width = 252, rowsHeight = 60;
    const std::string rowFill = "#eef1f5", checkedTab = "#ffffff", gridBack = "#e6e6e6";
    const auto rowsPixels = [&](const std::string& shot, const std::string& colour) {
        return app_test::PixelsOfColour(shot, x + rowsX, y + top, width, rowsHeight, colour);
    };
    ASSERT_GT(rowsPixels(shown, rowFill), 0) << "see " << shown;
    ASSERT_EQ(std::system(("xdotool mousemove --sync " + std::to_string(x + 244) + " " +
                           std::to_string(y + 88) + " click 1 " + rest)
                              .c_str()),
              0);
    const std::string hidden = std::string(VISTRELLE_SCREENSHOT_DIR) + "/main-frame-screen-left-hidden.png";
    const auto gridWhereTheRowsWere = [&](const std::string& taken) {
        return rowsPixels(taken, rowFill) == 0 && rowsPixels(taken, checkedTab) == 0 &&
               rowsPixels(taken, gridBack) > 0;
    };
    EXPECT_TRUE(app_test::ShootUntil(hidden, gridWhereTheRowsWere)) << "see " << hidden;
    EXPECT_EQ(rowsPixels(hidden, rowFill), 0) << "see " << hidden;
    EXPECT_EQ(rowsPixels(hidden, checkedTab), 0) << "see " << hidden;
    // The grid, at the top of its list, still shows the first group's header band at its top.
    const std::string headerBand = "#d5d5d5";
    const auto headerAtTop = [&](const std::string& shot) {
        return app_test::PixelsOfColour(shot, x + 600, y + top + 2, 300, 20, headerBand);
    };
    EXPECT_EQ(headerAtTop(hidden), 300 * 20) << "see " << hidden;
    // Tools, then Tag (Cloud, Upload, Tag): in the tags category it shows the hidden view again.
    const std::string menu = std::string(VISTRELLE_SCREENSHOT_DIR) + "/main-frame-screen-left-menu.png";
    ASSERT_TRUE(app_test::OpenToolsMenu(menu, frame)) << "no menu; see " << menu;
    ASSERT_EQ(std::system(("xdotool key --delay 150 Down Down Down Return " + rest).c_str()), 0);
    const std::string again = std::string(VISTRELLE_SCREENSHOT_DIR) + "/main-frame-screen-left-again.png";
    // The rows and the top of the view under them.
    const auto asBefore = [&](const std::string& taken) {
        return app_test::DifferingPixels(shown, taken, x + rowsX, y + top, width, 200) == 0;
    };
    EXPECT_TRUE(app_test::ShootUntil(again, asBefore)) << "see " << again;
    EXPECT_EQ(app_test::DifferingPixels(shown, again, x + rowsX, y + top, width, 200), 0) << "see " << again;
    EXPECT_EQ(headerAtTop(again), 300 * 20) << "see " << again;
    ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(x + 1266) + " " + std::to_string(y + 12) +
                           " click 1")
                              .c_str()),
              0);
    EXPECT_EQ(started.program->Wait(30s), 0);
}

}  // namespace
