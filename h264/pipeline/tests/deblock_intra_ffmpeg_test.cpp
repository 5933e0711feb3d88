// The deblocking of all-intra pictures checked end to end against ffmpeg as a black box: x264 codes a frame
// with one QP everywhere and no 8x8 transform, so the filter needs nothing of the stream beyond the QP and
// the slice's offsets (read from ffmpeg's trace of the headers). ffmpeg's unfiltered picture
// (-skip_loop_filter all), filtered here, must equal its filtered picture sample for sample.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "h264/pipeline/LoopFilter.h"
#include "h264/pipeline/tests/support/ParamSetTrace.h"
#include "h264/pipeline/tests/support/SliceHeaderTrace.h"
#include "tests/support/Commands.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace {

// One encode and what its stream must carry. The QP and the two filter offsets go to x264 and are
// then asserted against the traced headers, while chromaQpOffset is only a request, since the
// value used for filtering is read back from the PPS. The source names a lavfi generator.
struct IntraCase {
    int qp;
    int alphaOffset, betaOffset;  // slice_alpha_c0_offset_div2, slice_beta_offset_div2
    int chromaQpOffset;
    const char* source;
};

// Both are multiples of 16, so the picture is 6 by 4 whole macroblocks with no cropping. The
// encode command spells the size out as 96x64 and has to change together with these.
constexpr int kWidth = 96, kHeight = 64;

// The first match wins. A missing name records a failure without stopping the test, so the caller
// goes on with 0.
long long Element(const h264_test::Elements& elements, const std::string& name) {
    for (const auto& [key, value] : elements)
        if (key == name) return value;
    ADD_FAILURE() << name << " is not in the trace";
    return 0;
}

// The extra options stand before -i, which makes them apply to the decoder. The returned string
// holds raw bytes: all of Y, then Cb, then Cr, without padding.
std::string Planes(const std::string& stream, const char* extra) {
    return test_support::CommandOutput(std::string("ffmpeg -v error -threads 1 ") + extra + " -i " +
                                       test_support::Quote(stream) + " -f rawvideo -pix_fmt yuv420p -");
}

class DeblockIntraFfmpeg : public ::testing::TestWithParam<IntraCase> {};

