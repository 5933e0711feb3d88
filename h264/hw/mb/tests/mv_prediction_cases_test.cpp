// Motion-vector prediction of the hardware path is the shared predictor (the neighbour caches and medians of
// the macroblock parse). These tests hold it to the hardware path's decision table: six bits (C, B, A
// available; C, B, A equal to refIdx) choose one of eight cases, exhaustively over the neighbour states.
#include <gtest/gtest.h>

#include <algorithm>

#include "h264/front/DirectMotion.h"
#include "h264/pipeline/MvPrediction.h"
#include "h264/pipeline/NeighbourCaches.h"

namespace {

// 16 entries a row: 0 median of A, B, C; 1 A; 2 B; 3 C; 4 zero; 5 median of A, B, 0; 6 of A, C, 0; 7 of B, C,
// 0.
constexpr uint8_t kCaseTable[64] = {4, 0, 0, 0, 0, 0, 0, 0, 4, 1, 0, 0, 0, 0, 0, 0, 4, 0, 2, 0, 0, 0,
                                    0, 0, 5, 1, 2, 5, 0, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 6, 1, 0, 0,
                                    3, 6, 0, 0, 7, 0, 2, 0, 3, 0, 7, 0, 0, 1, 2, 0, 3, 0, 0, 0};

int16_t Median3(int16_t a, int16_t b, int16_t c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

int32_t Median(int32_t a, int32_t b, int32_t c) {
    return PackMv(Median3(MvX(a), MvX(b), MvX(c)), Median3(MvY(a), MvY(b), MvY(c)));
}

// The table's prediction from the three neighbours (C already replaced by D where it is not available).
int32_t ByCaseTable(const int8_t ref[3], const int32_t mv[3], int refIdx) {
    int index =
        0;  // bits from the most significant: C >= 0, B >= 0, A >= 0, C = refIdx, B = refIdx, A = refIdx
    for (int n = 0; n < 3; ++n) {
        if (ref[n] >= 0) index |= 1 << (3 + n);
        if (ref[n] == refIdx) index |= 1 << n;
    }
    const int32_t a = ref[0] >= 0 ? mv[0] : 0, b = ref[1] >= 0 ? mv[1] : 0, c = ref[2] >= 0 ? mv[2] : 0;
    switch (kCaseTable[index]) {
        case 0:
            return Median(a, b, c);
        case 1:
            return a;
        case 2:
            return b;
        case 3:
            return c;
        case 4:
            return 0;
        case 5:
            return Median(a, b, 0);
        case 6:
            return Median(a, c, 0);
        default:
            return Median(b, c, 0);
    }
}

TEST(HwMvPrediction, SharedPredictorFollowsTheCaseTable) {
    // Neighbour states: not available, available but unused, refIdx 0, refIdx 1.
    const int8_t states[4] = {kRefNotAvailable, kRefUnused, 0, 1};
    const int32_t vectors[3] = {PackMv(5, -9), PackMv(-3, 4), PackMv(12, 2)};
    // Of blkIdx 0, width 4; D in the copy column beside the left neighbours.
    constexpr int kCellA = 11, kCellB = 4, kCellC = 8, kCellD = 2;
    int checked = 0;
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            for (int c = 0; c < 4; ++c)
                for (int d = 0; d < 4; ++d)
                    for (int refIdx = 0; refIdx < 2; ++refIdx) {
                        MotionCaches caches;
                        caches.refIdx[0].fill(kRefNotAvailable);
                        const auto set = [&](int cell, int state, int32_t mv) {
                            caches.refIdx[0][static_cast<std::size_t>(cell)] = states[state];
                            caches.mv[0][static_cast<std::size_t>(cell)] = states[state] >= 0 ? mv : 0;
                        };
                        set(kCellA, a, vectors[0]);
                        set(kCellB, b, vectors[1]);
                        set(kCellC, c, vectors[2]);
                        set(kCellD, d, PackMv(-20, 30));
                        // C not available: D takes its place.
                        const bool useD = states[c] == kRefNotAvailable;
                        const int8_t refs[3] = {states[a], states[b], useD ? states[d] : states[c]};
                        const int32_t mvs[3] = {vectors[0], vectors[1], useD ? PackMv(-20, 30) : vectors[2]};
                        int32_t expected = ByCaseTable(refs, mvs, refIdx);
                        // B and C (after D) both unavailable: A's vector when A is used, else 0.
                        if (refs[1] == kRefNotAvailable && refs[2] == kRefNotAvailable)
                            expected = refs[0] >= 0 ? mvs[0] : 0;
                        ASSERT_EQ(PredictMv(caches, refIdx, 0, 4, 0), expected)
                            << "A " << a << " B " << b << " C " << c << " D " << d << " refIdx " << refIdx;
                        ++checked;
                    }
    EXPECT_EQ(checked, 512);
}

TEST(HwDirectPrediction, TemporalScaleFactorsOfTheEdgeCases) {
    EXPECT_EQ(TemporalScaleFactor(3, 0, 6), 128);             // tb 3, td 6: tx 2731
    EXPECT_EQ(TemporalScaleFactor(8, 4, 4), kNoScaleFactor);  // td 0: vectors copied
    // Order-count distances beyond -128..127 are clipped before the division.
    EXPECT_EQ(TemporalScaleFactor(300, 0, 400), TemporalScaleFactor(127, 0, 127));
    // mvCol (10, -6) with DistScaleFactor 128: mvL0 = (128 x mvCol + 128) >> 8 = (5, -3), mvL1 = (-5, 3).
    const int d = TemporalScaleFactor(3, 0, 6);
    EXPECT_EQ((d * 10 + 128) >> 8, 5);
    EXPECT_EQ((d * -6 + 128) >> 8, -3);
}

}  // namespace
