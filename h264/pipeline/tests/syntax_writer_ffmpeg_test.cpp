// Streams written with the test syntax writer (h264/tests/support), whose decoded pictures are known
// exactly: I_PCM macroblocks carry their samples and P_Skip macroblocks copy RefPicList0[0]. Each stream is
// read back by our parsers and by ffmpeg's header trace (every field equal to what was written), and ffmpeg
// decodes it to exactly the expected frames in the expected order. The streams cover what x264 does not make:
// field pictures, slice groups of every map type, long-term references with memory management operations 1
// to 6, picture order count type 1 and gaps in frame_num.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/SliceContext.h"
#include "h264/front/syntax/SliceHeader.h"
#include "h264/pipeline/NalUnitReader.h"
#include "h264/pipeline/tests/support/ParamSetTrace.h"
#include "h264/pipeline/tests/support/SliceHeaderTrace.h"
#include "h264/tests/support/ExactStreams.h"
#include "tests/support/Commands.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace {

using h264_test::ExactStream;

// A file that cannot be opened gives an empty vector, which the caller's size check then reports.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Our parsers read back exactly what was written.
void ExpectOurParsersReadBack(const ExactStream& s, const std::string& name) {
    // Counts the slices read so far and thereby selects the written header: slices and s.headers
    // are matched by position.
    int slice = 0;
    std::vector<uint8_t> bytes = s.bytes;  // the NAL unit reader works in place
    SeqParamSet spsStore[kMaxSeqParamSets];
    std::vector<PicParamSet> ppsStore(kMaxPicParamSets);
    // An ASSERT inside the lambda leaves only the lambda, so the walk goes on with the next unit.
    // A slice that fails to parse is not counted, and the total at the end shows it.
    ForEachNalUnit(bytes.data(), static_cast<int32_t>(bytes.size()), [&](const NalUnit& unit) {
        if (unit.nal_unit_type == 7) {
            SeqParamSet& sps = spsStore[0];
            ASSERT_EQ(ReadSeqParamSetUnit(unit.data, unit.payloadSize, sps), 0) << name;
            // Both maps take the header entries from the same unit, so those agree by
            // construction; what is tested here is the fields of the record.
            EXPECT_EQ(h264_test::FieldsOf(sps, unit), h264_test::FieldsOf(s.sps, unit)) << name;
        } else if (unit.nal_unit_type == 8) {
            PicParamSet pps;
            ASSERT_EQ(ReadPicParamSetUnit(unit.data, unit.payloadSize, pps), 0) << name;
            // The parsed id is used as an index into the written sets, so it is checked first.
            ASSERT_LT(size_t(pps.pic_parameter_set_id), s.pps.size()) << name;
            const PicParamSet& written = s.pps[size_t(pps.pic_parameter_set_id)];
            EXPECT_EQ(h264_test::FieldsOf(pps, unit), h264_test::FieldsOf(written, unit)) << name;
            // FieldsOf lists the group ids only for map type 6; this compares them for every type.
            EXPECT_EQ(pps.slice_group_id, written.slice_group_id) << name;
            // Kept for the slices that follow, which are parsed against these stores. Parameter
            // sets therefore have to come before the slices that use them.
            ppsStore[size_t(pps.pic_parameter_set_id)] = pps;
        } else {
            // Every unit that is not a parameter set is read as a slice, so a stream with other
            // unit types, such as a delimiter, does not suit this function.
            SliceHeader h;
            ASSERT_EQ(ReadSliceHeaderUnit(unit.data, unit.payloadSize, spsStore, ppsStore.data(), h), 0)
                << name << " slice " << slice;
            const SliceHeader& written = s.headers[static_cast<size_t>(slice)];
            // Both sides are expanded with the written parameter sets, so a difference can only
            // come from the slice header itself.
            EXPECT_EQ(h264_test::ElementsOf(h, s.sps, s.PpsOf(written)),
                      h264_test::ElementsOf(written, s.sps, s.PpsOf(written)))
                << name << " slice " << slice;
            ++slice;
        }
    });
    EXPECT_EQ(slice, static_cast<int>(s.headers.size())) << name;
}

