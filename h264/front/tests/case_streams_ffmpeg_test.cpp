// Streams that once decoded wrongly (h264/tests/cases; see the README there) give ffmpeg's pictures on the
// path without workers and on the worker path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "h264/front/tests/DecoderHarness.h"
#include "h264/front/tests/FfmpegExact.h"

namespace {

const std::string kCases = VISTRELLE_SOURCE_DIR "/h264/tests/cases/";

std::vector<h264_test::OutputFrame> DecodeWith(uint32_t flags, const std::string& file) {
    IVideoDecoder* decoder = nullptr;
    if (CreateH264Decoder(&decoder) != 0) return {};
    VideoDecConfig config;
    config.flags = flags;
    decoder->Configure(&config);
    auto frames = h264_test::DecodeAccessUnits(
        h264_test::SplitAccessUnits(h264_test::ReadFile(file)),
        [](size_t i) { return static_cast<int64_t>(i); }, decoder);
    decoder->Release();
    return frames;
}

void ExpectBothPathsGiveFfmpegsPictures(const std::vector<const char*>& streams) {
    for (const char* name : streams) {
        SCOPED_TRACE(name);
        const std::string file = kCases + name;
        const auto expected = h264_test::FfmpegYuv(file);
        for (const uint32_t flags : {kDecodeOneAccessUnit, kDecodeOneAccessUnit | kDecodeWorkerThreads}) {
            SCOPED_TRACE(flags & kDecodeWorkerThreads ? "worker path" : "path without workers");
            h264_test::ExpectFramesEqual(DecodeWith(flags, file), expected);
        }
    }
}

// Cb's edges take chroma_qp_index_offset, Cr's second_chroma_qp_index_offset.
TEST(CaseStreamsThreads, CrIsFilteredWithItsOwnChromaOffset) {
    ExpectBothPathsGiveFfmpegsPictures({"second-chroma-qp-offset.264"});
}

// After the marking commands of a picture, or beside long-term frames, the lists hold exactly the stream's
// references: the frame a sliding window took out is listed only by a picture decoded before the one that
// took it out (x264 with b-pyramid=normal, 3 references and frame_num wrapping; many references with
// long-term frames and marking commands 1, 3, 4 and 6).
TEST(CaseStreamsThreads, ListsHoldTheStreamsReferencesOnly) {
    ExpectBothPathsGiveFfmpegsPictures(
        {"sw-frame-num-wrap-pyramid-100.264", "MR2_TANDBERG_E-100.264", "FRExt_MMCO4_Sony_B-10.264"});
}

// The filter tells reference pictures apart by the pictures themselves, not by their order counts, which
// repeat after memory_management_control_operation 5 (a Baseline conformance stream with frame_num gaps,
// long-term frames and every marking command).
TEST(CaseStreamsThreads, EdgesBetweenDifferentReferencesWithTheSameOrderCountAreFiltered) {
    ExpectBothPathsGiveFfmpegsPictures({"MR4_TANDBERG_C-52.264"});
}

// Baseline intra pictures with SEI units before the parameter sets, the sets repeated before every IDR
// picture and slice_type 7 (the stream as it was archived had its '@' bytes doubled and text before its
// first start code; taken out of the archive it decodes exactly).
TEST(CaseStreamsThreads, BaselineIntraPicturesWithSeiAndSliceType7) {
    ExpectBothPathsGiveFfmpegsPictures({"intraforeman_qcif1-5.264"});
}

}  // namespace
