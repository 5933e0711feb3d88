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
#include "h264/pipeline/SliceGroupMap.h"
#include "h264/pipeline/tests/support/ParamSetTrace.h"
#include "h264/pipeline/tests/support/SliceHeaderTrace.h"
#include "h264/tests/support/NalWriter.h"
#include "h264/tests/support/ParamSetWriter.h"
#include "h264/tests/support/PcmPlanes.h"
#include "h264/tests/support/SliceWriter.h"
#include "tests/support/Commands.h"
#include "tests/support/Require.h"
#include "tests/support/TempDir.h"

namespace {

using h264_test::CopyMb;
using h264_test::MbToWrite;
using h264_test::PcmSamples;
using h264_test::Planes;

// A stream being written, with what it must decode to.
struct ExactStream {
    SeqParamSet sps;
    std::vector<PicParamSet> pps;  // indexed by pic_parameter_set_id
    std::vector<uint8_t> bytes;
    std::vector<SliceHeader> headers;  // as written, in stream order
    std::vector<Planes> output;        // the frames in output order
    bool decodable = true;             // ffmpeg decodes no slice groups

    ExactStream(const SeqParamSet& s, const std::vector<PicParamSet>& p) : sps(s), pps(p) {
        if (sps.pic_order_cnt_type != 0) sps.log2_max_pic_order_cnt_lsb_minus4 = 0;  // not in the set
        h264_test::AppendNalUnit(bytes, 3, 7, h264_test::SeqParamSetRbsp(sps));
        for (size_t id = 0; id < pps.size(); ++id) {
            this->pps[id].pic_parameter_set_id = static_cast<int32_t>(id);
            h264_test::AppendNalUnit(bytes, 3, 8, h264_test::PicParamSetRbsp(this->pps[id]));
        }
    }
    const PicParamSet& PpsOf(const SliceHeader& h) const {
        return pps[static_cast<size_t>(h.pic_parameter_set_id)];
    }
    int Width() const { return 16 * (sps.pic_width_in_mbs_minus1 + 1); }
    int Height() const {
        return 16 * (sps.pic_height_in_map_units_minus1 + 1) * (2 - sps.frame_mbs_only_flag);
    }

