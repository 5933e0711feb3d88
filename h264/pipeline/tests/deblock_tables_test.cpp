// Structural checks of the deblocking thresholds (Tables 8-15, 8-16, 8-17): nothing filters below index 16,
// the thresholds never fall as the index rises, tC0 grows with bS, and QPc equals qPI below 30 and lags it
// above. The values themselves are checked end to end against ffmpeg (deblock_intra_ffmpeg_test).
#include <gtest/gtest.h>

#include "h264/pipeline/DeblockTables.h"

namespace {

TEST(DeblockTables, AlphaAndBetaStartAtSixteenAndNeverFall) {
    for (int index = 0; index < kDeblockIndexCount; ++index) {
        EXPECT_EQ(kDeblockAlpha[index] == 0, index < 16) << index;
        EXPECT_EQ(kDeblockBeta[index] == 0, index < 16) << index;
        if (index == 0) continue;
        EXPECT_GE(kDeblockAlpha[index], kDeblockAlpha[index - 1]) << index;
        EXPECT_GE(kDeblockBeta[index], kDeblockBeta[index - 1]) << index;
    }
    EXPECT_EQ(kDeblockAlpha[51], 255);
    EXPECT_EQ(kDeblockBeta[51], 18);
}

TEST(DeblockTables, Tc0GrowsWithIndexAndStrength) {
    for (int index = 0; index < kDeblockIndexCount; ++index) {
        const auto& row = kDeblockTc0[index];
        EXPECT_EQ(row[0], 0) << index;
        EXPECT_EQ(row[4], row[3]) << index;
        for (int bS = 2; bS <= 3; ++bS)
            EXPECT_GE(row[bS], row[bS - 1]) << index << " bS " << bS;
        if (index == 0) continue;
        for (int bS = 1; bS <= 3; ++bS)
            EXPECT_GE(row[bS], kDeblockTc0[index - 1][bS]) << index;
    }
    EXPECT_EQ(kDeblockTc0[17][3], 1);
    EXPECT_EQ(kDeblockTc0[16][3], 0);
    EXPECT_EQ(kDeblockTc0[51][1], 13);
    EXPECT_EQ(kDeblockTc0[51][3], 25);
}

TEST(DeblockTables, ChromaQp) {
    for (int qpi = 0; qpi < kDeblockIndexCount; ++qpi) {
        if (qpi < 30)
            EXPECT_EQ(kChromaQp[qpi], qpi);
        else
            EXPECT_LT(kChromaQp[qpi], qpi);
        if (qpi > 0) {
            EXPECT_GE(kChromaQp[qpi], kChromaQp[qpi - 1]);
            EXPECT_LE(kChromaQp[qpi] - kChromaQp[qpi - 1], 1);
        }
    }
    EXPECT_EQ(kChromaQp[51], 39);
    EXPECT_EQ(ChromaQpOf(40, 20), 39) << "qPI clips to 51";
    EXPECT_EQ(ChromaQpOf(3, -12), 0) << "qPI clips to 0";
}

}  // namespace
