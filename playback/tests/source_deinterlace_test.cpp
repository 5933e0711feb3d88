// Interlaced pictures are blended line by line; progressive ones are left as decoded.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "media/image/ImgBlock.h"
#include "playback/Deinterlace.h"
#include "playback/VideoSource.h"
#include "playback/tests/clips.h"

namespace {

// Line 0 is the mean of lines 0 and 1, every later line the mean of itself and the line above (as the MPEG
// decoder blends its planes), so the picture keeps its place and the last line is blended too.
TEST(SourceDeinterlace, EachLineIsTheRoundedAverageWithTheLineAbove) {
    struct Case {
        const char* what;
        int rows;
        std::vector<uint8_t> pixels;  // two bytes per line, stride 4 (two bytes of padding that must stay)
        std::vector<uint8_t> blended;
    };
    const std::vector<Case> cases = {
        {"four lines",
         4,
         {10, 200, 7, 7, 11, 0, 7, 7, 255, 1, 7, 7, 0, 2, 7, 7},
         {11, 100, 7, 7, 11, 100, 7, 7, 133, 1, 7, 7, 128, 2, 7, 7}},
        {"two lines", 2, {0, 255, 7, 7, 255, 0, 7, 7}, {128, 128, 7, 7, 128, 128, 7, 7}},
        {"one line stays", 1, {9, 250, 7, 7}, {9, 250, 7, 7}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels = c.pixels;
        BlendInterlacedRows(pixels.data(), 4, 2, c.rows);
        EXPECT_EQ(pixels, c.blended) << c.what;
    }
}

// An interlaced MPEG-2 clip whose fields differ (a moving pattern) comes out blended: no line differs from
// its neighbour by more than the blend allows, while ffmpeg's plain decode combs.
TEST(SourceDeinterlace, InterlacedClipIsBlended) {
    const test_support::TempDir dir("interlaced");
    const std::string clip = dir.File("interlaced.ts");
    ASSERT_TRUE(
        test_support::RunQuiet("ffmpeg -nostdin -y -f lavfi -i testsrc2=size=320x240:rate=50:duration=1 -vf "
                               "tinterlace=interleave_top,"
                               "fieldorder=tff -flags +ilme+ildct -top 1 -c:v mpeg2video -q:v 2 " +
                               test_support::Quote(clip)));
    CVideoSource source;
    ASSERT_TRUE(source.Open(clip, true));
    int width = 0, height = 0;
    source.GetFrameSize(&width, &height);
    CDIB ours(32, width, height, false);
    ASSERT_TRUE(source.DecodeKeyFrame(&ours));
    const auto plain = test_support::RunCommand("ffmpeg -v error -nostdin -i " + test_support::Quote(clip) +
                                                " -frames:v 1 -f rawvideo -pix_fmt bgra -");
    ASSERT_EQ(plain.output.size(), static_cast<size_t>(width) * height * 4);
    // Blend the plain decode the same way: our picture must be close to it and far from the combed one.
    std::vector<uint8_t> blended(plain.output.begin(), plain.output.end());
    BlendInterlacedRows(blended.data(), width * 4, width * 4, height);
    double toBlended = 0, toPlain = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 4; x += 4)
            for (int c = 0; c < 3; ++c) {
                const double ourValue = ours.pixels[y * ours.stride + x + c];
                toBlended += std::fabs(ourValue - blended[y * width * 4 + x + c]);
                toPlain += std::fabs(ourValue - static_cast<uint8_t>(plain.output[y * width * 4 + x + c]));
            }
    EXPECT_LT(toBlended * 3, toPlain);
}

}  // namespace