    // One slice: the macroblocks in slice order, each I_PCM (taking its samples from `pcm`, of the frame or
    // of the slice's field) when isPcm says so, else skipped.
    template <typename IsPcm>
    void Slice(const SliceHeader& h, const std::vector<int>& mbAddrs, const Planes& pcm, IsPcm isPcm) {
        const int columns = sps.pic_width_in_mbs_minus1 + 1;
        std::vector<PcmSamples> samples;
        samples.reserve(mbAddrs.size());
        std::vector<MbToWrite> mbs;
        for (const int addr : mbAddrs) {
            if (!isPcm(addr)) {
                mbs.push_back({});
                continue;
            }
            samples.push_back(h264_test::SamplesOf(pcm, addr % columns, addr / columns, h.structure));
            mbs.push_back({&samples.back()});
        }
        BitWriter w;
        h264_test::WriteSliceHeader(w, h, sps, PpsOf(h));
        h264_test::WriteSliceData(w, h.slice_type, mbs);
        h264_test::AppendNalUnit(bytes, h.nal_ref_idc, h.nal_unit_type, w.Bytes());
        headers.push_back(h);
    }
    // A whole picture as one slice.
    template <typename IsPcm>
    void Picture(const SliceHeader& h, const Planes& pcm, IsPcm isPcm) {
        const int mbs = (sps.pic_width_in_mbs_minus1 + 1) * (sps.pic_height_in_map_units_minus1 + 1) *
                        (sps.frame_mbs_only_flag ? 1 : 2) / (h.field_pic_flag ? 2 : 1);
        std::vector<int> addrs(static_cast<size_t>(mbs));
        for (int i = 0; i < mbs; ++i)
            addrs[static_cast<size_t>(i)] = i;
        Slice(h, addrs, pcm, isPcm);
    }
};

bool AllMbs(int) {
    return true;
}
bool NoMb(int) {
    return false;
}

SeqParamSet Sps(int profile, int widthInMbs, int heightInMapUnits) {
    SeqParamSet s;
    s.valid = 1;
    s.profile_idc = profile;
    s.level_idc = 30;
    s.frame_mbs_only_flag = 1;
    s.pic_width_in_mbs_minus1 = widthInMbs - 1;
    s.pic_height_in_map_units_minus1 = heightInMapUnits - 1;
    s.log2_max_frame_num_minus4 = 0;
    s.log2_max_pic_order_cnt_lsb_minus4 = 2;
    s.num_ref_frames = 4;
    s.direct_8x8_inference_flag = 1;
    return s;
}

PicParamSet Pps() {
    PicParamSet p;
    p.valid = 1;
    p.deblocking_filter_control_present_flag =
        1;  // every slice turns the loop filter off: samples stay exact
    return p;
}

SliceHeader Header(int32_t slice_type, int nal_unit_type, int nal_ref_idc, int frame_num, int poc_lsb) {
    SliceHeader h;
    h.nal_unit_type = nal_unit_type;
    h.nal_ref_idc = nal_ref_idc;
    h.idr = nal_unit_type == 5;
    h.slice_type = slice_type;
    h.raw_slice_type = slice_type + 5;  // every slice of the picture has this type
    h.frame_num = frame_num;
    h.pic_order_cnt_lsb = poc_lsb;
    h.disable_deblocking_filter_idc = 1;
    return h;
}

SliceHeader FieldHeader(int32_t slice_type, int nal_unit_type, int frame_num, int poc_lsb, bool bottom) {
    SliceHeader h = Header(slice_type, nal_unit_type, 1, frame_num, poc_lsb);
    h.field_pic_flag = 1;
    h.bottom_field_flag = bottom;
    h.structure = bottom ? 2 : 1;
    return h;
}

void Modify(SliceHeader& h, std::vector<RefPicListCommand> commands) {
    commands.push_back({3, 0, 0});
    h.ref_pic_list_modification_flag[0] = 1;
    h.ref_pic_list_modification[0] = commands;
}

void Mark(SliceHeader& h, std::vector<MmcoCommand> commands) {
    commands.push_back({});
    h.adaptive_ref_pic_marking_mode_flag = 1;
    h.mmco = commands;
}

MmcoCommand Mmco(int op, int value, int idx = 0) {
    MmcoCommand c;
    c.memory_management_control_operation = op;
    c.difference_of_pic_nums_minus1 = op == 1 || op == 3 ? value : 0;
    c.long_term_pic_num = op == 2 ? value : 0;
    c.long_term_frame_idx = op == 3 ? idx : op == 6 ? value : 0;
    c.max_long_term_frame_idx_plus1 = op == 4 ? value : 0;
    return c;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Our parsers read back exactly what was written.
void ExpectOurParsersReadBack(const ExactStream& s, const std::string& name) {
    int slice = 0;
    std::vector<uint8_t> bytes = s.bytes;  // the NAL unit reader works in place
    SeqParamSet spsStore[kMaxSeqParamSets];
    std::vector<PicParamSet> ppsStore(kMaxPicParamSets);
    ForEachNalUnit(bytes.data(), static_cast<int32_t>(bytes.size()), [&](const NalUnit& unit) {
        if (unit.nal_unit_type == 7) {
            SeqParamSet& sps = spsStore[0];
            ASSERT_EQ(ReadSeqParamSetUnit(unit.data, unit.payloadSize, sps), 0) << name;
            EXPECT_EQ(h264_test::FieldsOf(sps, unit), h264_test::FieldsOf(s.sps, unit)) << name;
        } else if (unit.nal_unit_type == 8) {
            PicParamSet pps;
            ASSERT_EQ(ReadPicParamSetUnit(unit.data, unit.payloadSize, pps), 0) << name;
            ASSERT_LT(size_t(pps.pic_parameter_set_id), s.pps.size()) << name;
            const PicParamSet& written = s.pps[size_t(pps.pic_parameter_set_id)];
            EXPECT_EQ(h264_test::FieldsOf(pps, unit), h264_test::FieldsOf(written, unit)) << name;
            EXPECT_EQ(pps.slice_group_id, written.slice_group_id) << name;
            ppsStore[size_t(pps.pic_parameter_set_id)] = pps;
        } else {
            SliceHeader h;
            ASSERT_EQ(ReadSliceHeaderUnit(unit.data, unit.payloadSize, spsStore, ppsStore.data(), h), 0)
                << name << " slice " << slice;
            const SliceHeader& written = s.headers[static_cast<size_t>(slice)];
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
    NalUnit spsUnit{};
    std::vector<NalUnit> ppsUnits;
    std::vector<uint8_t> bytes = s.bytes;
    ForEachNalUnit(bytes.data(), static_cast<int32_t>(bytes.size()), [&](const NalUnit& unit) {
        if (unit.nal_unit_type == 7) spsUnit = unit;
        if (unit.nal_unit_type == 8) ppsUnits.push_back(unit);
    });
    ASSERT_EQ(trace.sps.size(), 1u) << name;
    ASSERT_EQ(trace.pps.size(), s.pps.size()) << name;
    h264_test::CompareFields(trace.sps[0], h264_test::FieldsOf(s.sps, spsUnit), h264_test::kIgnoredSps,
                             name + " SPS");
    for (size_t i = 0; i < s.pps.size(); ++i)
        h264_test::CompareFields(trace.pps[i], h264_test::FieldsOf(s.pps[i], ppsUnits[i]),
                                 h264_test::kIgnoredPps, name + " PPS " + std::to_string(i));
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
    const auto result = test_support::RunCommand(
        "ffmpeg -hide_banner -nostdin -v error -strict 1 -threads 1 -i " + test_support::Quote(file) +
        " -vsync passthrough -f rawvideo -pix_fmt yuv420p -y " + test_support::Quote(yuv));
    ASSERT_TRUE(result.Ok()) << name << ": " << result.errors;
    const std::vector<uint8_t> decoded = ReadFile(yuv);
    const size_t frameSize = size_t(s.Width()) * s.Height() * 3 / 2;
    ASSERT_EQ(decoded.size(), frameSize * s.output.size()) << name << ": " << result.errors;
    for (size_t i = 0; i < s.output.size(); ++i) {
        const std::vector<uint8_t> expected = s.output[i].Raw();
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), decoded.begin() + long(i * frameSize)))
            << name << ": output frame " << i;
    }
}

void Check(const ExactStream& s, const std::string& name) {
    if (!test_support::HaveProgram("ffmpeg")) VISTRELLE_FAIL_MISSING("ffmpeg is not installed");
    test_support::TempDir dir("h264-writer");
    const std::string file = dir.Path() + "/" + name + ".264";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(s.bytes.data()), long(s.bytes.size()));
    ExpectOurParsersReadBack(s, name);
    ExpectFfmpegTraceMatches(s, file, name);
    if (s.decodable) ExpectFfmpegDecodesExactly(s, file, dir.Path(), name);
}

TEST(SyntaxWriterTest, IntraPcmAndSkippedPicturesDecodeExactly) {
    ExactStream s(Sps(66, 3, 2), {Pps()});
    const Planes a = Planes::Random(48, 32, 1), b = Planes::Random(48, 32, 2);
    s.Picture(Header(kSliceI, 5, 1, 0, 0), a, AllMbs);
    SliceHeader p = Header(kSliceP, 1, 1, 1, 2);
    s.Picture(p, b, [](int addr) { return addr == 1 || addr == 5; });  // two I_PCM among skip runs
    Planes mixed = a;
    CopyMb(b, mixed, 1, 0, 0);
    CopyMb(b, mixed, 2, 1, 0);
    s.Picture(Header(kSliceP, 1, 0, 2, 4), b, NoMb);  // a non-reference copy of the picture before
    s.output = {a, mixed, mixed};
    Check(s, "pcm_skip");
}

TEST(SyntaxWriterTest, LongTermReferencesAndEveryMemoryManagementOperation) {
    ExactStream s(Sps(66, 3, 2), {Pps()});
    const Planes a = Planes::Random(48, 32, 11), b = Planes::Random(48, 32, 12),
                 c = Planes::Random(48, 32, 13);
    Planes aWithC = a;
    CopyMb(c, aWithC, 0, 0, 0);
    s.Picture(Header(kSliceI, 5, 1, 0, 0), a, AllMbs);
    // b becomes long-term frame 0 (MaxLongTermFrameIdx 1 first).
    SliceHeader h = Header(kSliceP, 1, 1, 1, 2);
    Mark(h, {Mmco(4, 2), Mmco(6, 0)});
    s.Picture(h, b, AllMbs);
    // Short-term references come first: a.
    s.Picture(Header(kSliceP, 1, 1, 2, 4), a, NoMb);
    // The long-term picture 0 moved to the front: b; then a (PicNum 0) becomes long-term frame 1.
    h = Header(kSliceP, 1, 1, 3, 6);
    Modify(h, {{2, 0, 0}});
    Mark(h, {Mmco(3, 2, 1)});
    s.Picture(h, b, NoMb);
    // Long-term picture 1 (a) in front; then b stops being a long-term reference and the copy of a made by
    // frame_num 2 (PicNum 2) a short-term one.
    h = Header(kSliceP, 1, 1, 4, 8);
    Modify(h, {{2, 0, 1}});
    Mark(h, {Mmco(2, 0), Mmco(1, 1)});
    s.Picture(h, b, NoMb);
    // The latest short-term reference (frame_num 4, a copy of a) with one I_PCM macroblock; then every
    // reference is dropped and the counts start again.
    h = Header(kSliceP, 1, 1, 5, 10);
    Mark(h, {Mmco(5, 0)});
    s.Picture(h, c, [](int addr) { return addr == 0; });
    s.Picture(Header(kSliceP, 1, 1, 1, 2), a, NoMb);
    h = Header(kSliceP, 1, 1, 2, 4);
    Mark(h, {Mmco(4, 0)});
    s.Picture(h, a, NoMb);
    s.output = {a, b, a, b, a, aWithC, aWithC, aWithC};
    Check(s, "long_term_mmco");
}

TEST(SyntaxWriterTest, FieldPicturesPredictFromTheFieldsOfTheirParity) {
    SeqParamSet sps = Sps(77, 3, 2);
    sps.frame_mbs_only_flag = 0;
    ExactStream s(sps, {Pps()});
    const Planes a = Planes::Random(48, 64, 21), b = Planes::Random(48, 64, 22),
                 c = Planes::Random(48, 64, 23);
    s.Picture(FieldHeader(kSliceI, 5, 0, 0, false), a, AllMbs);
    s.Picture(FieldHeader(kSliceI, 1, 0, 1, true), a, AllMbs);
    // The top field gets b; the bottom field copies the bottom field of the frame before.
    s.Picture(FieldHeader(kSliceP, 1, 1, 4, false), b, AllMbs);
    s.Picture(FieldHeader(kSliceP, 1, 1, 5, true), b, NoMb);
    // The top field copies b's top field; the bottom field gets c.
    s.Picture(FieldHeader(kSliceP, 1, 2, 8, false), c, NoMb);
    s.Picture(FieldHeader(kSliceP, 1, 2, 9, true), c, AllMbs);
    Planes bTopABottom = a, bTopCBottom = c;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            CopyMb(b, bTopABottom, x, y, 1);
            CopyMb(b, bTopCBottom, x, y, 1);
        }
    s.output = {a, bTopABottom, bTopCBottom};
    Check(s, "paff_fields");
}

