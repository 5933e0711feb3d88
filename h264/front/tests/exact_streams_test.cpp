// The synthetic streams whose frames are known exactly (I_PCM among skip runs, long-term references and
// every memory-management operation, field pictures of both parities, order-count type 1, frame_num gaps,
// and every kind of slice group, which ffmpeg does not decode) decode through the video-decoder interface to
// exactly those frames, each intact.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "h264/front/tests/DecoderHarness.h"
#include "h264/tests/support/ExactStreams.h"

namespace {

std::vector<uint8_t> FrameBytes(const h264_test::Planes& p) {
    std::vector<uint8_t> bytes = p.y;
    bytes.insert(bytes.end(), p.cb.begin(), p.cb.end());
    bytes.insert(bytes.end(), p.cr.begin(), p.cr.end());
    return bytes;
}

void ExpectDecodesExactly(const h264_test::ExactStream& s, const std::string& name) {
    SCOPED_TRACE(name);
    const auto frames = h264_test::DecodeAccessUnits(h264_test::SplitAccessUnits(s.bytes),
                                                     [](size_t i) { return static_cast<int64_t>(i); });
    ASSERT_EQ(frames.size(), s.output.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].status, 1) << "picture " << i;
        EXPECT_TRUE(frames[i].yuv == FrameBytes(s.output[i])) << "picture " << i << " differs";
    }
}

TEST(ExactStreams, EachDecodesToItsKnownFrames) {
    const std::pair<const char*, h264_test::ExactStream> streams[] = {
        {"pcm_skip", h264_test::PcmSkipStream()},
        {"long_term_mmco", h264_test::LongTermMmcoStream()},
        {"field_pictures", h264_test::FieldPicturesStream()},
        {"field_long_term", h264_test::FieldLongTermStream()},
        {"poc_type_1", h264_test::OrderCountType1Stream()},
        {"frame_num_gap", h264_test::FrameNumGapStream()},
    };
    for (const auto& [name, stream] : streams)
        ExpectDecodesExactly(stream, name);
}

// Each slice-group stream holds an I_PCM picture a, an I picture of a written group by group, and a P
// picture whose groups carry b in I_PCM on every third macroblock and skip the rest. The macroblocks of each
// slice follow the slice-group map; where macroblock 0 lies in a later slice group than the first slice's,
// the slice that begins there continues the picture.
TEST(ExactStreams, SliceGroupMapsDecodeToTheirKnownFrames) {
    for (auto& [name, stream] : h264_test::SliceGroupStreams()) {
        stream.output = h264_test::SliceGroupOutput();
        ExpectDecodesExactly(stream, name);
    }
}

}  // namespace
