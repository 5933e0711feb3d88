// Truncated and bit-flipped fixture streams through Decode (run under the address and undefined-behaviour
// sanitizers): a damaged stream gives damaged pictures or none, never an access outside a buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "h264/front/tests/DecoderHarness.h"

namespace {

const std::string kFixtures = VISTRELLE_SOURCE_DIR "/h264/tests/fixtures/";

void ExpectSanePictures(const std::vector<h264_test::OutputFrame>& frames, const std::string& what) {
    for (const auto& frame : frames) {
        EXPECT_TRUE(frame.status == 1 || frame.status == 2) << what;
        EXPECT_GT(frame.width, 0) << what;
        EXPECT_GT(frame.height, 0) << what;
    }
}

class DamagedStreamsTest : public testing::TestWithParam<const char*> {};

TEST_P(DamagedStreamsTest, TruncatedAndBitFlippedStreamsDecodeSafely) {
    const auto stream = h264_test::ReadFile(kFixtures + GetParam() + ".264");
    ASSERT_FALSE(stream.empty());
    auto stampOf = [](size_t i) { return int64_t(i); };
    for (int cut = 1; cut <= 12; ++cut) {
        std::vector<uint8_t> bytes(stream.begin(), stream.begin() + stream.size() * cut / 13);
        ExpectSanePictures(h264_test::DecodeAccessUnits(h264_test::SplitAccessUnits(bytes), stampOf),
                           "cut " + std::to_string(cut));
    }
    std::mt19937 random(12345);
    for (int trial = 0; trial < 24; ++trial) {
        std::vector<uint8_t> bytes = stream;
        for (int flip = 0; flip < 1 + trial % 4; ++flip) {
            const size_t at = random() % bytes.size();
            bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
        }
        ExpectSanePictures(h264_test::DecodeAccessUnits(h264_test::SplitAccessUnits(bytes), stampOf),
                           "trial " + std::to_string(trial));
        // The same bytes cut at arbitrary places instead of at access units.
        std::vector<std::vector<uint8_t>> pieces;
        for (size_t at = 0; at < bytes.size(); at += 97 + trial)
            pieces.emplace_back(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + 97 + trial));
        ExpectSanePictures(h264_test::DecodeAccessUnits(pieces, stampOf), "pieces " + std::to_string(trial));
    }
}

// An access unit with bytes before its first start code (text, the end of a unit cut off) decodes as it would
// without them: the picture is neither dropped nor damaged.
TEST(DamagedStreams, BytesBeforeTheFirstStartCodeLeaveTheAccessUnitWhole) {
    const auto units = h264_test::SplitAccessUnits(h264_test::ReadFile(kFixtures + "main_cabac.264"));
    ASSERT_FALSE(units.empty());
    auto prefixed = units;
    static const uint8_t junk[] = {'h', 'e', 'a', 'd', '\n', 0x65, 0x88, 0, 0x40};
    for (auto& unit : prefixed)
        unit.insert(unit.begin(), std::begin(junk), std::end(junk));
    auto stampOf = [](size_t i) { return int64_t(i); };
    const auto expected = h264_test::DecodeAccessUnits(units, stampOf);
    const auto frames = h264_test::DecodeAccessUnits(prefixed, stampOf);
    ASSERT_EQ(frames.size(), expected.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].status, 1) << "picture " << i;
        EXPECT_TRUE(frames[i].yuv == expected[i].yuv) << "picture " << i << " differs";
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedStreamsTest,
                         testing::Values("baseline_cavlc", "main_cabac", "high_crop_cavlc", "interlaced_crop",
                                         "intra_slices", "b_pyramid_mmco"));

}  // namespace