// Sorting the pictures by the order counts that our slice context decodes gives the expected output order.
void ExpectOurOrderCounts(const ExactStream& s, const std::vector<int>& outputOrder) {
    std::vector<uint8_t> bytes = s.bytes;
    SeqParamSet spsStore[kMaxSeqParamSets];
    std::vector<PicParamSet> ppsStore(kMaxPicParamSets);
    SliceContext context;
    std::vector<std::pair<int32_t, int>> pictures;
    ForEachNalUnit(bytes.data(), static_cast<int32_t>(bytes.size()), [&](const NalUnit& unit) {
        if (unit.nal_unit_type == 7) ReadSeqParamSetUnit(unit.data, unit.payloadSize, spsStore[0]);
        if (unit.nal_unit_type == 8) {
            PicParamSet pps;
            if (ReadPicParamSetUnit(unit.data, unit.payloadSize, pps) == 0)
                ppsStore[size_t(pps.pic_parameter_set_id)] = pps;
        }
        if (unit.nal_unit_type != 1 && unit.nal_unit_type != 5) return;
        ASSERT_GE(StartSlice(context, unit.data, unit.payloadSize, spsStore, ppsStore.data()), 0);
        pictures.push_back({context.order.PicOrderCnt, static_cast<int>(pictures.size())});
    });
    std::sort(pictures.begin(), pictures.end());
    std::vector<int> ours;
    for (const auto& picture : pictures)
        ours.push_back(picture.second);
    EXPECT_EQ(ours, outputOrder);
}

