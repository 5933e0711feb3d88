// Reference marking and reference lists through the decoder object, on synthetic streams: the lists of the
// last slice and the references the buffer holds after each picture, as tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "h264/front/tests/SyntheticCases.h"
#include "h264/front/tests/SyntheticDecoding.h"

namespace {

using h264_test::Frame;
using h264_test::Idr;

SyntheticSps Sps(int numRefFrames) {
    SyntheticSps sps;
    sps.pic_order_cnt_type = 0;
    sps.log2_max_pic_order_cnt_lsb_minus4 = 4;
    sps.num_ref_frames = numRefFrames;
    return sps;
}

SyntheticSlice P(int frameNum, int lsb, int refs, int nalRefIdc = 1) {
    SyntheticSlice s = Frame(frameNum, lsb, nalRefIdc);
    s.slice_type = 0;
    s.num_ref_idx_override = refs - 1;
    return s;
}

SyntheticSlice B(int frameNum, int lsb, int refs, int nalRefIdc = 0) {
    SyntheticSlice s = P(frameNum, lsb, refs, nalRefIdc);
    s.slice_type = 1;
    return s;
}

// "f<FrameNum>" for short-term and "L<LongTermFrameIdx>" for long-term entries, or "p<PicOrderCnt>".
std::string Describe(const DecodedPicture* p, bool byOrder) {
    if (!p) return "null";
    if (byOrder) return "p" + std::to_string(p->PicOrderCnt);
    return p->LongTerm ? "L" + std::to_string(p->LongTermFrameIdx) : "f" + std::to_string(p->FrameNum);
}

std::vector<std::string> List(const H264Decoder& decoder, int list, bool byOrder = false) {
    const DecodingContext& context = decoder.Context(0);
    std::vector<std::string> names;
    for (int i = 0; i < context.lists.length[list]; ++i)
        names.push_back(Describe(context.lists.list[list][i], byOrder));
    return names;
}

std::vector<std::string> References(const H264Decoder& decoder) {
    std::vector<std::string> names;
    for (const FrameStore* store : decoder.Manager()->ShortTermRefs)
        names.push_back("f" + std::to_string(store->FrameNum));
    for (const FrameStore* store : decoder.Manager()->LongTermRefs)
        names.push_back("L" + std::to_string(store->LongTermFrameIdx));
    return names;
}

struct StreamRun {
    std::unique_ptr<H264Decoder> decoder = h264_test::NewDecoder();
    SyntheticStream stream;
    size_t next = 0;

