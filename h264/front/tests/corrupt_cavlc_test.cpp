// Damaged CAVLC slice data: whatever the bytes say, the decoder reads and writes only inside its blocks,
// lists and pictures (the sanitizers watch), goes on with the stream, and hands out the pictures that a
// damaged slice touched as damaged.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "h264/front/tests/DecoderHarness.h"

namespace {

TEST(CorruptCavlc, DamagedSliceDataGivesDamagedPicturesAndTheStreamGoesOn) {
    const auto stream =
        h264_test::ReadFile(std::string(VISTRELLE_SOURCE_DIR) + "/h264/tests/fixtures/baseline_cavlc.264");
    const auto clean = h264_test::DecodeAccessUnits(h264_test::SplitAccessUnits(stream),
                                                    [](size_t i) { return int64_t(i); });
    ASSERT_FALSE(clean.empty());
    std::mt19937 random(30);
    int damaged = 0;
    for (int round = 0; round < 40; ++round) {
        auto units = h264_test::SplitAccessUnits(stream);
        // Overwrite bytes well inside the last access unit's slice data (a P picture).
        auto& last = units.back();
        for (int k = 0; k < 6; ++k)
            last[last.size() / 2 + random() % (last.size() / 2 - 1)] = static_cast<uint8_t>(random());
        const auto frames = h264_test::DecodeAccessUnits(units, [](size_t i) { return int64_t(i); });
        ASSERT_EQ(frames.size(), clean.size()) << "round " << round;
        for (size_t i = 0; i + 1 < frames.size(); ++i)
            EXPECT_EQ(frames[i].yuv, clean[i].yuv) << "round " << round << " picture " << i;
        damaged += frames.back().status == 2;
    }
    // Most overwrites break the parse; some leave a stream that still parses to the end.
    EXPECT_GT(damaged, 20);
}

}  // namespace