TEST(SyntaxWriterTest, OrderCountType1PutsNonReferencePicturesBetweenReferences) {
    SeqParamSet sps = Sps(66, 3, 2);
    sps.pic_order_cnt_type = 1;
    sps.offset_for_non_ref_pic = -2;
    sps.num_ref_frames_in_pic_order_cnt_cycle = 1;
    sps.offset_for_ref_frame[0] = 4;
    ExactStream s(sps, {Pps()});
    const Planes a = Planes::Random(48, 32, 31), b = Planes::Random(48, 32, 32),
                 c = Planes::Random(48, 32, 33), e = Planes::Random(48, 32, 34);
    Planes bWithE = b;
    CopyMb(e, bWithE, 0, 0, 0);
    // Order counts 0, 4, 2, 8, 6 and 14 (the last with delta_pic_order_cnt[0] 2).
    s.Picture(Header(kSliceI, 5, 1, 0, 0), a, AllMbs);
    s.Picture(Header(kSliceP, 1, 1, 1, 0), b, AllMbs);
    s.Picture(Header(kSliceP, 1, 0, 2, 0), c, AllMbs);
    s.Picture(Header(kSliceP, 1, 1, 2, 0), b, NoMb);
    s.Picture(Header(kSliceP, 1, 0, 3, 0), e, [](int addr) { return addr == 0; });
    SliceHeader h = Header(kSliceP, 1, 1, 3, 0);
    h.delta_pic_order_cnt[0] = 2;
    s.Picture(h, b, NoMb);
    s.output = {a, c, b, bWithE, b, b};
    ExpectOurOrderCounts(s, {0, 2, 1, 4, 3, 5});
    Check(s, "poc_type1");
}

