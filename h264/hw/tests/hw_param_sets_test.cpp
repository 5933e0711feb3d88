/*
 * Checks how a NAL unit is taken apart and how the parameter sets inside it are stored and
 * activated. Sets are built as structures, written to bits by the test writer and passed through
 * the same loading step before being parsed, so each test covers the way from bytes to stored set.
 * Storing and activating are separate steps: a picture set is stored without regard to its
 * sequence set, and whether the two fit together is settled on activation.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "h264/front/syntax/BitReader.h"
#include "h264/hw/HwNalUnit.h"
#include "h264/hw/HwParamSets.h"
#include "h264/tests/support/NalWriter.h"
#include "h264/tests/support/ParamSetWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(HwNalUnit, RemovesEmulationPreventionExceptAtTheVeryEnd) {
    // A 3 is dropped only after two zeros and with a byte behind it. The second case drops two of
    // them in a row, the third keeps the 3 that ends the unit, and the fourth keeps a 3 with a
    // single zero before it.
    const std::pair<Bytes, Bytes> cases[] = {
        {{0, 0, 1, 0x65, 0xAA, 0, 0, 3, 1, 0xBB}, {0, 0, 1, 0x65, 0xAA, 0, 0, 1, 0xBB}},
        {{0, 0, 1, 0x65, 0, 0, 3, 0, 0, 3, 2, 7}, {0, 0, 1, 0x65, 0, 0, 0, 0, 2, 7}},
        {{0, 0, 1, 0x65, 0xAA, 0, 0, 3}, {0, 0, 1, 0x65, 0xAA, 0, 0, 3}},
        {{0, 0, 1, 0x65, 0, 3, 0, 0x11}, {0, 0, 1, 0x65, 0, 3, 0, 0x11}},
    };
    for (const auto& [in, out] : cases) {
        // The removal works in place, so each case is run on a copy.
        Bytes unit = in;
        RemoveEmulationPrevention(unit);
        EXPECT_EQ(unit, out);
    }
}

TEST(HwNalUnit, ReadsTheHeaderAfterAnyStartCode) {
    struct Case {
        Bytes unit;
        int32_t at, ref, type;
    };
    // The position is that of the header byte, behind the start code, or -1 when none is accepted.
    // 0x67 reads as nal_ref_idc 3 and type 7; 0x81 is refused because the forbidden bit comes with
    // a type other than 0.
    const Case cases[] = {
        {{0, 0, 1, 0x67, 0x42}, 3, 3, 7},  {{0, 0, 0, 0, 1, 0x65, 0x88}, 5, 3, 5},
        {{0, 0, 1, 0x80, 0x11}, 3, 0, 0},  // the forbidden bit alone is let through (type 0, ignored)
        {{0, 0, 1, 0x81, 0x11}, -1, 0, 0}, {{0, 1, 0x65, 0x88}, -1, 0, 0},
        {{0, 0, 0, 0}, -1, 0, 0},
    };
    for (const Case& c : cases) {
        HwNalHeader header;
        EXPECT_EQ(FindNalHeader(c.unit, header), c.at);
        if (c.at < 0) continue;
        EXPECT_EQ(header.nal_ref_idc, c.ref);
        EXPECT_EQ(header.nal_unit_type, c.type);
    }
}

// Feeds one parameter-set NAL unit (written by the test writer) to the sets as the decoder does.
int Feed(HwParamSets& sets, int type, const Bytes& rbsp) {
    Bytes stream;
    h264_test::AppendNalUnit(stream, 3, type, rbsp);
    Bytes unit;
    HwNalHeader header;
    BitReader reader;
    const uint8_t* payload = nullptr;
    int32_t payloadSize = 0;
    EXPECT_TRUE(LoadNalUnit(stream.data(), static_cast<int32_t>(stream.size()), unit, header, reader,
                            &payload, &payloadSize));
    // A picture set also needs the raw payload and its size besides the reader; a sequence set is
    // parsed from the reader alone.
    return type == 7 ? sets.ParseSeqParamSet(reader) : sets.ParsePicParamSet(reader, payload, payloadSize);
}

SeqParamSet Sequence(int id = 0) {
    SeqParamSet s;
    s.profile_idc = 77;
    s.level_idc = 30;
    s.seq_parameter_set_id = id;
    // With fields allowed, a map unit spans two macroblock rows of the frame, so 9 map units make
    // 18 rows. The width is 10 + 1 = 11 macroblocks.
    s.frame_mbs_only_flag = 0;
    s.pic_width_in_mbs_minus1 = 10;
    s.pic_height_in_map_units_minus1 = 8;
    s.log2_max_frame_num_minus4 = 2;
    s.num_ref_frames = 2;
    // The standard demands this flag whenever frame_mbs_only_flag is 0.
    s.direct_8x8_inference_flag = 1;
    return s;
}

PicParamSet Picture(int id = 0, int sps = 0) {
    PicParamSet p;
    p.pic_parameter_set_id = id;
    p.seq_parameter_set_id = sps;
    return p;
}

TEST(HwParamSets, RefusesIdsOutOfRangeWithTheirOwnCodes) {
    HwParamSets sets;
    EXPECT_EQ(Feed(sets, 7, h264_test::SeqParamSetRbsp(Sequence(32))), kHwBadSeqParamSetId);
    EXPECT_EQ(Feed(sets, 8, h264_test::PicParamSetRbsp(Picture(256))), kHwBadPicParamSetId);
    // 255 is the last valid id. The set is accepted although the sequence set it names, 0, was
    // never stored.
    EXPECT_EQ(Feed(sets, 8, h264_test::PicParamSetRbsp(Picture(255))), kHwParamSetOk);
    EXPECT_TRUE(sets.Pps(255).valid);
}

TEST(HwParamSets, ActivationSetsTheGeometryAndReactivatesOnlyAChangedSet) {
    HwParamSets sets;
    ASSERT_EQ(Feed(sets, 7, h264_test::SeqParamSetRbsp(Sequence())), kHwParamSetOk);
    ASSERT_EQ(Feed(sets, 8, h264_test::PicParamSetRbsp(Picture())), kHwParamSetOk);
    HwActivation changed;
    EXPECT_EQ(sets.Activate(1, false, changed), kHwParamSetRefused) << "no such picture set";
    ASSERT_EQ(sets.Activate(0, false, changed), kHwParamSetOk);
    EXPECT_TRUE(changed.sequenceChanged);
    EXPECT_TRUE(changed.pictureChanged);
    EXPECT_EQ(sets.Geometry().PicWidthInMbs, 11);
    EXPECT_EQ(sets.Geometry().FrameHeightInMbs, 18);
    // log2_max_frame_num_minus4 is 2, so the limit is 2 to the power of 2 + 4, which is 64.
    EXPECT_EQ(sets.Geometry().MaxFrameNum, 64);

    Feed(sets, 7, h264_test::SeqParamSetRbsp(Sequence()));  // the active set again, unchanged
    Feed(sets, 8, h264_test::PicParamSetRbsp(Picture()));
    // Passing true means a picture is under way. That is allowed here because sets sent again with
    // the same content leave the active ones in force.
    ASSERT_EQ(sets.Activate(0, true, changed), kHwParamSetOk);
    EXPECT_FALSE(changed.sequenceChanged || changed.pictureChanged);

    SeqParamSet taller = Sequence();
    taller.pic_height_in_map_units_minus1 = 9;
    Feed(sets, 7, h264_test::SeqParamSetRbsp(taller));
    // New content under the active id takes the active set out of force at once, before the next
    // activation.
    EXPECT_EQ(sets.ActiveSps(), nullptr);
    EXPECT_EQ(sets.Activate(0, true, changed), kHwParamSetRefused) << "not in the middle of a picture";
    ASSERT_EQ(sets.Activate(0, false, changed), kHwParamSetOk);
    // The picture set was not sent again, yet it counts as changed because the sequence set it
    // depends on was replaced.
    EXPECT_TRUE(changed.sequenceChanged && changed.pictureChanged);
    EXPECT_EQ(sets.Geometry().FrameHeightInMbs, 20);
}

TEST(HwParamSets, AnExplicitSliceGroupMapMustCoverTheSequence) {
    HwParamSets sets;
    SeqParamSet s = Sequence();
    // With frame macroblocks only, a map unit is one macroblock, so the map needs 11 x 9 = 99
    // entries.
    s.frame_mbs_only_flag = 1;
    s.pic_width_in_mbs_minus1 = 10;
    s.pic_height_in_map_units_minus1 = 8;  // 99 map units
    Feed(sets, 7, h264_test::SeqParamSetRbsp(s));
    PicParamSet p = Picture();
    p.num_slice_groups_minus1 = 3;
    p.slice_group_map_type = 6;
    for (int units : {99, 98}) {
        p.pic_size_in_map_units_minus1 = units - 1;
        p.slice_group_id.assign(static_cast<size_t>(units), 0);
        for (int i = 0; i < units; ++i)
            p.slice_group_id[i] = i % 4;
        // Both maps are stored, the second replacing the first under id 0. The one an entry short
        // is turned down only when it is activated against the sequence.
        ASSERT_EQ(Feed(sets, 8, h264_test::PicParamSetRbsp(p)), kHwParamSetOk);
        EXPECT_EQ(sets.Pps(0).slice_group_id.size(), static_cast<size_t>(units));
        EXPECT_EQ(sets.Pps(0).slice_group_id[6], 2);
        HwActivation changed;
        EXPECT_EQ(sets.Activate(0, false, changed), units == 99 ? kHwParamSetOk : kHwParamSetRefused)
            << units;
    }
}

TEST(HwParamSets, TheAspectRatioOfTheVuiIsNotRead) {
    std::ifstream file(VISTRELLE_SOURCE_DIR "/h264/tests/fixtures/sar_table.264", std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration.
    const Bytes stream((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(stream.size(), 8u);
    // The first unit is the sequence parameter set; it ends where the next start code begins.
    size_t end = 4;
    // The search starts at 4 to pass the first start code. If the next one has four bytes, its
    // leading zero stays with this unit.
    while (end + 3 < stream.size() && !(stream[end] == 0 && stream[end + 1] == 0 && stream[end + 2] == 1))
        ++end;
    Bytes unit;
    HwNalHeader header;
    BitReader reader;
    const uint8_t* payload = nullptr;
    int32_t payloadSize = 0;
    ASSERT_TRUE(
        LoadNalUnit(stream.data(), static_cast<int32_t>(end), unit, header, reader, &payload, &payloadSize));
    ASSERT_EQ(header.nal_unit_type, 7);
    // Parsing moves the reader forward, so a copy is taken first and both parsers start at the
    // same bit.
    BitReader softwareReader = reader;
    SeqParamSet software;
    ASSERT_EQ(ParseSeqParamSet(softwareReader, software), 0);
    // Without a ratio in the fixture, the zeros expected below would prove nothing.
    ASSERT_GT(software.sar_width, 0) << "the fixture carries an aspect ratio";
    HwParamSets sets;
    ASSERT_EQ(sets.ParseSeqParamSet(reader), kHwParamSetOk);
    EXPECT_EQ(sets.Sps(0).sar_width, 0);
    EXPECT_EQ(sets.Sps(0).sar_height, 0);
    EXPECT_TRUE(sets.Sps(0).valid);
}

}  // namespace
