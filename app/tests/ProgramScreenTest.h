// A fixture for the on-screen tests of one step of the built program: the program started in a home of its
// own (StartProgramOnScreen) with its main frame found and placed, and a folder of the build for the step's
// screenshots.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/tests/Child.h"
#include "app/tests/ScreenProbe.h"
#include "app/tests/ScreenProgram.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace app_test {

class ProgramScreenTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 1280, kHeight = 800;

    // `shots`: the folder below artefacts/ of the build for the screenshots; `folder`: the temporary home's.
    ProgramScreenTest(const std::string& shots, const std::string& folder)
        : m_dir(folder), m_shots(std::filesystem::path(VISTRELLE_SCREENSHOT_DIR) / "artefacts" / shots) {}

    // Starts the program with Main.ini holding `mainIniMore` too; fails the test without a main frame.
    void StartProgram(const std::string& mainIniMore = {}) {
        if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
            !test_support::HaveMagick("import"))
            VISTRELLE_FAIL_MISSING("needs a display, xdotool and ImageMagick");
        std::filesystem::create_directories(m_shots);
        m_program = StartProgramOnScreen(m_dir.Path(), kWidth, kHeight, mainIniMore);
        m_window = WaitForMainFrame(*m_program);
        ASSERT_FALSE(m_window.empty()) << "no main frame on the display";
        m_frame = GeometryOf(m_window);
    }
    std::string Shot(const std::string& name) const { return (m_shots / (name + ".png")).string(); }
    void Click(int x, int y) { ASSERT_TRUE(ClickInWindow(m_frame, x, y)); }

    test_support::TempDir m_dir;
    const std::filesystem::path m_shots;
    std::unique_ptr<Child> m_program;
    std::string m_window;
    WindowGeometry m_frame;
};

}  // namespace app_test
