// The decode kinds of an access unit: which pictures of a stream each kind decodes and which it skips
// (status 2), in which order they come out, on the path without workers and on the worker path alike; the
// pictures decoded equal ffmpeg's, deblocked as usual for kinds 0 and 1 and unfiltered for kinds 2 to 5.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "h264/front/H264Mgr.h"
#include "h264/front/tests/DecoderHarness.h"
#include "h264/front/tests/FfmpegExact.h"

namespace {

using h264_test::OutputFrame;

// decode_kinds.264 in decode order: I P B B P B | I P B B P B, the B pictures non-reference.
const std::string kFixture = std::string(VISTRELLE_SOURCE_DIR) + "/h264/tests/fixtures/decode_kinds.264";
constexpr int64_t kStampStep = 400000;

struct KindCase {
    int32_t kind;
    const char* decoded;  // per picture in decode order: D decoded, S skipped
    bool inDecodeOrder;   // the pictures come out in decode order rather than in order of their counts
};

const KindCase kCases[] = {
    {0, "DDDDDDDDDDDD", false},
    // A non-reference picture is skipped when the picture before it was not.
    {1, "DDSDDSDDSDDS", false},
    {2, "DDSDDSDDSDDS", false},
    // Every non-reference picture is skipped.
    {3, "DDSSDSDDSSDS", false},
    {4, "DDSSDSDDSSDS", false},
    // Only I pictures are decoded, and pictures come out as they are finished.
    {5, "DSSSSSDSSSSS", true},
};

std::vector<OutputFrame> Decode(uint32_t flags, int32_t kind) {
    CH264Mgr mgr;
    VideoDecConfig config;
    config.flags = flags;
    mgr.Configure(&config);
    return h264_test::DecodeAccessUnits(
        h264_test::SplitAccessUnits(h264_test::ReadFile(kFixture)),
        [](size_t i) { return static_cast<int64_t>(i) * kStampStep; }, &mgr, kind);
}

// The decode index of each picture handed out (its time stamp is that of its access unit).
std::vector<int64_t> DecodeIndices(const std::vector<OutputFrame>& frames) {
    std::vector<int64_t> indices;
    for (const auto& frame : frames)
        indices.push_back(frame.timeStamp / kStampStep);
    return indices;
}

class DecodeKinds : public ::testing::TestWithParam<std::tuple<KindCase, uint32_t>> {};

TEST_P(DecodeKinds, SkipTheirPicturesAndDecodeTheRestLikeFfmpeg) {
    const auto& [kindCase, flags] = GetParam();
    const std::vector<OutputFrame> frames = Decode(flags, kindCase.kind);
    const std::string decoded = kindCase.decoded;
    ASSERT_EQ(frames.size(), decoded.size());

    // Output order: by order count as for kind 0, or in decode order for kind 5.
    const std::vector<int64_t> displayOrder = DecodeIndices(Decode(kDecodeOneAccessUnit, 0));
    std::vector<int64_t> expectedOrder = displayOrder;
    if (kindCase.inDecodeOrder) std::sort(expectedOrder.begin(), expectedOrder.end());
    EXPECT_EQ(DecodeIndices(frames), expectedOrder);

    const std::vector<uint8_t> reference =
        h264_test::FfmpegYuv(kFixture, kindCase.kind >= 2 ? "all" : "noref");
    for (size_t i = 0; i < frames.size(); ++i) {
        const int64_t index = frames[i].timeStamp / kStampStep;
        ASSERT_TRUE(index >= 0 && index < static_cast<int64_t>(decoded.size())) << "picture " << i;
        const bool decodes = decoded[static_cast<size_t>(index)] == 'D';
        EXPECT_EQ(frames[i].status, decodes ? 1 : 2) << "picture of decode index " << index;
        if (!decodes) continue;
        // ffmpeg writes its pictures by order count.
        const size_t position = static_cast<size_t>(
            std::find(displayOrder.begin(), displayOrder.end(), index) - displayOrder.begin());
        const size_t size = frames[i].yuv.size();
        ASSERT_LE((position + 1) * size, reference.size());
        EXPECT_TRUE(std::equal(frames[i].yuv.begin(), frames[i].yuv.end(),
                               reference.begin() + static_cast<ptrdiff_t>(position * size)))
            << "picture of decode index " << index << " differs from ffmpeg's";
    }
}

INSTANTIATE_TEST_SUITE_P(Fixture, DecodeKinds,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(kDecodeOneAccessUnit,
                                                              kDecodeOneAccessUnit | kDecodeWorkerThreads)),
                         [](const auto& info) {
                             return "kind" + std::to_string(std::get<0>(info.param).kind) +
                                    ((std::get<1>(info.param) & kDecodeWorkerThreads) ? "_workers"
                                                                                      : "_caller");
                         });

}  // namespace
