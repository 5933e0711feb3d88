// The grid's context menu in the built program on the display (Xvfb under ctest): a right click on a cell
// with xdotool opens the skinned menu there; choosing "Rotate Clockwise" with the keyboard turns that
// picture on disk, and the library's row swaps its sizes (read back with sqlite3); Ctrl+T on a selected cell
// opens the attach-tag popup at the pointer, where a click on a tag links the medium (through the frame to
// the grid). The screenshots stay in the build folder (grid-commands-screen-*.png).
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "app/tests/Child.h"
#include "app/tests/ScreenProbe.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using app_test::Child;
using app_test::OutputOf;
using app_test::PixelOf;
using app_test::WaitForPixel;
using namespace std::chrono_literals;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
// The attach-tag popup's list.
const std::string kPopupBack = "srgb(77,79,83)";

class GridCommandsScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
            !test_support::HaveMagick("import") || !test_support::HaveProgram("sqlite3"))
            VISTRELLE_FAIL_MISSING("needs a display, xdotool, ImageMagick and sqlite3");
        // A first start makes the library with the sample pictures; the tags go in while it is not running.
        {
            auto program = app_test::StartProgramOnScreen(dir.Path(), kWidth, kHeight);
            ASSERT_FALSE(app_test::WaitForMainFrame(*program).empty()) << "no main frame on the display";
            ASSERT_EQ(kill(program->Pid(), SIGTERM), 0);
            ASSERT_EQ(program->Wait(30s), 0);
        }
        Sql("create table if not exists Tbl_EventMedia(id integer, media_id integer, unique (id,media_id) on "
            "conflict ignore);"
            "create table if not exists Tbl_Event(id integer primary key,name text,position integer default "
            "0,"
            "status integer default 0);"
            "insert into Tbl_Event(id,name,position) values(1,'Beach',1),(2,'Bear',2);");
        ASSERT_GT(std::atoi(Sql("select count(*) from Tbl_Media;").c_str()), 0) << "no sample library";
        // The sample library names the user's copies of the pictures: the commands turn those, never the
        // program folder's.
        const fs::path sample = fs::path(VISTRELLE_BUILT_PROGRAM_DIR) / "sample";
        ASSERT_EQ(Sql("select count(*) from Tbl_Path where path_name=" +
                      test_support::Quote(sample.string()) + ";"),
                  "0");
    }

    std::string Sql(const std::string& sql) {
        return OutputOf("sqlite3 " + test_support::Quote(dir / "home/home/Vistrelle.dirs/.lib/mmdb") + " " +
                        test_support::Quote(sql));
    }
    static std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
    static std::string Shot(const std::string& name) {
        return std::string(VISTRELLE_SCREENSHOT_DIR) + "/grid-commands-screen-" + name + ".png";
    }

    test_support::TempDir dir{"grid-commands-screen"};
};

