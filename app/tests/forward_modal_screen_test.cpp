// A later start of the program handing over a folder (the second instance forwards its command line to the
// running one) while a modal window is up over the frame of the built program on the display (Xvfb under
// ctest): the request is dropped, no import window comes up under the modal window; once it is closed the
// same request reaches the device import (its dialog, or its answer that no device holds media). The
// screenshots stay in the build folder (forward-modal-screen-*.png).
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>

#include "app/tests/ScreenProbe.h"
#include "app/tests/ScreenProgram.h"
#include "tests/support/Commands.h"
#include "tests/support/Env.h"
#include "tests/support/ImageMagick.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using app_test::OutputOf;

std::string Shot(const std::string& name) {
    return std::string(VISTRELLE_SCREENSHOT_DIR) + "/forward-modal-screen-" + name + ".png";
}

// The visible windows of the program's display (the test's own display under Xvfb).
int VisibleWindows() {
    const std::string ids = OutputOf("xdotool search --onlyvisible --name '.*' 2>/dev/null");
    return ids.empty() ? 0 : static_cast<int>(std::count(ids.begin(), ids.end(), '\n')) + 1;
}

// Whether more windows than `count` show within the time.
bool MoreWindowsWithin(int count, std::chrono::seconds limit) {
    for (const auto deadline = app_test::Clock::now() + limit; app_test::Clock::now() < deadline;) {
        if (VisibleWindows() > count) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// Waits until exactly `count` windows show (a menu closed, a sheet gone); false when that never came before a
// deadline that only ends a test that hangs.
bool WindowsBecome(int count) {
    for (const auto deadline = app_test::Clock::now() + 60s; app_test::Clock::now() < deadline;) {
        if (VisibleWindows() == count) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

TEST(ForwardModalScreen, ALaterStartsFolderIsDroppedWhileAModalWindowIsUp) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
        !test_support::HaveMagick("import"))
        VISTRELLE_FAIL_MISSING("needs a display, xdotool and ImageMagick");
    test_support::TempDir dir("forward-modal-screen");
    const std::string folder = dir.File("pictures");
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(test_support::Magick(
        "convert", "-size 200x150 gradient:red-blue " + test_support::Quote(folder + "/one.jpg")));
    // A file the import cannot take: its box stays up at the end of the import.
    std::ofstream(folder + "/empty.jpg").close();
    // The program tells in its trace what became of each forwarded request (the later starts write none).
    const std::string trace = dir.File("trace.txt");
    auto program = [&] {
        const test_support::ScopedEnv traced("VISTRELLE_STARTUP_REPORT", trace);
        return app_test::StartProgramOnScreen(dir.Path(), 1280, 800);
    }();
    const auto countOf = [&](const std::string& line) {
        const std::string text = app_test::ReadText(trace);
        int count = 0;
        for (size_t at = 0; (at = text.find(" " + line + " ", at)) != std::string::npos; ++at)
            ++count;
        return count;
    };
    const std::string window = app_test::WaitForMainFrame(*program);
    ASSERT_FALSE(window.empty()) << "no main frame on the display";
    const app_test::WindowGeometry frame = app_test::GeometryOf(window);
    ASSERT_TRUE(app_test::WaitForGridPictures(Shot("filled"), frame)) << "the grid shows no picture";
    const int alone = VisibleWindows();
    const auto forward = [&] {
        app_test::Child second({app_test::BuiltProgram(), folder}, app_test::ProgramEnvironment(dir.Path()));
        return second.Wait(30s);
    };

    // Tools (the title bar's menu button), then Options: the options sheet runs modally over the frame.
    ASSERT_TRUE(app_test::OpenToolsMenu(Shot("menu"), frame)) << "no menu";
    ASSERT_EQ(std::system("xdotool key --delay 150 Down Down Down Down Down Down Return"), 0);
    ASSERT_FALSE(app_test::WaitForWindow(*program, "Options").empty()) << "no options sheet";
    // Every top-level window of the program shows as two windows of the display (the window and an unnamed
    // one beside it): the sheet is there once both are.
    const int withOptions = alone + 2;
    ASSERT_TRUE(WindowsBecome(withOptions)) << VisibleWindows() << " windows show with the options sheet";
    EXPECT_EQ(forward(), 0) << "the later start hands over and ends";
    // Once the program has dropped the request, no import can come of it.
    ASSERT_TRUE(app_test::WaitForText(trace, " forward-dropped ", 60s)) << "the request was not dropped";
    EXPECT_EQ(VisibleWindows(), withOptions) << "an import came up under the options sheet";
    EXPECT_EQ(countOf("forward-taken"), 0);
    test_support::CheckedMagick("import", "-window root " + test_support::Quote(Shot("over-options")));
    ASSERT_EQ(std::system("xdotool key Escape"), 0);
    ASSERT_TRUE(app_test::WaitForWindowGone("Options")) << "Escape closes the options sheet";
    ASSERT_TRUE(WindowsBecome(alone)) << VisibleWindows() << " windows show without the options sheet";

    // Without a modal window the same request reaches the import. Had the dropped one come back, it would
    // have been taken before this later one.
    EXPECT_EQ(forward(), 0);
    ASSERT_TRUE(app_test::WaitForText(trace, " forward-taken ", 60s)) << "the request was not taken";
    EXPECT_EQ(countOf("forward-taken"), 1) << "the dropped request came back";
    EXPECT_TRUE(MoreWindowsWithin(alone, 60s)) << "the request of a later start reaches the import";
    test_support::CheckedMagick("import", "-window root " + test_support::Quote(Shot("import")));
    // The end of the session while the import's window is still up (its dialog, or its message box on
    // the display): the window is closed as if cancelled and the program ends cleanly.
    ASSERT_GT(VisibleWindows(), alone);
    ASSERT_EQ(kill(program->Pid(), SIGTERM), 0);
    EXPECT_EQ(program->Wait(60s), 0);
}

}  // namespace
