// The row of a reference picture that a block's motion vector reaches: the block's bottom row moved by the
// vector's integer part, three rows more for the six-tap filter and one for chroma's rounding; at or past the
// picture's bottom the last row (its margin below is extended only with the whole picture).
#include <gtest/gtest.h>

#include "h264/front/ReferenceRowWaits.h"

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

}  // namespace
