// Quarter- and half-turns of pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "media/edit/BlockRotate.h"
#include "media/tests/edit_test_util.h"

namespace {

// Green carries the column and blue the row, so a wrong colour in a failure tells which source
// pixel was read: {12, 102, 201} can only be (2, 1).
TestRgb Numbered(int x, int y) {
    return {10 * y + x, 100 + x, 200 + y};
}

TEST(EditRotate, QuarterTurnsMapPixels) {
    for (const int bits : {24, 32}) {
        auto source = MakePicture(bits, 3, 2, Numbered, 0xEE);
        auto ccw = RotateBlock90(source.get(), true);
        auto cw = RotateBlock90(source.get(), false);
        ASSERT_TRUE(ccw && cw);
        EXPECT_EQ(ccw->width, 2);
        EXPECT_EQ(ccw->height, 3);
        EXPECT_EQ(ccw->bitsPerPixel, bits);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 2; ++x) {
                // A counterclockwise turn brings the top right corner to the top left, a clockwise
                // one the bottom left. For the 3 x 2 source, ccw (0, 0) is source (2, 0) and cw
                // (0, 0) is source (0, 1).
                EXPECT_EQ(ColourOf(*ccw, x, y), Numbered(3 - 1 - y, x));
                EXPECT_EQ(ColourOf(*cw, x, y), Numbered(y, 2 - 1 - x));
                // Only B, G and R are copied.
                if (bits == 32) {
                    // The source's fourth bytes were filled with 0xEE, so a turn that copied whole
                    // 32-bit pixels would fail here.
                    EXPECT_EQ(PixelOf(*ccw, x, y)[3], 0);
                }
            }
        }
    }
}

TEST(EditRotate, FourTurnsGiveThePictureBack) {
    auto source = MakePicture(24, 7, 5, Numbered);
    for (const bool counterClockwise : {true, false}) {
        std::unique_ptr<CDIB> turned = CopyOf(*source);
        // The size alternates between 5 x 7 and 7 x 5. The old block is released only when the new
        // one is assigned, so it is still there while RotateBlock90 reads it.
        for (int i = 0; i < 4; ++i)
            turned = RotateBlock90(turned.get(), counterClockwise);
        EXPECT_TRUE(SamePixels(*turned, *source));
    }
}

TEST(EditRotate, HalfTurnIsTwoQuarterTurns) {
    auto source = MakePicture(32, 6, 4, Numbered);
    auto half = RotateBlock180(source.get());
    // The inner turn's temporary lives until the end of the whole statement, so its raw pointer
    // stays valid for the outer call.
    auto twice = RotateBlock90(RotateBlock90(source.get(), false).get(), false);
    ASSERT_TRUE(half && twice);
    EXPECT_EQ(ColourOf(*half, 0, 0), Numbered(5, 3));
    EXPECT_TRUE(SamePixels(*half, *twice));
}

TEST(EditRotate, NullAndPaletteSources) {
    EXPECT_EQ(RotateBlock90(nullptr, true), nullptr);
    EXPECT_EQ(RotateBlock180(nullptr), nullptr);

    // An 8-bit picture turns one byte per pixel and keeps its palette.
    CDIB indexed(8, 3, 2, false);
    // The rows hold 1, 2, 3 and 4, 5, 6. They are addressed through the stride, as a row may be
    // longer than its three pixels.
    for (int i = 0; i < 6; ++i)
        indexed.pixels[(i / 3) * indexed.stride + i % 3] = uint8_t(i + 1);
    indexed.palette[4] = 0x42;
    auto turned = RotateBlock90(&indexed, true);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->width, 2);
    EXPECT_EQ(turned->pixels[0], 3);  // source (2, 0)
    EXPECT_EQ(turned->palette[4], 0x42);
}

}  // namespace

namespace {

TEST(EditRotate, AgreesWithImageMagick) {
    if (!test_support::HaveMagick()) VISTRELLE_FAIL_MISSING("ImageMagick is not installed");
    // Red steps by 19 per column and green by 31 per row without wrapping (at most 228 and 186),
    // so no two pixels are alike.
    auto source = MakePicture(24, 13, 7, [](int x, int y) { return TestRgb{x * 19, y * 31, (x * y) % 256}; });
    const test_support::TempDir dir("edit");
    const std::string in = dir.File("rotate_in.ppm"), out = dir.File("rotate_out.ppm");
    WritePpm(in, *source);
    struct Case {
        const char* operation;
        std::unique_ptr<CDIB> ours;
    };
    // ImageMagick counts positive angles clockwise, hence 90 is paired with counterClockwise =
    // false.
    Case cases[] = {{"-rotate 90", RotateBlock90(source.get(), false)},
                    {"-rotate -90", RotateBlock90(source.get(), true)},
                    {"-rotate 180", RotateBlock180(source.get())}};
    for (Case& c : cases) {
        ASSERT_TRUE(test_support::Magick("convert", in + " " + c.operation + " " + out));
        std::vector<uint8_t> theirs;
        // The expected size comes from our result, so the quarter turns must come back as 7 x 13
        // and the half turn as 13 x 7.
        ASSERT_TRUE(ReadPpm(out, &theirs, c.ours->width, c.ours->height)) << c.operation;
        for (int y = 0; y < c.ours->height; ++y) {
            for (int x = 0; x < c.ours->width; ++x) {
                const uint8_t* t = &theirs[(size_t(y) * c.ours->width + x) * 3];
                ASSERT_EQ(ColourOf(*c.ours, x, y), (TestRgb{t[0], t[1], t[2]}))
                    << c.operation << " " << x << ", " << y;
            }
        }
    }
}

}  // namespace
