// The grid's keys in the built program on the display, with its sample library: Enter opens the clicked
// photo in the single view, Escape over the viewer closes it again and leaves the keyboard with the grid,
// Ctrl+A selects every photo and Escape drops the selection. Each step waits until the screen shows it (the
// cells' selection frames counted, the viewer found over the grid's empty background); the screenshots stay
// in artefacts/grid-keys/ of the build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app/tests/ProgramScreenTest.h"
#include "app/tests/ScreenColour.h"
#include "app/tests/ScreenProbe.h"

namespace {

using app_test::Clock;
using namespace std::chrono_literals;

// On the frame: the first cell of the grid (the sample's night sky), the grid's area, and a part of the
// centre that only the single view's photo covers.
constexpr int kFirstCellX = 336, kFirstCellY = 173;
constexpr int kGridLeft = 262, kGridTop = 100, kGridWidth = 990, kGridHeight = 650;
constexpr int kViewerLeft = 900, kViewerTop = 300, kViewerWidth = 300, kViewerHeight = 300;
constexpr char kSelectionFrame[] = "#54dff7";
constexpr char kGridBackground[] = "#e6e6e6";

class GridKeysScreen : public app_test::ProgramScreenTest {
  protected:
    GridKeysScreen() : ProgramScreenTest("grid-keys", "grid-keys-screen") {}
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartProgram()); }

    // Pixels of the cells' selection frames in the grid's area.
    int FramedPixels(const std::string& shot) const {
        return app_test::PixelsOfColour(shot, m_frame.x + kGridLeft, m_frame.y + kGridTop, kGridWidth,
                                        kGridHeight, kSelectionFrame, 2);
    }
    // Whether the part of the centre that the grid leaves empty (its light grey background) is covered by
    // the viewer.
    bool ViewerShown(const std::string& shot) const {
        const int empty = app_test::PixelsOfColour(shot, m_frame.x + kViewerLeft, m_frame.y + kViewerTop,
                                                   kViewerWidth, kViewerHeight, kGridBackground, 1);
        return empty < kViewerWidth * kViewerHeight / 10;
    }
    bool ScreenShows(const std::string& name, const std::function<bool(const std::string&)>& condition) {
        return app_test::ShootUntil(Shot(name), condition);
    }
    void Key(const std::string& keys) { ASSERT_TRUE(app_test::Xdotool("key " + keys)); }
};

TEST_F(GridKeysScreen, EnterEscapeAndCtrlAWorkAsTheUserExpects) {
    // One cell framed: the clicked one.
    int one = 0;
    for (const auto deadline = Clock::now() + 30s; one == 0 && Clock::now() < deadline;) {
        Click(kFirstCellX, kFirstCellY);
        ScreenShows("01-clicked", [&](const std::string& shot) { return (one = FramedPixels(shot)) > 0; });
    }
    ASSERT_GT(one, 0) << "no cell selected by the click";

    Key("Return");
    ASSERT_TRUE(ScreenShows("02-enter", [&](const std::string& shot) { return ViewerShown(shot); }))
        << "Enter did not open the single view";

    // Escape over the viewer closes it; the clicked photo stays selected and the grid has the keys again.
    Click(kViewerLeft + kViewerWidth / 2, kViewerTop + kViewerHeight / 2);
    Key("Escape");
    ASSERT_TRUE(ScreenShows("03-escape-viewer", [&](const std::string& shot) {
        return !ViewerShown(shot) && FramedPixels(shot) > 0;
    })) << "Escape did not close the single view";

    Key("ctrl+a");
    EXPECT_TRUE(ScreenShows("04-ctrl-a", [&](const std::string& shot) {
        return FramedPixels(shot) > 3 * one;
    })) << "Ctrl+A did not select the other photos";

    Key("Escape");
    EXPECT_TRUE(ScreenShows("05-escape-grid", [&](const std::string& shot) {
        return FramedPixels(shot) == 0;
    })) << "Escape did not drop the selection";
}

}  // namespace
