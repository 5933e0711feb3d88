// The thumbnail size slider of the built program on the display, with its sample library: dragging its thumb
// to the right makes the grid's thumbnails larger, a click on the track left of the thumb smaller again.
// Measured by where the second month's header band starts below the first row of thumbnails; each step waits
// until the screen shows it. The screenshots stay in artefacts/size-slider/ of the build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/tests/ProgramScreenTest.h"
#include "app/tests/ScreenColour.h"
#include "app/tests/ScreenProbe.h"

namespace {

// On the frame: a column of the grid right of the thumbnails (below the first header band), and the size
// slider's thumb and track in the status line.
constexpr int kColumnX = 900, kColumnTop = 110, kColumnBottom = 760;
constexpr int kSliderThumbX = 1148, kSliderTrackLeftX = 1100, kSliderY = 780;
constexpr char kHeaderBand[] = "#d5d5d5";

class SizeSliderScreen : public app_test::ProgramScreenTest {
  protected:
    SizeSliderScreen() : ProgramScreenTest("size-slider", "size-slider-screen") {}
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartProgram()); }

    // The frame y of the first header band below the first row of thumbnails in a screenshot; -1 without one.
    int SecondHeaderTop(const std::string& shot) const {
        const app_test::Box band =
            app_test::FindColour(shot, kHeaderBand, m_frame.x + kColumnX, m_frame.y + kColumnTop, 1,
                                 kColumnBottom - kColumnTop, "1%");
        return band.Found() ? band.y - m_frame.y : -1;
    }
    // Takes screenshots until the header's place meets the condition; the place last seen.
    template <class Condition>
    int HeaderTopWhen(const std::string& name, Condition condition) {
        int top = -1;
        app_test::ShootUntil(Shot(name), [&](const std::string& shot) {
            top = SecondHeaderTop(shot);
            return condition(top);
        });
        return top;
    }
    bool DragSlider(int fromX, int toX) {
        const std::string y = std::to_string(m_frame.y + kSliderY);
        return app_test::Xdotool("mousemove --sync " + std::to_string(m_frame.x + fromX) + " " + y +
                                 " mousedown 1 mousemove --sync " + std::to_string(m_frame.x + toX) + " " +
                                 y + " mouseup 1");
    }
};

TEST_F(SizeSliderScreen, DraggingAndClickingTheSliderResizeTheThumbnails) {
    const int start = HeaderTopWhen("01-start", [](int top) { return top > 0; });
    ASSERT_GT(start, 0) << "no month header under the first row of thumbnails";

    // The thumb dragged to the right end: larger thumbnails push the header down.
    ASSERT_TRUE(DragSlider(kSliderThumbX, kSliderThumbX + 100));
    const int larger = HeaderTopWhen("02-dragged", [&](int top) { return top > start + 100; });
    EXPECT_GT(larger, start + 100) << "the thumbnails did not grow";

    // A click on the track left of the thumb pages it down: smaller thumbnails again.
    Click(kSliderTrackLeftX, kSliderY);
    const int smaller = HeaderTopWhen("03-track-click", [&](int top) { return top > 0 && top < larger; });
    EXPECT_LT(smaller, larger) << "the thumbnails did not shrink";
}

}  // namespace
