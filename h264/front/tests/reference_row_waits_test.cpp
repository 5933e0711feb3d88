// The row of a reference picture that a block's motion vector reaches: the block's bottom row moved by the
// vector's integer part, three rows more for the six-tap filter and one for chroma's rounding; at or past the
// picture's bottom the last row (its margin below is extended only with the whole picture).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "h264/front/ReferenceRowWaits.h"
#include "h264/pipeline/NeighbourCaches.h"

namespace {

TEST(ReferenceRowWaitsTest, TheLowestRowAVectorReachesWithTheFilterMargin) {
    struct Case {
        int32_t bottom, mvY, height, row;
    };
    for (const Case& c : {
             Case{15, 0, 144, 1},       // the filter's rows below reach the next macroblock row
             Case{11, 0, 144, 0},       // ... or not
             Case{15, -16, 144, 0},     // four rows up
             Case{63, 64 * 4, 144, 8},  // into the last row
             Case{127, 3, 144, 8},      // a fraction below the last row but one: its margin
             Case{143, 0, 144, 8},      // the bottom margin
             Case{143, 400, 144, 8},    // far below
             Case{3, -400, 144, 0},     // far above: the top margin, extended with row 0
         }) {
        SCOPED_TRACE(testing::Message() << c.bottom << " " << c.mvY);
        EXPECT_EQ(ReferenceRowWaits::LowestMacroblockRow(c.bottom, c.mvY, c.height), c.row);
    }
}

// A block of a field macroblock (MBAFF) counts rows of the field: field row r lies on frame row 2r or
// 2r+1, the lower of which is waited for.
TEST(ReferenceRowWaitsTest, TheLowestFrameRowAFieldBlockReaches) {
    struct Case {
        int32_t bottom, mvY, frameHeight, row;
    };
    for (const Case& c : {
             Case{15, 0, 288, 39},         // field rows 19 -> frame row 39
             Case{3, -400, 288, 1},        // far above: the top margin, extended with row 0
             Case{139, 0, 288, 287},       // the field's last row
             Case{143, 0, 288, 287},       // the field's margin below
             Case{127, 4 * 10, 288, 283},  // field row 141, its last but two
         }) {
        SCOPED_TRACE(testing::Message() << c.bottom << " " << c.mvY);
        EXPECT_EQ(ReferenceRowWaits::LowestFrameRow(c.bottom, c.mvY, c.frameHeight, true), c.row);
    }
}

// A macroblock's lowest row is the lowest of its blocks': the reach over the chosen 8x8 blocks of both
// lists, given to LowestFrameRow once, is what LowestFrameRow gives the lowest of the 4x4 blocks one by one,
// for vectors up to the ends of their range and any choice of blocks.
TEST(ReferenceRowWaitsTest, AMacroblockReachesAsFarAsItsLowestChosenBlock) {
    std::mt19937 random(57);
    std::uniform_int_distribution<int32_t> anyY(-32768, 32767), smallY(-40, 40), x(-2048, 2047), pick(0, 15);
    constexpr int32_t kX4 = 4, kColumns = 12;  // the macroblock lies in columns 4-7 of wider rows
    for (int32_t round = 0; round < 4000; ++round) {
        std::array<std::array<std::array<int32_t, kColumns>, 4>, 2> mv{};
        std::array<std::array<const int32_t*, 4>, 2> rows{};
        for (std::size_t l = 0; l < 2; ++l)
            for (std::size_t r = 0; r < 4; ++r) {
                for (int32_t& v : mv[l][r])
                    v = PackMv(x(random), round % 2 ? anyY(random) : smallY(random));
                rows[l][r] = mv[l][r].data();
            }
        const std::array<uint32_t, 2> blocks{static_cast<uint32_t>(pick(random)),
                                             static_cast<uint32_t>(pick(random))};
        if (!blocks[0] && !blocks[1]) continue;
        const bool field = round % 3 == 0;
        const int32_t height = 1088, firstRow = field ? 16 * (round % 34) : 16 * (round % 68);
        int32_t lowest = -1;
        for (std::size_t l = 0; l < 2; ++l)
            for (int32_t b = 0; b < 4; ++b) {
                if (!((blocks[l] >> b) & 1)) continue;
                for (int32_t r = 2 * (b / 2); r < 2 * (b / 2) + 2; ++r)
                    for (int32_t c = 2 * (b % 2); c < 2 * (b % 2) + 2; ++c)
                        lowest = std::max(
                            lowest,
                            ReferenceRowWaits::LowestFrameRow(
                                firstRow + 4 * r + 3,
                                MvY(mv[l][static_cast<std::size_t>(r)][static_cast<std::size_t>(kX4 + c)]),
                                height, field));
            }
        const int32_t reach =
            ReferenceRowWaits::MacroblockReach({rows[0].data(), rows[1].data()}, kX4, blocks);
        SCOPED_TRACE(testing::Message() << "round " << round);
        EXPECT_EQ(ReferenceRowWaits::LowestFrameRow(firstRow + reach, 0, height, field), lowest);
    }
}

}  // namespace
