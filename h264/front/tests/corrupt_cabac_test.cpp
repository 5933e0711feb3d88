// Damaged CABAC slice data: whatever the arithmetic code yields (unary codes without end, reference indices
// beyond the lists, QPs out of range, slices that end early or run past their data), the decoder reads and
// writes only inside its blocks, lists and pictures (the sanitizers watch), goes on with the stream, and
// hands out the pictures that a damaged slice touched as damaged.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "h264/front/tests/DecoderHarness.h"

namespace {

TEST(CorruptCabac, DamagedSliceDataGivesDamagedPicturesAndTheStreamGoesOn) {
    const auto stream = h264_test::ReadFile(std::string(VISTRELLE_SOURCE_DIR) +
                                            "/h264/tests/fixtures/cabac_high_temporal.264");
    const auto stampOf = [](size_t i) { return static_cast<int64_t>(i); };
    const auto clean = h264_test::DecodeAccessUnits(h264_test::SplitAccessUnits(stream), stampOf);
    ASSERT_FALSE(clean.empty());
    std::mt19937 random(31);
    int damaged = 0;
    for (int round = 0; round < 40; ++round) {
        auto units = h264_test::SplitAccessUnits(stream);
        // Overwrite bytes in the second half of the last access unit (a non-reference B picture), which no
        // other picture depends on.
        const auto victim = static_cast<int64_t>(units.size() - 1);
        auto& last = units.back();
        for (int k = 0; k < 4; ++k)
            last[last.size() / 2 + random() % (last.size() / 2 - 1)] = static_cast<uint8_t>(random());
        const auto frames = h264_test::DecodeAccessUnits(units, stampOf);
        ASSERT_EQ(frames.size(), clean.size()) << "round " << round;
        for (size_t i = 0; i < frames.size(); ++i) {
            if (frames[i].timeStamp == victim)
                damaged += frames[i].status == 2;
            else
                EXPECT_EQ(frames[i].yuv, clean[i].yuv) << "round " << round << " picture " << i;
        }
    }
    // Most overwrites end the slice early or break it; some leave data that still decodes to the end.
    EXPECT_GT(damaged, 20);
}

}  // namespace
