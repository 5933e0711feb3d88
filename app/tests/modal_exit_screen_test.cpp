// The end of the session (SIGTERM) while a modal window runs over the frame of the built program on the
// display (Xvfb under ctest): the login window, and the skin message box the Tag-it button shows when the
// library has no tag. The modal loop dispatches the exit command; the program ends cleanly all the same
// (under the sanitizers, a frame destroyed inside the loop is reported and the exit code is not 0). The
// screenshots stay in the build folder (modal-exit-screen-*.png).
#include <gtest/gtest.h>

#include <signal.h>

#include "app/tests/CloudJourney.h"
#include "app/tests/ScreenProbe.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace {

using namespace std::chrono_literals;

TEST(ModalExitScreen, TheExitSignalEndsTheProgramCleanlyOverAModalWindow) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
        !test_support::HaveMagick("import"))
        VISTRELLE_FAIL_MISSING("needs a display, xdotool and ImageMagick");
    test_support::TempDir dir("modal-exit-screen");
    for (const std::string modal : {"login", "message-box"}) {
        SCOPED_TRACE(modal);
        auto program = app_test::StartProgramOnScreen(dir.Path(), 1280, 800);
        const std::string window = app_test::WaitForMainFrame(*program);
        ASSERT_FALSE(window.empty()) << "no main frame on the display";
        const app_test::WindowGeometry frame = app_test::GeometryOf(window);
        const std::string shot =
            std::string(VISTRELLE_SCREENSHOT_DIR) + "/modal-exit-screen-" + modal + ".png";
        ASSERT_TRUE(app_test::WaitForGridPictures(shot, frame)) << "the grid shows no picture";
        if (modal == "login") {
            ASSERT_FALSE(app_test::OpenLoginWindow(*program, window).empty()) << "no login window";
            test_support::CheckedMagick("import", "-window root " + test_support::Quote(shot));
        } else {
            // A photo selected, then Tag it: the sample library has no tag, and a message box says so
            // (360 x 170, centred on the frame).
            const int cellX = frame.x + app_test::kFirstCellX, cellY = frame.y + app_test::kFirstCellY;
            const std::string before =
                std::string(VISTRELLE_SCREENSHOT_DIR) + "/modal-exit-screen-before.png";
            ASSERT_TRUE(app_test::ActAndWaitForChange(before, cellX - 60, cellY - 50, 120, 100, [&] {
                return std::system(("xdotool mousemove " + std::to_string(cellX) + " " +
                                    std::to_string(cellY) + " click 1")
                                       .c_str()) == 0;
            })) << "the click did not select the photo";
            ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(frame.x + 528) + " " +
                                   std::to_string(frame.y + 48) + " click 1")
                                      .c_str()),
                      0);
            ASSERT_TRUE(app_test::ShootUntil(shot, [&](const std::string& taken) {
                return app_test::DifferingPixels(before, taken, frame.x + 460, frame.y + 325, 360, 150) >=
                       20000;
            })) << "no message box over the frame";
        }
        ASSERT_EQ(kill(program->Pid(), SIGTERM), 0);
        EXPECT_EQ(program->Wait(60s), 0);
    }
}

}  // namespace