// ffmpeg's trace names every field as it was written.
void ExpectFfmpegTraceMatches(const ExactStream& s, const std::string& file, const std::string& name) {
    const h264_test::Trace trace = h264_test::TraceHeaders(file);
    // The units are collected because FieldsOf needs their header values, which the records in s
    // do not hold.
    NalUnit spsUnit{};
    std::vector<NalUnit> ppsUnits;
    std::vector<uint8_t> bytes = s.bytes;
    ForEachNalUnit(bytes.data(), static_cast<int32_t>(bytes.size()), [&](const NalUnit& unit) {
        if (unit.nal_unit_type == 7) spsUnit = unit;
        if (unit.nal_unit_type == 8) ppsUnits.push_back(unit);
    });
    // Counts are asserted before anything is indexed. The traced sets, the collected units and
    // s.pps are then matched by position, so the sets must appear in the stream in the order of
    // s.pps.
    ASSERT_EQ(trace.sps.size(), 1u) << name;
    ASSERT_EQ(trace.pps.size(), s.pps.size()) << name;
    h264_test::CompareFields(trace.sps[0], h264_test::FieldsOf(s.sps, spsUnit), h264_test::kIgnoredSps,
                             name + " SPS");
    for (size_t i = 0; i < s.pps.size(); ++i)
        h264_test::CompareFields(trace.pps[i], h264_test::FieldsOf(s.pps[i], ppsUnits[i]),
                                 h264_test::kIgnoredPps, name + " PPS " + std::to_string(i));
    // This runs ffmpeg a second time, as the slice headers are collected by a separate pass over
    // the trace.
    const std::vector<h264_test::Elements> slices = h264_test::TraceSliceHeaders(file);
    ASSERT_EQ(slices.size(), s.headers.size()) << name;
    for (size_t i = 0; i < slices.size(); ++i)
        EXPECT_EQ(slices[i], h264_test::ElementsOf(s.headers[i], s.sps, s.PpsOf(s.headers[i])))
            << name << " slice " << i;
}

// ffmpeg decodes exactly the expected frames, in order.
void ExpectFfmpegDecodesExactly(const ExactStream& s, const std::string& file, const std::string& dir,
                                const std::string& name) {
    const std::string yuv = dir + "/" + name + ".yuv";
    // With passthrough each decoded frame is written once; otherwise ffmpeg could repeat or drop
    // frames to fit the timestamps, and the frame count below would not hold.
    const auto result = test_support::RunCommand(
        "ffmpeg -hide_banner -nostdin -v error -strict 1 -threads 1 -i " + test_support::Quote(file) +
        " -vsync passthrough -f rawvideo -pix_fmt yuv420p -y " + test_support::Quote(yuv));
    ASSERT_TRUE(result.Ok()) << name << ": " << result.errors;
    const std::vector<uint8_t> decoded = ReadFile(yuv);
    // In 4:2:0 the two chroma planes together add half the luma size: a 16x16 frame takes 16 * 16
    // * 3 / 2 = 384 bytes.
    const size_t frameSize = size_t(s.Width()) * s.Height() * 3 / 2;
    // This has to be fatal: the loop below reads from decoded at offsets that exist only if the
    // size is right.
    ASSERT_EQ(decoded.size(), frameSize * s.output.size()) << name << ": " << result.errors;
    for (size_t i = 0; i < s.output.size(); ++i) {
        const std::vector<uint8_t> expected = s.output[i].Raw();
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), decoded.begin() + long(i * frameSize)))
            << name << ": output frame " << i;
    }
}

// The directory object lives until the end of the function, so the stream and the decoded file
// stay available to all the steps.
void Check(const ExactStream& s, const std::string& name) {
    if (!test_support::HaveProgram("ffmpeg")) VISTRELLE_FAIL_MISSING("ffmpeg is not installed");
    test_support::TempDir dir("h264-writer");
    const std::string file = dir.Path() + "/" + name + ".264";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before ffmpeg opens it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(s.bytes.data()), long(s.bytes.size()));
    ExpectOurParsersReadBack(s, name);
    ExpectFfmpegTraceMatches(s, file, name);
    // A stream marked as not decodable is still checked through our parsers and the trace.
    if (s.decodable) ExpectFfmpegDecodesExactly(s, file, dir.Path(), name);
}