    explicit StreamRun(const SyntheticSps& sps) : stream(sps) { stream.ParameterSets(); }
    // Decodes the slice's access unit (the first one also carries the parameter sets).
    AccessUnit Decode(const SyntheticSlice& slice) {
        stream.Slice(slice);
        AccessUnit last;
        for (; next < stream.AccessUnits().size(); ++next)
            last = h264_test::DecodeUnit(*decoder, stream.AccessUnits()[next]);
        return last;
    }
};

// Frames 0, 1 and 2 decoded as references, in a buffer for three.
void DecodeThreeFrames(StreamRun& run) {
    run.Decode(Idr());
    run.Decode(P(1, 2, 1));
    run.Decode(P(2, 4, 2));
}

TEST(RefListsTest, PListsRunByPicNumDescending) {
    StreamRun run(Sps(3));
    DecodeThreeFrames(run);
    run.Decode(P(3, 6, 3));
    EXPECT_EQ(List(*run.decoder, 0), (std::vector<std::string>{"f2", "f1", "f0"}));
}

// num_ref_frames 1: the buffer keeps one reference more than the stream declares, and the lists hide it.
TEST(RefListsTest, TheExtraReferenceOfTheSlidingWindowStaysOutOfTheLists) {
    StreamRun run(Sps(1));
    run.Decode(Idr());
    for (int n = 1; n <= 4; ++n) {
        run.Decode(P(n, 2 * n, 1));
        EXPECT_EQ(List(*run.decoder, 0), (std::vector<std::string>{"f" + std::to_string(n - 1)})) << n;
    }
    EXPECT_EQ(References(*run.decoder), (std::vector<std::string>{"f2", "f3"}));
}

TEST(RefListsTest, BListsSplitAtTheCurrentOrderCount) {
    StreamRun run(Sps(3));
    run.Decode(Idr());
    run.Decode(P(1, 16, 1));
    run.Decode(B(2, 8, 2, 1));  // a reference B picture between them
    run.Decode(B(3, 4, 3));
    EXPECT_EQ(List(*run.decoder, 0, true), (std::vector<std::string>{"p0", "p8", "p16"}));
    EXPECT_EQ(List(*run.decoder, 1, true), (std::vector<std::string>{"p8", "p16", "p0"}));
}

// All references before the picture: list 1 would equal list 0, so its first two entries are swapped.
TEST(RefListsTest, EqualBListsSwapTheirFirstTwoEntries) {
    StreamRun run(Sps(3));
    run.Decode(Idr());
    run.Decode(P(1, 4, 1));
    run.Decode(B(2, 8, 2));
    EXPECT_EQ(List(*run.decoder, 0, true), (std::vector<std::string>{"p4", "p0"}));
    EXPECT_EQ(List(*run.decoder, 1, true), (std::vector<std::string>{"p0", "p4"}));
}

TEST(RefListsTest, ModificationMovesTheNamedPictureFirst) {
    StreamRun run(Sps(3));
    DecodeThreeFrames(run);
    SyntheticSlice s = P(3, 6, 3);
    s.modification_l0 = {{0, 1}, {3, 0}};  // picNumPred 3 - 2 = 1
    run.Decode(s);
    EXPECT_EQ(List(*run.decoder, 0), (std::vector<std::string>{"f1", "f2", "f0"}));
}

// A modification that names a picture the buffer does not hold refuses the slice instead of leaving a null
// entry for its macroblocks to predict from.
TEST(RefListsTest, ModificationNamingAnAbsentPictureRefusesTheSlice) {
    StreamRun run(Sps(3));
    DecodeThreeFrames(run);
    SyntheticSlice s = P(3, 6, 2);
    s.modification_l0 = {{0, 5}, {3, 0}};  // picNum 3 - 6 = -3 wraps to 13: no such picture
    run.stream.Slice(s);
    const AccessUnit au = h264_test::DecodeUnit(*run.decoder, run.stream.AccessUnits().back());
    EXPECT_EQ(au.status, 0);
    const DecodingContext& context = run.decoder->Context(0);
    EXPECT_NE(context.errorFlag, 0);
    for (int i = 0; i < context.lists.length[0]; ++i)
        EXPECT_NE(context.lists.list[0][i], nullptr) << i;
}

TEST(RefListsTest, TooFewReferencesRefuseTheSlice) {
    StreamRun run(Sps(3));
    run.Decode(Idr());
    run.Decode(P(1, 2, 1));
    run.Decode(P(2, 4, 3));  // two references, three wanted
    EXPECT_NE(run.decoder->Context(0).errorFlag, 0);
}

struct MarkingCase {
    const char* name;
    std::vector<SyntheticSlice> pictures;  // after an IDR picture (frame_num 0)
    std::vector<std::string> references;   // after the last one is finished
};

SyntheticSlice Marked(SyntheticSlice s, std::vector<MmcoOp> ops) {
    s.mmco = std::move(ops);
    return s;
}

TEST(RefListsTest, MemoryManagementOperations) {
    const std::vector<MarkingCase> cases = {
        {"sliding_window",
         {Frame(1, 2), Frame(2, 4), Frame(3, 6), Frame(4, 8), Frame(5, 10)},
         {"f1", "f2", "f3", "f4", "f5"}},
        {"op1_unmarks_short_term", {Frame(1, 2), Marked(Frame(2, 4), {{1, 1, 0}})}, {"f1", "f2"}},
        {"op3_makes_long_term", {Marked(Frame(1, 2), {{3, 0, 0}})}, {"f1", "L0"}},
        {"op6_marks_current",
         {Marked(Frame(1, 2), {{3, 0, 0}}), Marked(Frame(2, 4), {{6, 0, 1}})},
         {"f1", "L0", "L1"}},
        {"op2_unmarks_long_term",
         {Marked(Frame(1, 2), {{3, 0, 0}}), Marked(Frame(2, 4), {{6, 0, 1}}),
          Marked(Frame(3, 6), {{2, 0, 0}})},
         {"f1", "f3", "L1"}},
        {"op4_limits_long_term_indices",
         {Marked(Frame(1, 2), {{3, 0, 0}}), Marked(Frame(2, 4), {{6, 0, 1}}),
          Marked(Frame(3, 6), {{4, 1, 0}})},
         {"f1", "f3", "L0"}},
        {"op5_unmarks_all", {Frame(1, 2), Marked(Frame(2, 4), {{5, 0, 0}})}, {"f0"}},
    };
    for (const MarkingCase& c : cases) {
        StreamRun run(Sps(4));
        run.Decode(Idr());
        for (const SyntheticSlice& s : c.pictures)
            run.Decode(s);
        h264_test::Drain(*run.decoder);  // finishes the last picture
        EXPECT_EQ(References(*run.decoder), c.references) << c.name;
    }
}

TEST(RefListsTest, LongTermIdrAndNoOutputOfPriorPictures) {
    StreamRun run(Sps(4));
    SyntheticSlice idr = Idr();
    idr.long_term_reference_flag = 1;
    run.Decode(idr);
    run.Decode(Frame(1, 2, 0));
    run.Decode(Frame(1, 4, 0));
    SyntheticSlice second = Idr();
    second.idr_pic_id = 1;
    second.no_output_of_prior_pics_flag = 1;
    run.Decode(second);
    EXPECT_EQ(References(*run.decoder),
              (std::vector<std::string>{"L0"}));  // the new IDR picture is not stored yet
    EXPECT_EQ(h264_test::DrainAll(*run.decoder).size(), 1u) << "only the last IDR picture comes out";
    EXPECT_EQ(References(*run.decoder), (std::vector<std::string>{"f0"}));
}

// frame_num jumps from 1 to 5 with gaps allowed: frames 2, 3 and 4 are made up as short-term references
// (the sliding window applied to each) and never output; they rank by age in decode order, so the list
// leaves out frame 1, the extra reference the sliding window keeps.
TEST(RefListsTest, GapsInFrameNumAreFilledWithReferencesNeverOutput) {
    SyntheticSps sps = Sps(3);
    sps.gaps_in_frame_num_value_allowed_flag = 1;
    StreamRun run(sps);
    run.Decode(Idr());
    run.Decode(Frame(1, 2));
    run.Decode(P(5, 10, 3));
    EXPECT_EQ(List(*run.decoder, 0), (std::vector<std::string>{"f4", "f3", "f2"}));
    EXPECT_EQ(h264_test::DrainAll(*run.decoder).size(), 3u);
    EXPECT_EQ(References(*run.decoder), (std::vector<std::string>{"f2", "f3", "f4", "f5"}));
}

// Field pictures: the second field of a reference pair lists the same-parity field of the frame before first,
// then the first field of its own frame (8.2.4.2.5).
TEST(RefListsTest, FieldListsAlternateParities) {
    SyntheticSps sps = Sps(2);
    sps.frame_mbs_only_flag = 0;
    sps.height_map_units = 1;
    StreamRun run(sps);
    auto field = [](int frameNum, int lsb, int bottom, int type, int refs) {
        SyntheticSlice s = P(frameNum, lsb, refs);
        s.slice_type = type;
        s.field = 1;
        s.bottom = bottom;
        return s;
    };
    SyntheticSlice idrTop = field(0, 0, 0, 2, 1);
    idrTop.idr = 1;
    run.Decode(idrTop);
    run.Decode(field(0, 1, 1, 2, 1));
    run.Decode(field(1, 4, 0, 0, 2));
    EXPECT_EQ(List(*run.decoder, 0, true), (std::vector<std::string>{"p0", "p1"}));
    run.Decode(field(1, 5, 1, 0, 3));
    EXPECT_EQ(List(*run.decoder, 0, true), (std::vector<std::string>{"p1", "p4", "p0"}));
}

// A gap longer than the buffer's references: the references afterwards are the last frames of the gap, as if
// every frame of it had been made up and slid through the buffer.
TEST(RefListsTest, ALongGapLeavesItsLastFramesAsReferences) {
    SyntheticSps sps = Sps(2);
    sps.gaps_in_frame_num_value_allowed_flag = 1;
    sps.log2_max_frame_num_minus4 = 4;  // MaxFrameNum 256
    StreamRun run(sps);
    run.Decode(Idr());
    run.Decode(Frame(1, 2));
    run.Decode(P(250, 10, 2));
    EXPECT_EQ(List(*run.decoder, 0), (std::vector<std::string>{"f249", "f248"}));
    EXPECT_EQ(h264_test::DrainAll(*run.decoder).size(), 3u);
    EXPECT_EQ(References(*run.decoder), (std::vector<std::string>{"f248", "f249", "f250"}));
}

// The stores holding references in a stream with fields: "f<FrameNum>:<RefMask>" for short-term ones and
// "L<LongTermFrameIdx>:<LongTermMask>" for long-term ones.
std::vector<std::string> FieldReferences(const H264Decoder& decoder) {
    std::vector<std::string> names;
    for (const FrameStore* store : decoder.Manager()->ShortTermRefs)
        names.push_back("f" + std::to_string(store->FrameNum) + ":" + std::to_string(store->RefMask));
    for (const FrameStore* store : decoder.Manager()->LongTermRefs)
        names.push_back("L" + std::to_string(store->LongTermFrameIdx) + ":" +
                        std::to_string(store->LongTermMask));
    return names;
}

// Marking per field. Picture numbers of fields count both parities: a field of the current parity in frame n
// is 2n + 1, one of the other parity 2n, and CurrPicNum is 2 frame_num + 1.
TEST(RefListsTest, MemoryManagementOperationsOnFields) {
    using h264_test::Field;
    const std::vector<MarkingCase> cases = {
        {"pairs", {Field(1, 4, 0), Field(1, 5, 1)}, {"f0:3", "f1:3"}},
        // Top field of frame 2 unmarks the bottom field of frame 1 (picNum 2 = 5 - 2 - 1).
        {"op1_unmarks_one_field",
         {Field(1, 4, 0), Field(1, 5, 1), Marked(Field(2, 8, 0), {{1, 2, 0}}), Field(2, 9, 1)},
         {"f0:3", "f1:1", "f2:3"}},
        // Each field of frame 1 makes the field of its parity in frame 0 long-term with index 0: the second
        // keeps the first, which already carries the index.
        {"op3_makes_a_long_term_pair",
         {Marked(Field(1, 4, 0), {{3, 1, 0}}), Marked(Field(1, 5, 1), {{3, 1, 0}})},
         {"f1:3", "L0:3"}},
    };
    for (const MarkingCase& c : cases) {
        StreamRun run(h264_test::Fields(Sps(4)));
        run.Decode(h264_test::IdrField(0, 0));
        run.Decode(Field(0, 1, 1));
        for (const SyntheticSlice& s : c.pictures)
            run.Decode(s);
        h264_test::Drain(*run.decoder);
        EXPECT_EQ(FieldReferences(*run.decoder), c.references) << c.name;
    }
}

}  // namespace
