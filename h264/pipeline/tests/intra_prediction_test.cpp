// Intra prediction: every 4x4 mode on neighbours that lie on one straight line (where each of the standard's
// equations reduces to a sample of that line, so a wrong neighbour index shows), the availability rules of
// the DC modes, the top-right substitutions, the 8x8 reference filter, and plane clipping.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "h264/pipeline/IntraPrediction.h"

namespace {

constexpr int kStride = 48;
constexpr int kMargin = 8;

// A picture area with room for neighbours above and to the left of a block at (kMargin, kMargin).
struct Canvas {
    std::array<uint8_t, kStride * 40> samples;
    explicit Canvas(uint8_t fill = 0) { samples.fill(fill); }
    uint8_t* block() { return samples.data() + kMargin * kStride + kMargin; }
    uint8_t& at(int x, int y) {
        return block()[y * kStride + x];
    }  // x, y relative to the block; -1 = neighbour
};

constexpr uint16_t kAll = 0xffff;
constexpr IntraAvailability kEverything{kAll, kAll, kAll, kAll};

// Neighbour k of the line: the left column bottom up (k = -N .. -1), the corner (k = 0), the top row (k >=
// 1).
int32_t Line(int k) {
    return 100 + 8 * k;
}

Canvas LinearNeighbours(int n) {
    Canvas canvas;
    for (int y = 0; y < n; ++y)
        canvas.at(-1, y) = static_cast<uint8_t>(Line(-1 - y));
    canvas.at(-1, -1) = static_cast<uint8_t>(Line(0));
    for (int x = 0; x < 2 * n; ++x)
        canvas.at(x, -1) = static_cast<uint8_t>(Line(x + 1));
    return canvas;
}

// Each mode's value at (x, y) of a 4x4 block whose neighbours lie on Line.
int32_t ExpectedOnLine(int mode, int x, int y) {
    switch (mode) {
        case 0:
            return Line(x + 1);
        case 1:
            return Line(-y - 1);
        case 3:
            return x == 3 && y == 3 ? (Line(7) + 3 * Line(8) + 2) >> 2 : Line(x + y + 2);
        case 4:
            return Line(x - y);
        case 5: {
            const int z = 2 * x - y;
            if (z >= 0) return z % 2 == 0 ? Line(x - y / 2) + 4 : Line(x - y / 2);
            return z == -1 ? Line(0) : Line(2 * x - y + 1);
        }
        case 6: {
            const int z = 2 * y - x;
            if (z >= 0) return z % 2 == 0 ? Line(x / 2 - y) - 4 : Line(x / 2 - y);
            return z == -1 ? Line(0) : Line(x - 2 * y - 1);
        }
        case 7:
            return y % 2 == 0 ? Line(x + y / 2 + 1) + 4 : Line(x + y / 2 + 2);
        default: {
            const int z = x + 2 * y;
            if (z > 5) return Line(-4);
            if (z == 5) return (Line(-3) + 3 * Line(-4) + 2) >> 2;
            return z % 2 == 0 ? Line(-(y + x / 2) - 1) - 4 : Line(-(y + x / 2) - 2);
        }
    }
}

TEST(IntraPredictionTest, FourByFourModesOnALine) {
    for (const int mode : {0, 1, 3, 4, 5, 6, 7, 8}) {
        Canvas canvas = LinearNeighbours(4);
        kIntra4x4Kernels[mode](canvas.block(), kStride, kEverything, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(canvas.at(x, y), ExpectedOnLine(mode, x, y))
                    << "mode " << mode << " at " << x << "," << y;
        EXPECT_EQ(canvas.at(4, 0), 0) << "mode " << mode << " wrote beyond the block";
        EXPECT_EQ(canvas.at(0, 4), 0) << "mode " << mode << " wrote below the block";
    }
}

struct DcCase {
    uint16_t top, left;
    int expected;
};

TEST(IntraPredictionTest, FourByFourDcFollowsAvailability) {
    // Top samples 10, 20, 30, 40 (sum 100), left 1, 2, 3, 4 (sum 10).
    for (const DcCase c : {DcCase{kAll, kAll, (100 + 10 + 4) >> 3}, DcCase{kAll, 0, (100 + 2) >> 2},
                           DcCase{0, kAll, (10 + 2) >> 2}, DcCase{0, 0, 128}}) {
        Canvas canvas;
        for (int i = 0; i < 4; ++i) {
            canvas.at(i, -1) = static_cast<uint8_t>(10 * (i + 1));
            canvas.at(-1, i) = static_cast<uint8_t>(i + 1);
        }
        kIntra4x4Kernels[2](canvas.block(), kStride, {kAll, c.top, kAll, c.left}, 5);
        EXPECT_EQ(canvas.at(3, 3), c.expected);
        EXPECT_EQ(canvas.at(0, 0), c.expected);
    }
    // Bits are read at 15 - blkIdx: block 5 sees the top only through bit 10.
    Canvas canvas(7);
    kIntra4x4Kernels[2](canvas.block(), kStride, {0, uint16_t(1u << 10), 0, uint16_t(~(1u << 10))}, 5);
    EXPECT_EQ(canvas.at(0, 0), 7);
}

TEST(IntraPredictionTest, FourByFourDiagonalsRepeatTheLastTopSampleWithoutTopRight) {
    for (const int mode : {3, 7}) {
        Canvas with = LinearNeighbours(4), without = LinearNeighbours(4);
        for (int x = 4; x < 8; ++x)
            with.at(x, -1) = with.at(3, -1);  // what the standard substitutes
        for (int x = 4; x < 8; ++x)
            without.at(x, -1) = 255;  // samples that must not be read
        kIntra4x4Kernels[mode](with.block(), kStride, kEverything, 3);
        kIntra4x4Kernels[mode](without.block(), kStride, {kAll, kAll, uint16_t(~(1u << 12)), kAll}, 3);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(without.at(x, y), with.at(x, y)) << mode << ": " << x << "," << y;
    }
    // Diagonal_Down_Left in its shortened form: x + y = 2 mixes p[2, -1] and p[3, -1]; beyond, p[3, -1].
    Canvas canvas = LinearNeighbours(4);
    kIntra4x4Kernels[3](canvas.block(), kStride, {kAll, kAll, 0, kAll}, 3);
    EXPECT_EQ(canvas.at(1, 1), (Line(3) + 3 * Line(4) + 2) >> 2);
    EXPECT_EQ(canvas.at(3, 0), Line(4));
    EXPECT_EQ(canvas.at(3, 3), Line(4));
}

// The 8x8 reference filter on a top row with one bright sample: vertical prediction shows the filtered row.
TEST(IntraPredictionTest, EightByEightFiltersItsReferenceSamples) {
    Canvas canvas(40);
    canvas.at(3, -1) = 200;
    canvas.at(-1, -1) = 80;
    kIntra8x8Kernels[0](canvas.block(), kStride, kEverything, 0);
    const int expectedTop[8] = {(80 + 80 + 40 + 2) >> 2,
                                40,
                                (40 + 80 + 200 + 2) >> 2,
                                (40 + 400 + 40 + 2) >> 2,
                                (200 + 80 + 40 + 2) >> 2,
                                40,
                                40,
                                40};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(canvas.at(x, 7), expectedTop[x]) << x;
    // Without the corner the first sample is (3 p[0, -1] + p[1, -1] + 2) >> 2.
    Canvas noCorner(40);
    noCorner.at(-1, -1) = 250;
    noCorner.at(0, -1) = 20;
    kIntra8x8Kernels[0](noCorner.block(), kStride, {0, kAll, kAll, kAll}, 0);
    EXPECT_EQ(noCorner.at(0, 0), (3 * 20 + 40 + 2) >> 2);
    // The last left sample is (p[-1, 6] + 3 p[-1, 7] + 2) >> 2.
    Canvas left(40);
    left.at(-1, 7) = 80;
    kIntra8x8Kernels[1](left.block(), kStride, kEverything, 0);
    EXPECT_EQ(left.at(5, 7), (40 + 240 + 2) >> 2);
    EXPECT_EQ(left.at(5, 6), (40 + 80 + 80 + 2) >> 2);
}

TEST(IntraPredictionTest, EightByEightBottomRightIgnoresTheTopRightSamples) {
    for (const int mode : {3, 7, 0}) {
        Canvas with = LinearNeighbours(8), without = LinearNeighbours(8);
        for (int x = 8; x < 16; ++x)
            with.at(x, -1) = with.at(7, -1);
        for (int x = 8; x < 16; ++x)
            without.at(x, -1) = 0;
        // Block 12 takes its top-right bit from blkIdx 13, which a macroblock never has.
        const IntraAvailability noTopRight{kAll, kAll, uint16_t(~(1u << 2)), kAll};
        kIntra8x8Kernels[mode](with.block(), kStride, kEverything, 12);
        kIntra8x8Kernels[mode](without.block(), kStride, noTopRight, 12);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(without.at(x, y), with.at(x, y)) << mode << ": " << x << "," << y;
    }
}

TEST(IntraPredictionTest, EightByEightDcAveragesTheFilteredSides) {
    struct Case {
        uint16_t top, left;
        int expected;
    };
    for (const Case c : {Case{kAll, kAll, (8 * 60 + 8 * 20 + 8) >> 4}, Case{kAll, 0, 60}, Case{0, kAll, 20},
                         Case{0, 0, 128}}) {
        Canvas canvas;
        for (int i = 0; i < 16; ++i)
            canvas.at(i, -1) = 60;
        for (int i = 0; i < 8; ++i)
            canvas.at(-1, i) = 20;
        canvas.at(-1, -1) = 40;
        kIntra8x8Kernels[2](canvas.block(), kStride, {0, c.top, kAll, c.left}, 0);
        EXPECT_EQ(canvas.at(7, 7), c.expected);
    }
}

TEST(IntraPredictionTest, SixteenBySixteenDcNeedsBothLeftHalves) {
    struct Case {
        uint16_t top, left;
        int expected;
    };
    for (const Case c :
         {Case{kAll, kAll, (16 * 200 + 16 * 100 + 16) >> 5}, Case{kAll, uint16_t(1u << 15), 200},
          Case{0, kAll, 100}, Case{0, uint16_t(1u << 7), 128}}) {
        Canvas canvas;
        for (int i = 0; i < 16; ++i) {
            canvas.at(i, -1) = 200;
            canvas.at(-1, i) = 100;
        }
        PredictIntra16x16(canvas.block(), kStride, {0, c.top, 0, c.left}, 2);
        EXPECT_EQ(canvas.at(15, 15), c.expected);
    }
}

TEST(IntraPredictionTest, SixteenBySixteenPlaneClips) {
    // The steepest ramp: each sample is (a + b (x - 7) + c (y - 7) + 16) >> 5 clipped to 0..255.
    Canvas canvas;
    for (int i = 0; i < 16; ++i) {
        canvas.at(i, -1) = i < 8 ? 0 : 255;
        canvas.at(-1, i) = i < 8 ? 0 : 255;
    }
    canvas.at(-1, -1) = 0;
    PredictIntra16x16(canvas.block(), kStride, kEverything, 3);
    int h = 0;
    for (int i = 0; i < 8; ++i)
        h += (i + 1) * (canvas.at(8 + i, -1) - canvas.at(6 - i, -1));
    const int b = (5 * h + 32) >> 6, a = 16 * (255 + 255);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int value = (a + b * (x - 7) + b * (y - 7) + 16) >> 5;
            EXPECT_EQ(canvas.at(x, y), value < 0 ? 0 : value > 255 ? 255 : value) << x << "," << y;
        }
    EXPECT_EQ(canvas.at(0, 0), 0);
    EXPECT_EQ(canvas.at(15, 15), 255);
}

TEST(IntraPredictionTest, ChromaPlaneOnAFlatRowIsFlat) {
    Canvas cb(90), cr(30);
    kIntraChromaKernels[IntraChromaKernelIndex(3, true, true, true)](cb.block(), cr.block(), kStride);
    EXPECT_EQ(cb.at(7, 7), 90);
    EXPECT_EQ(cr.at(0, 0), 30);
    // A horizontal ramp of one step per sample: H = 2 (1*1 + 2*2 + 3*3 + 4*4) = 60.
    Canvas ramp;
    for (int i = -1; i < 8; ++i)
        ramp.at(i, -1) = static_cast<uint8_t>(50 + i);
    for (int i = 0; i < 8; ++i)
        ramp.at(-1, i) = 49;
    Canvas other(0);
    kIntraChromaKernels[2](ramp.block(), other.block(), kStride);
    const int b = (34 * 60 + 32) >> 6, c = (34 * 0 + 32) >> 6, a = 16 * (49 + 57);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(ramp.at(x, 5), (a + b * (x - 3) + c * 2 + 16) >> 5) << x;
}

struct ChromaDcCase {
    bool top, leftUpper, leftLower;
    int upperLeft, upperRight, lowerLeft, lowerRight;
};

TEST(IntraPredictionTest, ChromaDcQuartersFollowTheirNeighbours) {
    // Above: 40 over the left quarter, 80 over the right; left: 10 for rows 0-3, 30 for rows 4-7.
    const ChromaDcCase cases[] = {
        {true, true, true, 25, 80, 30, 55},     {false, true, true, 10, 10, 30, 30},  // only the left side
        {true, false, false, 40, 80, 40, 80},   {false, false, false, 128, 128, 128, 128},
        {true, true, false, 25, 80, 40, 80},  // MBAFF: the lower left rows belong to the other field
        {false, false, true, 128, 128, 30, 30}, {true, false, true, 40, 80, 30, 55},
        {false, true, false, 10, 10, 128, 128}};
    for (const ChromaDcCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << c.leftUpper << c.leftLower);
        Canvas cb, cr;
        for (Canvas* canvas : {&cb, &cr}) {
            for (int i = 0; i < 8; ++i) {
                canvas->at(i, -1) = i < 4 ? 40 : 80;
                canvas->at(-1, i) = i < 4 ? 10 : 30;
            }
        }
        kIntraChromaKernels[IntraChromaKernelIndex(0, c.top, c.leftUpper, c.leftLower)](cb.block(),
                                                                                        cr.block(), kStride);
        for (Canvas* canvas : {&cb, &cr}) {
            EXPECT_EQ(canvas->at(0, 0), c.upperLeft);
            EXPECT_EQ(canvas->at(7, 3), c.upperRight);
            EXPECT_EQ(canvas->at(3, 4), c.lowerLeft);
            EXPECT_EQ(canvas->at(4, 7), c.lowerRight);
        }
    }
}

TEST(IntraPredictionTest, ChromaHorizontalAndVerticalCopy) {
    Canvas cb, cr;
    for (int i = 0; i < 8; ++i) {
        cb.at(i, -1) = static_cast<uint8_t>(i);
        cb.at(-1, i) = static_cast<uint8_t>(100 + i);
        cr.at(i, -1) = static_cast<uint8_t>(50 + i);
        cr.at(-1, i) = static_cast<uint8_t>(200 + i);
    }
    Canvas cbV = cb, crV = cr;
    kIntraChromaKernels[IntraChromaKernelIndex(1, false, false, false)](cb.block(), cr.block(), kStride);
    kIntraChromaKernels[IntraChromaKernelIndex(2, false, false, false)](cbV.block(), crV.block(), kStride);
    EXPECT_EQ(cb.at(6, 5), 105);
    EXPECT_EQ(cr.at(6, 5), 205);
    EXPECT_EQ(cbV.at(6, 5), 6);
    EXPECT_EQ(crV.at(6, 5), 56);
}

}  // namespace