TEST(SyntaxWriterTest, GapsInFrameNumLeaveTheEarlierReferencesInPlace) {
    SeqParamSet sps = Sps(66, 3, 2);
    sps.gaps_in_frame_num_value_allowed_flag = 1;
    sps.pic_order_cnt_type = 2;
    ExactStream s(sps, {Pps()});
    const Planes a = Planes::Random(48, 32, 41), b = Planes::Random(48, 32, 42);
    s.Picture(Header(kSliceI, 5, 1, 0, 0), a, AllMbs);
    s.Picture(Header(kSliceP, 1, 1, 1, 0), b, AllMbs);
    // frame_num 2 and 3 are missing; the first picture (PicNum 0 = 4 - (3 + 1)) is moved to the front.
    SliceHeader h = Header(kSliceP, 1, 1, 4, 0);
    Modify(h, {{0, 3, 0}});
    s.Picture(h, b, NoMb);
    s.Picture(Header(kSliceP, 1, 1, 5, 0), b, NoMb);
    s.output = {a, b, a, a};
    Check(s, "frame_num_gap");
}

// The slice groups of a picture parameter set of each map type on a 4x3 picture.
std::vector<std::pair<std::string, PicParamSet>> SliceGroupSets() {
    std::vector<std::pair<std::string, PicParamSet>> sets;
    PicParamSet p = Pps();
    p.num_slice_groups_minus1 = 2;
    p.slice_group_map_type = 0;
    p.run_length_minus1[0] = 1;
    p.run_length_minus1[1] = 2;
    p.run_length_minus1[2] = 0;
    sets.emplace_back("slice_groups_interleaved", p);
    p.slice_group_map_type = 1;
    sets.emplace_back("slice_groups_dispersed", p);
    p.slice_group_map_type = 2;
    p.top_left[0] = 5;
    p.bottom_right[0] = 6;
    p.top_left[1] = 0;
    p.bottom_right[1] = 9;
    sets.emplace_back("slice_groups_foreground", p);
    p.num_slice_groups_minus1 = 1;
    p.slice_group_change_rate_minus1 = 1;
    const char* evolving[] = {"slice_groups_box_out", "slice_groups_raster", "slice_groups_wipe"};
    for (int type = 3; type <= 5; ++type) {
        p.slice_group_map_type = type;
        p.slice_group_change_direction_flag = type == 4;
        sets.emplace_back(evolving[type - 3], p);
    }
    p.slice_group_map_type = 6;
    p.num_slice_groups_minus1 = 2;
    p.pic_size_in_map_units_minus1 = 11;
    p.slice_group_id = {2, 0, 1, 1, 0, 2, 2, 0, 1, 0, 0, 2};
    sets.emplace_back("slice_groups_explicit", p);
    return sets;
}

