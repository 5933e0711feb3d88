// The built program on the display with its sample library: the centre of the main frame holds the media
// browser host, whose local grid panel shows the grid with its scroll column at the right. The screenshot is
// kept in the build folder (browser-host-screen.png).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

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

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// The colours of one row of a picture, left to right, as "r,g,b" texts.
std::vector<std::string> RowColours(const std::string& picture, int y, int left, int width) {
    const std::string text = app_test::OutputOf(
        test_support::MagickProgram("convert") + " " + test_support::Quote(picture) + " -crop " +
        std::to_string(width) + "x1+" + std::to_string(left) + "+" + std::to_string(y) + " -depth 8 txt:-");
    std::vector<std::string> colours;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t open = line.find('('), close = line.find(')');
        if (line.empty() || line[0] == '#' || open == std::string::npos || close == std::string::npos)
            continue;
        colours.push_back(line.substr(open + 1, close - open - 1));
    }
    return colours;
}

TEST(BrowserHostScreen, TheCentreShowsTheGridPanelWithTheSampleLibrary) {
    if (!test_support::HaveDisplay() || !test_support::HaveProgram("xdotool") ||
        !test_support::HaveMagick("import"))
        VISTRELLE_FAIL_MISSING("needs a display, xdotool and ImageMagick");
    test_support::TempDir dir("browser-host-screen");
    const auto program = app_test::StartProgramOnScreen(dir.Path(), kWidth, kHeight);
    const std::string window = app_test::WaitForMainFrame(*program);
    ASSERT_FALSE(window.empty()) << "no main frame on the display";
    const std::string shell = app_test::OutputOf("xdotool getwindowgeometry --shell " + window);
    int x = 0, y = 0;
    std::sscanf(shell.substr(shell.find("X=")).c_str(), "X=%d\nY=%d", &x, &y);

    // The scroll column of the grid panel, at the right of the centre: where the grid's background gives way
    // to the column's fill. Left of it the grid shows the sample pictures once they are read: many colours,
    // not a plain background.
    const std::string shot = std::string(VISTRELLE_SCREENSHOT_DIR) + "/browser-host-screen.png";
    const std::string fill = "238,241,245";
    int column = -1;
    std::set<std::string> colours;
    app_test::ShootUntil(shot, [&](const std::string& taken) {
        const std::vector<std::string> row = RowColours(taken, y + 500, x + 600, kWidth - 600);
        column = -1;
        for (size_t i = 1; i < row.size() && column < 0; ++i)
            if (row[i] == fill && row[i - 1] != fill) column = x + 600 + int(i);
        if (column < 0) return false;
        const std::vector<std::string> grid = RowColours(taken, y + 200, x + 300, column - x - 320);
        colours = std::set<std::string>(grid.begin(), grid.end());
        return colours.size() > 20;
    });
    ASSERT_GT(column, 0) << "no grid panel scroll column in the centre";
    EXPECT_GT(column, x + kWidth - 60);
    EXPECT_GT(colours.size(), 20u) << "the grid shows no pictures";
}

}  // namespace
