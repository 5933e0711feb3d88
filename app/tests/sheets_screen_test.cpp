// The options and properties sheets in the built program on the display (Xvfb under ctest): Tools → Options
// opens the options sheet with its three tabs (closed with Escape), and Properties in the grid's menu (the
// grid's command 6009) opens the properties sheet of that photo, which is still up when the program is told
// to end. Each sheet is photographed (sheets-screen-*.png in the build folder) and checked by a pixel of its
// face.
#include <gtest/gtest.h>

#include <signal.h>

#include "app/tests/ScreenProbe.h"
#include "app/tests/ScreenProgram.h"
#include "tests/support/Commands.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using app_test::OutputOf;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
// The dialog face (COLOR_BTNFACE) the sheets are painted in.
const std::string kFace = "srgb(240,240,240)";

std::string Shot(const std::string& name) {
    return std::string(VISTRELLE_SCREENSHOT_DIR) + "/sheets-screen-" + name + ".png";
}

// The first visible window whose title ends with the text, once it shows (at most 30 s).
std::string WaitForTitleEnding(app_test::Child& program, const std::string& ending) {
    for (const auto deadline = app_test::Clock::now() + 30s; app_test::Clock::now() < deadline;) {
        if (!program.Running()) return {};
        const std::string window =
            OutputOf("xdotool search --onlyvisible --name '" + ending + "$' 2>/dev/null | head -1");
        if (!window.empty()) return window;
        std::this_thread::sleep_for(100ms);
    }
    return {};
}

class SheetsScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
            !test_support::HaveMagick("import"))
            VISTRELLE_FAIL_MISSING("needs a display, xdotool and ImageMagick");
    }
    test_support::TempDir dir{"sheets-screen"};
};

TEST_F(SheetsScreen, ToolsOptionsAndTheGridsPropertiesOpenTheSheets) {
    auto program = app_test::StartProgramOnScreen(dir.Path(), kWidth, kHeight);
    const std::string window = app_test::WaitForMainFrame(*program);
    ASSERT_FALSE(window.empty()) << "no main frame on the display";
    const app_test::WindowGeometry frame = app_test::GeometryOf(window);
    ASSERT_TRUE(app_test::WaitForGridPictures(Shot("filled"), frame)) << "the grid shows no picture";

    // Tools (the title bar's menu button), then Options: Cloud, Upload, Tag, GeoTag, Date, Options.
    ASSERT_TRUE(app_test::OpenToolsMenu(Shot("menu"), frame)) << "no menu";
    ASSERT_EQ(std::system("xdotool key --delay 150 Down Down Down Down Down Down Return"), 0);
    const std::string options = app_test::WaitForWindow(*program, "Options");
    ASSERT_FALSE(options.empty()) << "Tools → Options shows the options sheet";
    const app_test::WindowGeometry sheet = app_test::GeometryOf(options);
    EXPECT_GE(sheet.width, 360);
    EXPECT_EQ(app_test::WaitForPixel(Shot("options"), sheet.x + sheet.width - 4, sheet.y + 4, kFace), kFace);
    ASSERT_EQ(std::system("xdotool key Escape"), 0);
    EXPECT_TRUE(app_test::WaitForWindowGone("Options")) << "Escape closes it";

    // The grid's context menu on the first cell: Up reaches its last item, Properties (command 6009).
    ASSERT_TRUE(app_test::OpenFirstCellMenu(Shot("cell-menu"), frame)) << "no menu at the click";
    ASSERT_EQ(std::system("xdotool key Up Return"), 0);
    const std::string properties = WaitForTitleEnding(*program, " Properties");
    ASSERT_FALSE(properties.empty()) << "Properties of the grid's menu shows the properties sheet";
    const app_test::WindowGeometry props = app_test::GeometryOf(properties);
    EXPECT_GE(props.width, 420);
    EXPECT_EQ(app_test::WaitForPixel(Shot("properties"), props.x + props.width - 4, props.y + 4, kFace),
              kFace);

    // The program is told to end while the sheet is up: the frame goes under the sheet's loop, and the
    // program still ends cleanly.
    EXPECT_TRUE(program->Running());
    ASSERT_EQ(kill(program->Pid(), SIGTERM), 0);
    EXPECT_EQ(program->Wait(30s), 0);
}

}  // namespace