TEST(SyntaxWriterTest, IntraPcmAndSkippedPicturesDecodeExactly) {
    const ExactStream s = h264_test::PcmSkipStream();
    Check(s, "pcm_skip");
}

TEST(SyntaxWriterTest, LongTermReferencesAndEveryMemoryManagementOperation) {
    const ExactStream s = h264_test::LongTermMmcoStream();
    Check(s, "long_term_mmco");
}

TEST(SyntaxWriterTest, FieldPicturesPredictFromTheFieldsOfTheirParity) {
    const ExactStream s = h264_test::FieldPicturesStream();
    Check(s, "paff_fields");
}

TEST(SyntaxWriterTest, LongTermFieldsAreChosenAndDroppedByParity) {
    const ExactStream s = h264_test::FieldLongTermStream();
    Check(s, "paff_long_term");
}

// Sorting the pictures by the order counts that our slice context decodes gives the expected output order.
void ExpectOurOrderCounts(const ExactStream& s, const std::vector<int>& outputOrder) {
    std::vector<uint8_t> bytes = s.bytes;
    SeqParamSet spsStore[kMaxSeqParamSets];
    std::vector<PicParamSet> ppsStore(kMaxPicParamSets);
    // One context serves the whole stream: type 1 order counts depend on the frame numbers of
    // earlier pictures, so the slices have to be started in decoding order.
    SliceContext context;
    std::vector<std::pair<int32_t, int>> pictures;
    ForEachNalUnit(bytes.data(), static_cast<int32_t>(bytes.size()), [&](const NalUnit& unit) {
        // Parse results are not asserted here, because Check covers the parameter sets of the same
        // stream.
        if (unit.nal_unit_type == 7) ReadSeqParamSetUnit(unit.data, unit.payloadSize, spsStore[0]);
        if (unit.nal_unit_type == 8) {
            PicParamSet pps;
            if (ReadPicParamSetUnit(unit.data, unit.payloadSize, pps) == 0)
                ppsStore[size_t(pps.pic_parameter_set_id)] = pps;
        }
        // Each slice unit is entered as a picture of its own, so this function fits streams with
        // one slice per picture.
        if (unit.nal_unit_type != 1 && unit.nal_unit_type != 5) return;
        ASSERT_GE(StartSlice(context, unit.data, unit.payloadSize, spsStore, ppsStore.data()), 0);
        pictures.push_back({context.order.PicOrderCnt, static_cast<int>(pictures.size())});
    });
    // Pairs sort by order count first and then by decoding index. Counts 0, 4, 2 in decoding order
    // become (0, 0), (2, 2), (4, 1), which gives the output order 0, 2, 1.
    std::sort(pictures.begin(), pictures.end());
    std::vector<int> ours;
    for (const auto& picture : pictures)
        ours.push_back(picture.second);
    EXPECT_EQ(ours, outputOrder);
}

TEST(SyntaxWriterTest, OrderCountType1PutsNonReferencePicturesBetweenReferences) {
    const ExactStream s = h264_test::OrderCountType1Stream();
    // The numbers are decoding indices in output order: picture 2 is decoded after picture 1 but
    // shown before it, and likewise 4 before 3.
    ExpectOurOrderCounts(s, {0, 2, 1, 4, 3, 5});
    Check(s, "poc_type1");
}

TEST(SyntaxWriterTest, GapsInFrameNumLeaveTheEarlierReferencesInPlace) {
    const ExactStream s = h264_test::FrameNumGapStream();
    Check(s, "frame_num_gap");
}

TEST(SyntaxWriterTest, SliceGroupsOfEveryMapType) {
    for (const auto& [name, s] : h264_test::SliceGroupStreams())
        Check(s, name);
}

}  // namespace
