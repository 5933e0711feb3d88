// Motion-vector prediction (8.4.1.3 of ISO/IEC 14496-10) on synthetic neighbourhoods in the caches: each case
// sets the reference indices and vectors of a few cells (every other cell is not available) and expects the
// vector that the standard's equations give for it, worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "h264/pipeline/MvPrediction.h"
#include "h264/pipeline/NeighbourCaches.h"

namespace {

struct CellValue {
    int cell;
    int8_t ref;
    int32_t x, y;
};

enum class Predictor { kMedian, k16x8, k8x16 };

struct Case {
    std::string name;
    Predictor predictor;
    int blkIdx, width;  // width only for the median predictor
    int refIdx;
    std::vector<CellValue> cells;
    int32_t x, y;
};

// Cells of a 16x16 partition: A 11, B 4, C 8, D 3.
const std::vector<Case> kCases = {
    {"median of three", Predictor::kMedian, 0, 4, 0, {{11, 0, 4, 0}, {4, 0, 8, -2}, {8, 0, 2, 6}}, 4, 0},
    {"only A has refIdx", Predictor::kMedian, 0, 4, 1, {{11, 1, 5, 5}, {4, 0, 8, 8}, {8, 2, 9, 9}}, 5, 5},
    {"only B has refIdx", Predictor::kMedian, 0, 4, 1, {{11, 0, 1, 1}, {4, 1, 7, -3}, {8, 0, 2, 2}}, 7, -3},
    {"only C has refIdx", Predictor::kMedian, 0, 4, 1, {{11, 0, 1, 1}, {4, 2, 3, 3}, {8, 1, -6, 4}}, -6, 4},
    {"two have refIdx: median",
     Predictor::kMedian,
     0,
     4,
     1,
     {{11, 1, 1, 10}, {4, 1, 3, -10}, {8, 0, 100, 0}},
     3,
     0},
    {"B and C missing: A whatever its index", Predictor::kMedian, 0, 4, 0, {{11, 3, 9, -9}}, 9, -9},
    {"nothing available: zero", Predictor::kMedian, 0, 4, 0, {}, 0, 0},
    // Block 0 reads D from cell 2, the copy of cell 3 that the neighbour setup makes.
    {"C missing: D in its place",
     Predictor::kMedian,
     0,
     4,
     1,
     {{11, 0, 1, 1}, {4, 0, 2, 2}, {3, 1, 30, -30}, {2, 1, 30, -30}},
     30,
     -30},
    {"C and D missing, B there: median with a zero C",
     Predictor::kMedian,
     0,
     4,
     0,
     {{11, 0, 4, 4}, {4, 0, 6, 6}},
     4,
     4},
    {"intra B and C are available: median, not A",
     Predictor::kMedian,
     0,
     4,
     0,
     {{11, 2, 8, 8}, {4, -1, 0, 0}, {8, -1, 0, 0}},
     0,
     0},
    {"median on signed components",
     Predictor::kMedian,
     0,
     4,
     0,
     {{11, 0, -5, -300}, {4, 0, 3, 200}, {8, 0, -1, -1}},
     -1,
     -1},
    // blkIdx 3 (cell 21): A 20, B 13, C 14 is never decoded before it, so D 12.
    {"blkIdx 3: C replaced by block 0",
     Predictor::kMedian,
     3,
     1,
     1,
     {{20, 0, 1, 0}, {13, 0, 2, 0}, {12, 1, 50, 50}},
     50,
     50},
    // Lower 16x8 partition (cell 28): A 27, B 20, C 24 missing, D is the copy-column cell 18, not 19.
    {"left-column block takes D from the copy column",
     Predictor::kMedian,
     8,
     4,
     1,
     {{27, 0, 0, 0}, {20, 0, 0, 0}, {19, 1, 77, 77}, {18, 1, 5, 5}},
     5,
     5},
    {"16x8 upper: B has refIdx",
     Predictor::k16x8,
     0,
     0,
     1,
     {{11, 1, 10, 10}, {4, 1, 3, 3}, {8, 1, 20, 20}},
     3,
     3},
    {"16x8 upper: B has another index, median",
     Predictor::k16x8,
     0,
     0,
     0,
     {{11, 0, 1, 1}, {4, 1, 50, 50}, {8, 0, 3, 3}},
     3,
     3},
    {"16x8 lower: A has refIdx",
     Predictor::k16x8,
     8,
     0,
     0,
     {{27, 0, -4, 4}, {20, 0, 9, 9}, {18, 0, 9, 9}},
     -4,
     4},
    {"16x8 lower: A has another index, median of A, B, D",
     Predictor::k16x8,
     8,
     0,
     0,
     {{27, 1, -4, 4}, {20, 0, 9, 9}, {18, 0, 7, 1}},
     7,
     4},
    {"8x16 left: A has refIdx",
     Predictor::k8x16,
     0,
     0,
     2,
     {{11, 2, 6, -6}, {4, 2, 1, 1}, {6, 2, 1, 1}},
     6,
     -6},
    {"8x16 right: C has refIdx",
     Predictor::k8x16,
     4,
     0,
     0,
     {{13, 0, 1, 1}, {6, 0, 2, 2}, {8, 0, 11, 12}},
     11,
     12},
    {"8x16 right: C missing, D (cell 5) has refIdx",
     Predictor::k8x16,
     4,
     0,
     0,
     {{13, 1, 1, 1}, {6, 1, 2, 2}, {5, 0, -8, 9}},
     -8,
     9},
    {"8x16 right: C has another index, median",
     Predictor::k8x16,
     4,
     0,
     0,
     {{13, 0, 1, 1}, {6, 0, 5, 5}, {8, 1, 9, 9}},
     5,
     5},
};

TEST(MvPredictionTest, TableOfNeighbourhoods) {
    for (const Case& c : kCases) {
        MotionCaches caches;
        for (int list = 0; list < 2; ++list)
            caches.refIdx[static_cast<size_t>(list)].fill(kRefNotAvailable);
        // The same neighbourhood in list 1, with list 0 holding a decoy, shows that the list is followed.
        for (const CellValue& v : c.cells) {
            caches.refIdx[1][static_cast<size_t>(v.cell)] = v.ref;
            caches.mv[1][static_cast<size_t>(v.cell)] = PackMv(v.x, v.y);
            caches.refIdx[0][static_cast<size_t>(v.cell)] = static_cast<int8_t>(c.refIdx);
            caches.mv[0][static_cast<size_t>(v.cell)] = PackMv(1000, 1000);
        }
        int32_t mv = 0;
        switch (c.predictor) {
            case Predictor::kMedian:
                mv = PredictMv(caches, c.refIdx, c.blkIdx, c.width, 1);
                break;
            case Predictor::k16x8:
                mv = PredictMv16x8(caches, c.refIdx, c.blkIdx, 1);
                break;
            case Predictor::k8x16:
                mv = PredictMv8x16(caches, c.refIdx, c.blkIdx, 1);
                break;
        }
        EXPECT_EQ(MvX(mv), c.x) << c.name;
        EXPECT_EQ(MvY(mv), c.y) << c.name;
    }
}

TEST(MvPredictionTest, PackedVectorsKeepSignedComponents) {
    for (const auto& [x, y] :
         {std::pair{0, 0}, std::pair{-1, 1}, std::pair{-32768, 32767}, std::pair{2047, -2048}}) {
        EXPECT_EQ(MvX(PackMv(x, y)), x);
        EXPECT_EQ(MvY(PackMv(x, y)), y);
    }
    EXPECT_EQ(MedianMv(PackMv(-32768, 5), PackMv(32767, -5), PackMv(0, 0)), PackMv(0, 0));
}

}  // namespace
