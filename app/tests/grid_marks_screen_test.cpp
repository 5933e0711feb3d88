// The grid's marks in the built program on the display (Xvfb under ctest): their pictures come from the
// skin through the frame, so the sample photos that have a place carry the skin's pin in a corner of their
// cells. The screenshot stays in the build folder (grid-marks-screen.png).
#include <gtest/gtest.h>

#include <signal.h>

#include "app/tests/ScreenProbe.h"
#include "app/tests/ScreenProgram.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace {

using namespace std::chrono_literals;

// The ink of the skin's place pin (images.skin "place_icon"), as the cells blend it.
const std::string kPinInk = "#d9534f";

TEST(GridMarksScreen, PhotosWithAPlaceCarryTheSkinsPin) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
        !test_support::HaveMagick("import"))
        VISTRELLE_FAIL_MISSING("needs a display, xdotool and ImageMagick");
    test_support::TempDir dir("grid-marks-screen");
    auto program = app_test::StartProgramOnScreen(dir.Path(), 1280, 800);
    const std::string window = app_test::WaitForMainFrame(*program);
    ASSERT_FALSE(window.empty()) << "no main frame on the display";
    const app_test::WindowGeometry frame = app_test::GeometryOf(window);
    const std::string shot = std::string(VISTRELLE_SCREENSHOT_DIR) + "/grid-marks-screen.png";
    int pin = 0;
    for (const auto deadline = app_test::Clock::now() + 30s; pin < 60 && app_test::Clock::now() < deadline;) {
        std::this_thread::sleep_for(500ms);
        test_support::CheckedMagick("import", "-window root " + test_support::Quote(shot));
        // The grid: right of the left view, under the toolbar; at least two pins.
        pin = app_test::PixelsOfColour(shot, frame.x + 270, frame.y + 120, 990, 600, kPinInk, 2);
    }
    EXPECT_GE(pin, 60) << "no place pins over the cells";
    EXPECT_TRUE(program->Running());
    ASSERT_EQ(kill(program->Pid(), SIGTERM), 0);
    EXPECT_EQ(program->Wait(30s), 0);
}

}  // namespace