TEST_F(GridCommandsScreen, RightClickOpensTheMenuAndRotateTurnsThePicture) {
    const std::string sizes = "select media_id||':'||width||'x'||height from Tbl_Attrib order by media_id;";
    const std::string before = Sql(sizes);
    auto program = app_test::StartProgramOnScreen(dir.Path(), kWidth, kHeight);
    const std::string window = app_test::WaitForMainFrame(*program);
    ASSERT_FALSE(window.empty()) << "no main frame on the display";
    const app_test::WindowGeometry frame = app_test::GeometryOf(window);
    const int x = frame.x + app_test::kFirstCellX, y = frame.y + app_test::kFirstCellY;
    // Wait until the grid shows pictures, then right-click the first.
    ASSERT_TRUE(app_test::WaitForGridPictures(Shot("filled"), frame)) << "the grid shows no picture";
    // The cell's top left quarter, which the menu opening at the click leaves visible.
    const std::string cellBefore = Shot("cell-before");
    test_support::CheckedMagick("import", "-window root " + test_support::Quote(cellBefore));
    ASSERT_TRUE(app_test::OpenFirstCellMenu(Shot("menu"), frame)) << "no menu at the click";

    // Attach Tag, Attach Geotag, Detach All Tag, Locate on Disk, Open File, View + Edit, Rotate Clockwise.
    // The display hands the keys over in order: Return reaches the menu after the seventh Down.
    ASSERT_EQ(std::system("xdotool key --delay 150 Down Down Down Down Down Down Down Return"), 0);
    std::string after;
    for (const auto deadline = app_test::Clock::now() + 60s; app_test::Clock::now() < deadline;) {
        // A read while the program writes finds the library locked and answers nothing.
        after = Sql(sizes);
        if (after != before &&
            std::count(after.begin(), after.end(), '\n') == std::count(before.begin(), before.end(), '\n'))
            break;
        std::this_thread::sleep_for(200ms);
    }
    // The cell shows the turned thumbnail once the row is written.
    EXPECT_TRUE(app_test::ShootUntil(Shot("rotated"), [&](const std::string& shot) {
        return app_test::DifferingPixels(cellBefore, shot, x - 40, y - 30, 40, 30) > 100;
    })) << "the cell still shows the picture unturned";
    // Exactly one medium turned: its width and height swapped.
    std::istringstream a(before), b(after);
    std::string lineA, lineB;
    int turned = 0;
    while (std::getline(a, lineA) && std::getline(b, lineB)) {
        if (lineA == lineB) continue;
        ++turned;
        const std::string sizeA = lineA.substr(lineA.find(':') + 1),
                          sizeB = lineB.substr(lineB.find(':') + 1);
        const std::string w = sizeA.substr(0, sizeA.find('x')), h = sizeA.substr(sizeA.find('x') + 1);
        EXPECT_EQ(sizeB, h + "x" + w) << lineA << " -> " << lineB;
    }
    EXPECT_EQ(turned, 1) << before << "\n--\n" << after;
    EXPECT_TRUE(program->Running());
    ASSERT_EQ(kill(program->Pid(), SIGTERM), 0);
    EXPECT_EQ(program->Wait(30s), 0);
}

TEST_F(GridCommandsScreen, CtrlTOnACellAndAClickOnATagAttachesIt) {
    auto program = app_test::StartProgramOnScreen(dir.Path(), kWidth, kHeight);
    const std::string window = app_test::WaitForMainFrame(*program);
    ASSERT_FALSE(window.empty()) << "no main frame on the display";
    const app_test::WindowGeometry frame = app_test::GeometryOf(window);
    ASSERT_TRUE(app_test::WaitForGridPictures(Shot("filled"), frame)) << "the grid shows no picture";
    const int x = frame.x + app_test::kFirstCellX, y = frame.y + app_test::kFirstCellY;
    // The click selects the cell (drawn as selected), then Ctrl+T asks for the popup.
    ASSERT_TRUE(app_test::ActAndWaitForChange(Shot("selected"), x - 60, y - 50, 120, 100, [&] {
        return std::system(("xdotool mousemove " + At(x, y) + " click 1").c_str()) == 0;
    })) << "the click did not select the cell";
    // The popup places itself at the pointer: its list of tags ("Bear", then "Beach") above it. Ctrl is held
    // until it shows: the window layer reads the key's state as the key arrives, and the program reads it
    // when it handles the T.
    ASSERT_EQ(std::system("xdotool keydown ctrl key t"), 0);
    const std::string popup = Shot("popup");
    const std::string shown = WaitForPixel(popup, x + 60, y - 100, kPopupBack);
    ASSERT_EQ(std::system("xdotool keyup ctrl"), 0);
    ASSERT_EQ(shown, kPopupBack) << "no attach-tag popup";
    ASSERT_EQ(std::system(("xdotool mousemove " + At(x + 23, y - 148) + " click 1").c_str()), 0);
    std::string linked;
    for (const auto deadline = app_test::Clock::now() + 60s;
         linked.empty() && app_test::Clock::now() < deadline;) {
        linked = Sql("select media_id from Tbl_EventMedia where id=2;");
        if (linked.empty()) std::this_thread::sleep_for(200ms);
    }
    EXPECT_EQ(std::count(linked.begin(), linked.end(), '\n'), 0) << linked;  // one medium
    EXPECT_FALSE(linked.empty()) << "the tag was not attached";
    EXPECT_TRUE(program->Running());
    ASSERT_EQ(kill(program->Pid(), SIGTERM), 0);
    EXPECT_EQ(program->Wait(30s), 0);
}

}  // namespace
