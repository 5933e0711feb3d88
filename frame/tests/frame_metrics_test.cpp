// The main frame's tables: the size slider's mapping, the library status text, the kept window size.
#include <gtest/gtest.h>

#include "frame/FrameMetrics.h"

namespace {

TEST(FrameMetricsTest, SliderPositionsOfThumbnailSizes) {
    struct Case {
        int thumbSize;
        int position;
    };
    // The scale has two straight halves meeting at size 160, position 50. Below it 112 pixels
    // share 50 positions, so 132 gives 84 * 50 / 112 = 37.5, cut to 37; above it 160 pixels share
    // the other 50, so 161 still gives 50.
    for (const Case& c :
         {Case{48, 0}, Case{132, 37}, Case{160, 50}, Case{161, 50}, Case{240, 75}, Case{320, 100}}) {
        SCOPED_TRACE(c.thumbSize);
        EXPECT_EQ(ThumbSizeToSliderPosition(c.thumbSize), c.position);
    }
}

TEST(FrameMetricsTest, ThumbnailSizesOfSliderPositions) {
    struct Case {
        int position;
        int thumbSize;
    };
    // The inverse also cuts fractions: 37 gives 48 + 37 * 112 / 50 = 130.88, so 130. Size 132
    // therefore comes back as 130 after a round trip, while 48, 160, 240 and 320 survive it.
    for (const Case& c :
         {Case{0, 48}, Case{37, 130}, Case{50, 160}, Case{51, 163}, Case{75, 240}, Case{100, 320}}) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(SliderPositionToThumbSize(c.position), c.thumbSize);
    }
}

TEST(FrameMetricsTest, LibraryStatusText) {
    constexpr std::int64_t kMiB = 1 << 20;
    constexpr std::int64_t kGiB = std::int64_t{1} << 30;
    struct Case {
        LibraryTotals totals;
        const char* text;
    };
    // Category 2 is worded as geotags and 1 as tags; 3 drops the count from the text, even when it
    // is 9.
    const Case cases[] = {
        {{2, 12, 100, 3, kGiB + kGiB / 2, false}, "12 geotags 100 photos 3 videos 1.5GB on disk"},
        {{1, 4, 7, 0, 512 * kMiB, false}, "4 tags 7 photos 0 videos 512.0MB on disk"},
        {{3, 9, 7, 2, 3 * kGiB, true}, "7 photos 2 videos 3.0GB on cloud"},
        {{1, 0, 0, 0, 0, true}, "0 tags 0 photos 0 videos 0.0MB on cloud"},
        // Just under 1 GB is still counted in megabytes.
        {{3, 0, 1, 0, kGiB - 1, false}, "1 photos 0 videos 1024.0MB on disk"},
    };
    // The unit is chosen before rounding, so one byte under 1 GB rounds up to 1024.0MB.
    for (const Case& c : cases)
        EXPECT_EQ(FormatLibraryStatus(c.totals), c.text);
}

TEST(FrameMetricsTest, KeptWindowSize) {
    struct Case {
        CRect window;
        CSize kept;
    };
    // A negative left edge takes 4 off the width and a negative top takes 3 off the height,
    // however far the window sticks out: -30 and -1 both turn 1000 into 996.
    for (const Case& c :
         {Case{CRect(10, 20, 1010, 720), CSize(1000, 700)},
          Case{CRect(-30, 20, 970, 720), CSize(996, 700)},  // partly off the left edge
          Case{CRect(10, -5, 1010, 695), CSize(1000, 697)}, Case{CRect(-1, -1, 999, 699), CSize(996, 697)}}) {
        EXPECT_EQ(SavedWindowSize(c.window), c.kept);
    }
}

TEST(FrameMetricsTest, BorderLinesAndTheirColour) {
    // The top line is one pixel thick, the other three are two.
    const FrameBorder border = FrameBorderRects(1000, 700);
    EXPECT_EQ(border.top, CRect(0, 0, 1000, 1));
    EXPECT_EQ(border.left, CRect(0, 0, 2, 700));
    EXPECT_EQ(border.right, CRect(998, 0, 1000, 700));
    EXPECT_EQ(border.bottom, CRect(0, 698, 1000, 700));
    EXPECT_EQ(FrameBorderColour(false, false), RGB(142, 151, 171));
    EXPECT_EQ(FrameBorderColour(true, false), RGB(27, 27, 39));
    EXPECT_EQ(FrameBorderColour(false, true), RGB(27, 27, 39));  // a popup of the frame keeps it dark
}

}  // namespace