TEST(SyntaxWriterTest, SliceGroupsOfEveryMapType) {
    const Planes a = Planes::Random(64, 48, 51), b = Planes::Random(64, 48, 52);
    for (const auto& [name, groups] : SliceGroupSets()) {
        // Set 0 has the slice groups; set 1 has none, for a first picture that ffmpeg (which decodes no
        // slice groups) takes the picture size from.
        ExactStream s(Sps(66, 4, 3), {groups, Pps()});
        s.decodable = false;
        SliceHeader idr = Header(kSliceI, 5, 1, 0, 0);
        idr.pic_parameter_set_id = 1;
        s.Picture(idr, a, AllMbs);
        // An I picture and a P picture (the evolving maps at another change cycle), one slice per group, each
        // group's macroblocks in the order of the slice-group map.
        for (int picture = 0; picture < 2; ++picture) {
            SliceGroupMap map;
            const int cycle = 1 + 2 * picture;
            ASSERT_TRUE(map.Build(s.sps, groups, cycle)) << name;
            for (int group = 0; group <= groups.num_slice_groups_minus1; ++group) {
                int first = 0;
                while (first < 12 && map.SliceGroupOfMb(first, 0, 0) != group)
                    ++first;
                std::vector<int> addrs;
                for (int addr = first; addr < 12; addr = map.NextMbAddress(addr, 12, 0, 0))
                    addrs.push_back(addr);
                if (addrs.empty()) continue;
                SliceHeader h = Header(picture == 0 ? kSliceI : kSliceP, 1, 1, 1 + picture, 2 + 2 * picture);
                h.first_mb_in_slice = addrs.front();
                const bool evolving = groups.slice_group_map_type >= 3 && groups.slice_group_map_type <= 5;
                h.slice_group_change_cycle = evolving ? cycle : 0;
                s.Slice(h, addrs, picture == 0 ? a : b,
                        [&](int addr) { return picture == 0 || addr % 3 == 0; });
            }
        }
        Check(s, name);
    }
}

}  // namespace