TEST_P(DeblockIntraFfmpeg, FilteredPlanesEqualFfmpegs) {
    if (!test_support::HaveProgram("ffmpeg")) VISTRELLE_FAIL_MISSING("ffmpeg is needed");
    const IntraCase& c = GetParam();
    test_support::TempDir dir("deblock");
    const std::string stream = dir.File("s.264");
    const std::string params = "keyint=1:ipratio=1:aq-mode=0:8x8dct=0:cabac=0:qp=" + std::to_string(c.qp) +
                               ":deblock=" + std::to_string(c.alphaOffset) + "," +
                               std::to_string(c.betaOffset) +
                               ":chroma-qp-offset=" + std::to_string(c.chromaQpOffset);
    ASSERT_TRUE(test_support::RunQuiet("ffmpeg -v error -y -f lavfi -i " +
                                       test_support::Quote(std::string(c.source) + "=size=96x64:rate=25") +
                                       " -frames:v 1 -pix_fmt yuv420p -c:v libx264 -x264-params " +
                                       test_support::Quote(params) + " -bitexact -f h264 " + stream));
    std::string samples = Planes(stream, "-skip_loop_filter all");
    const std::string expected = Planes(stream, "");
    // 6144 luma samples and 1536 for each chroma plane, 9216 bytes in all.
    const size_t lumaSize = kWidth * kHeight, chromaSize = lumaSize / 4;
    ASSERT_EQ(samples.size(), lumaSize + 2 * chromaSize);
    ASSERT_EQ(expected.size(), samples.size());
    // If both pictures were equal, a filter that did nothing would pass.
    ASSERT_NE(samples, expected) << "the case should make the filter change samples";

    // The encoder may adjust the chroma offset it was given; the stream's own values count.
    const h264_test::Trace trace = h264_test::TraceHeaders(stream);
    const auto slices = h264_test::TraceSliceHeaders(stream);
    ASSERT_EQ(trace.pps.size(), 1u);
    ASSERT_EQ(slices.size(), 1u);
    // The slice QP is split between PPS and slice header: QP 36 needs the two parts to add up to
    // 10.
    const int32_t qp = static_cast<int32_t>(26 + trace.pps[0].at("pic_init_qp_minus26") +
                                            Element(slices[0], "slice_qp_delta"));
    const int32_t chromaQpOffset = static_cast<int32_t>(trace.pps[0].at("chroma_qp_index_offset"));
    ASSERT_EQ(qp, c.qp);
    ASSERT_EQ(Element(slices[0], "slice_alpha_c0_offset_div2"), c.alphaOffset);
    ASSERT_EQ(Element(slices[0], "slice_beta_offset_div2"), c.betaOffset);

    const int32_t widthInMbs = kWidth / 16, heightInMbs = kHeight / 16;
    std::vector<MbInfo> mbs(widthInMbs * heightInMbs);
    for (MbInfo& mb : mbs) {
        // One kind serves for all, as without the 8x8 transform the intra edge strengths depend
        // only on whether an edge borders a macroblock.
        mb.kind = kMbIntra4x4;
        mb.qp = qp;
        // The headers carry half the offset, so -3 becomes -6 here.
        mb.filterOffsetA = 2 * c.alphaOffset;
        mb.filterOffsetB = 2 * c.betaOffset;
    }
    const std::string unfiltered = samples;
    // Every CPU level's table: the plain filters (no flags) and the vector ones (SSE).
    for (uint32_t features : {0u, 4u}) {
        // The filter works in place, so each pass must start from the unfiltered samples again.
        // The plane pointers are taken after this copy, since assigning a string may move its
        // buffer.
        samples = unfiltered;
        auto* base = reinterpret_cast<uint8_t*>(samples.data());
        DeblockPicture picture;
        picture.mbInfo = mbs.data();
        picture.picWidthInMbs = widthInMbs;
        picture.picHeightInMbs = heightInMbs;
        // The standard lets Cr take the Cb offset when the PPS sends no second one.
        picture.chromaQpIndexOffset = picture.secondChromaQpIndexOffset = chromaQpOffset;
        picture.mode = kDeblockIntra;
        picture.nalRefIdc = 1;
        picture.luma = base;
        picture.cb = base + lumaSize;
        picture.cr = base + lumaSize + chromaSize;
        picture.lumaPitch = kWidth;
        picture.chromaPitch = kWidth / 2;
        loop_filter_nonMbaff filter(DeblockKernelsFor(features));
        filter.FilterPicture(picture);

        // Stops at the first differing sample. The casts through uint8_t make values above 127
        // print as 128..255 instead of negative numbers or characters.
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ(static_cast<int>(static_cast<uint8_t>(samples[i])),
                      static_cast<int>(static_cast<uint8_t>(expected[i])))
                << "features " << features << ", sample " << i << (i < lumaSize ? " (luma)" : " (chroma)");
    }
}

// The offsets pull the threshold indices apart: QP 40 with 2 and -1 gives 44 for alpha and 38 for
// beta. QP 46 with a requested chroma offset of 12 reaches for 58, past the limit of 51.
INSTANTIATE_TEST_SUITE_P(Cases, DeblockIntraFfmpeg,
                         ::testing::Values(IntraCase{36, 0, 0, 0, "testsrc"},
                                           IntraCase{40, 2, -1, 3, "testsrc2"},
                                           IntraCase{30, 6, 6, -4, "testsrc2"},
                                           IntraCase{46, -3, 2, 12, "testsrc"},
                                           IntraCase{51, 0, 0, -12, "mandelbrot"}));

}  // namespace
