/*
 * Tests the parsers of sequence and picture parameter sets on sets written bit by bit. WriteSps
 * and WritePps produce the payload, ParseSps and ParsePps run the parser on it without a NAL
 * header byte, and Unit adds that byte for the tests of the unit readers. The writers do not check
 * ranges, so the same helpers build accepted and refused sets. Besides field values, the tests
 * cover truncation, the storage order of scaling lists, the scan tables those lists rely on, and
 * which fields count when two sets are compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>

#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/ScanTables.h"
#include "h264/front/syntax/tests/BitWriter.h"

namespace {

// The fields of a sequence parameter set in the order of 7.3.2.1.1, as a test writes them.
struct SpsFields {
    // The defaults describe a set the parser accepts, 11 by 9 macroblocks or 176x144, so a test
    // changes only the fields it is about.
    int profile = 100, level = 30, id = 0;
    int chromaFormat = 1, bitDepthLuma = 0;
    std::function<void(BitWriter&)> scalingMatrix;  // writes seq_scaling_matrix_present_flag and the lists
    int log2MaxFrameNumMinus4 = 0;
    int pocType = 0, log2MaxPocLsbMinus4 = 2;
    std::vector<int> pocCycle = {};  // type 1
    int numRefFrames = 4;
    int widthMbsMinus1 = 10, heightMapUnitsMinus1 = 8;
    int frameMbsOnly = 1, mbaff = 0;
    bool crop = false;
    int cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
    int aspectRatioIdc = -1;  // -1: no VUI
    int sarWidth = 0, sarHeight = 0;
};

BitWriter WriteSps(const SpsFields& f) {
    BitWriter w;
    w.Bits(f.profile, 8);
    // Sets flags 0 and 2 but not 1, so a parser that mixes up their positions fails the field
    // test.
    w.Pattern("1010 0000");  // constraint_set0..3, reserved_zero_4bits
    w.Bits(f.level, 8);
    w.UE(f.id);
    // The chroma format, bit depths and scaling matrix are written for profile 100 only. For a set
    // of profile 77 the parser has to supply chroma_format_idc 1 itself.
    if (f.profile == 100) {
        w.UE(f.chromaFormat);
        w.UE(f.bitDepthLuma);
        w.UE(0);
        w.Bit(0);
        if (f.scalingMatrix)
            f.scalingMatrix(w);
        else
            w.Bit(0);
    }
    w.UE(f.log2MaxFrameNumMinus4);
    w.UE(f.pocType);
    // Type 2 has no fields of its own, so neither this branch nor the next writes anything for it.
    if (f.pocType == 0) w.UE(f.log2MaxPocLsbMinus4);
    if (f.pocType == 1) {
        w.Bit(0);
        // Fixed values that the field test expects back: -3 as offset_for_non_ref_pic and 5 as
        // offset_for_top_to_bottom_field.
        w.SE(-3);
        w.SE(5);
        w.UE(f.pocCycle.size());
        for (int offset : f.pocCycle)
            w.SE(offset);
    }
    w.UE(f.numRefFrames);
    w.Bit(1);
    w.UE(f.widthMbsMinus1);
    w.UE(f.heightMapUnitsMinus1);
    w.Bit(f.frameMbsOnly);
    // mb_adaptive_frame_field_flag exists in the syntax only when frame_mbs_only_flag is 0;
    // writing it otherwise would shift the fields that follow by one bit.
    if (!f.frameMbsOnly) w.Bit(f.mbaff);
    w.Bit(1);
    w.Bit(f.crop);
    if (f.crop) {
        w.UE(f.cropLeft);
        w.UE(f.cropRight);
        w.UE(f.cropTop);
        w.UE(f.cropBottom);
    }
    w.Bit(f.aspectRatioIdc >= 0);
    if (f.aspectRatioIdc >= 0) {
        w.Bit(1);
        w.Bits(f.aspectRatioIdc, 8);
        // 255 is the code for an explicit aspect ratio, the one case in which width and height
        // follow as 16-bit values.
        if (f.aspectRatioIdc == 255) {
            w.Bits(f.sarWidth, 16);
            w.Bits(f.sarHeight, 16);
        }
        w.Pattern("0 0 0 0 0 0 0 0");  // the rest of the VUI, which the parser does not read
    }
    w.Trailing();
    return w;
}

int ParseSps(const std::vector<uint8_t>& rbsp, SeqParamSet& sps) {
    // The reader works on the caller's bytes. A test may pass the Bytes() of a temporary writer,
    // because the temporary lives until the whole expression with this call has been evaluated.
    BitReader reader;
    InitBitReader(reader, rbsp.data(), static_cast<int32_t>(rbsp.size()));
    return ParseSeqParamSet(reader, sps);
}

int ParsePps(const std::vector<uint8_t>& rbsp, PicParamSet& pps) {
    BitReader reader;
    InitBitReader(reader, rbsp.data(), static_cast<int32_t>(rbsp.size()));
    return ParsePicParamSet(reader, pps);
}

// Writes a scaling list whose values in scan order are the given ones (as an encoder does).
void WriteList(BitWriter& w, const std::vector<int>& valuesInScanOrder) {
    // A list is sent as differences, and the first one is taken from 8.
    int last = 8;
    for (int v : valuesInScanOrder) {
        // Differences are kept in -128 to 127 and the value is recovered modulo 256: 200 after 8
        // differs by 192, which is sent as -64, and 8 - 64 + 256 is 200 again.
        int delta = v - last;
        if (delta > 127) delta -= 256;
        if (delta < -128) delta += 256;
        w.SE(delta);
        last = v;
    }
}

TEST(ScanTablesTest, ZigZagScansArePermutationsInAntiDiagonalOrder) {
    auto check = [](const uint8_t* scan, int n) {
        // Once sorted, the scan must equal 0 to n * n - 1, which rules out duplicate and absent
        // positions.
        std::vector<int> sorted(scan, scan + n * n);
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> all(n * n);
        std::iota(all.begin(), all.end(), 0);
        EXPECT_EQ(sorted, all) << n;
        // Stored column by column: index n * x + y. The scan walks the anti-diagonals x + y in order, down
        // and to the left on odd diagonals (x falling), up and to the right on even ones (x rising).
        for (int k = 1; k < n * n; ++k) {
            const int x0 = scan[k - 1] / n, y0 = scan[k - 1] % n, x1 = scan[k] / n, y1 = scan[k] % n;
            const int d0 = x0 + y0, d1 = x1 + y1;
            // An assertion that ends the check, since the direction test below only makes sense
            // while the scan stays on a diagonal or moves to the next one.
            ASSERT_TRUE(d1 == d0 || d1 == d0 + 1) << n << " at " << k;
            if (d1 == d0) {
                EXPECT_EQ(x1 - x0, d0 % 2 ? -1 : 1) << n << " at " << k;
            }
        }
    };
    check(kZigZagScan4x4.data(), 4);
    check(kZigZagScan8x8.data(), 8);
    // Literal values back up the rule-based check: the second position is 4, which is column 1,
    // row 0 in column-by-column storage.
    EXPECT_EQ(std::vector<int>(kZigZagScan4x4.begin(), kZigZagScan4x4.end()),
              (std::vector<int>{0, 4, 1, 2, 5, 8, 12, 9, 6, 3, 7, 10, 13, 14, 11, 15}));
    EXPECT_EQ(std::vector<int>(kZigZagScan8x8.begin(), kZigZagScan8x8.begin() + 8),
              (std::vector<int>{0, 8, 1, 2, 9, 16, 24, 17}));
}

TEST(ParamSetsTest, SequenceParameterSetFields) {
    SpsFields f;
    f.profile = 77;
    f.id = 31;
    // Together with id 31 and a cycle of 256 offsets this sits at the upper end of the accepted
    // range; the refusal test below uses 13, 32 and 257.
    f.log2MaxFrameNumMinus4 = 12;
    f.pocType = 1;
    // Each entry has a distinct value and the signs alternate, so the checks on entries 254 and
    // 255 catch a wrong sign as well as a shifted index.
    f.pocCycle = std::vector<int>(256);
    for (int i = 0; i < 256; ++i)
        f.pocCycle[i] = i % 2 ? -i : i;
    f.frameMbsOnly = 0;
    f.mbaff = 1;
    f.crop = true;
    f.cropLeft = 1, f.cropRight = 2, f.cropTop = 1, f.cropBottom = 3;
    f.aspectRatioIdc = 255, f.sarWidth = 65535, f.sarHeight = 3;
    SeqParamSet sps;
    ASSERT_EQ(ParseSps(WriteSps(f).Bytes(), sps), 0);
    EXPECT_EQ(sps.valid, 1);
    EXPECT_EQ(sps.profile_idc, 77);
    EXPECT_EQ(sps.constraint_set0_flag, 1);
    EXPECT_EQ(sps.constraint_set1_flag, 0);
    EXPECT_EQ(sps.constraint_set2_flag, 1);
    EXPECT_EQ(sps.seq_parameter_set_id, 31);
    EXPECT_EQ(sps.chroma_format_idc, 1);
    EXPECT_EQ(sps.log2_max_frame_num_minus4, 12);
    EXPECT_EQ(sps.pic_order_cnt_type, 1);
    EXPECT_EQ(sps.offset_for_non_ref_pic, -3);
    EXPECT_EQ(sps.offset_for_top_to_bottom_field, 5);
    // Asserted rather than expected, so that the entries near the end are looked at only when the
    // full cycle was read.
    ASSERT_EQ(sps.num_ref_frames_in_pic_order_cnt_cycle, 256);
    EXPECT_EQ(sps.offset_for_ref_frame[255], -255);
    EXPECT_EQ(sps.offset_for_ref_frame[254], 254);
    EXPECT_EQ(sps.frame_mbs_only_flag, 0);
    EXPECT_EQ(sps.mb_adaptive_frame_field_flag, 1);
    EXPECT_EQ(sps.frame_crop_bottom_offset, 3);
    EXPECT_EQ(sps.sar_width, 65535);
    EXPECT_EQ(sps.sar_height, 3);
    const PictureSizeRecord size = PictureSizeOf(sps);
    // 11 macroblocks make 176 columns, and the left and right crops of 1 + 2 units remove 2
    // columns each.
    EXPECT_EQ(size.width, 176 - 2 * 3);
    EXPECT_EQ(size.height, 288 - 4 * 4);  // two fields of 9 macroblock rows, cropped in units of 4 rows
    EXPECT_EQ(size.interlaced, 1);

    // A table aspect ratio, and one past the table's end, which gives none.
    f.aspectRatioIdc = 13;
    // Assigning {} inside the call hands the parser a cleared set, so values of the previous parse
    // cannot satisfy the checks.
    ASSERT_EQ(ParseSps(WriteSps(f).Bytes(), sps = {}), 0);
    EXPECT_EQ(sps.sar_width, 160);
    EXPECT_EQ(sps.sar_height, 99);
    f.aspectRatioIdc = 200;
    ASSERT_EQ(ParseSps(WriteSps(f).Bytes(), sps = {}), 0);
    EXPECT_EQ(sps.sar_width, 0);
}

TEST(ParamSetsTest, SequenceParameterSetsOutsideTheStandardsRangesAreRefused) {
    // Each value past its range in ISO/IEC 14496-10 (7.4.2.1.1, A.3.1) would reach a shift, a table or an
    // allocation later; the set is refused instead.
    struct Case {
        const char* what;
        std::function<void(SpsFields&)> change;
    };
    // Some cases depend on the default size. Crops of 44 + 44 units of 2 columns use up all 176
    // columns, and with frame_mbs_only_flag 0 a crop of 72 units of 4 rows uses up all 288 rows.
    // Others lie just past a limit, such as 1055 + 1 = 1056 macroblocks of width.
    const Case cases[] = {
        {"seq_parameter_set_id 32", [](SpsFields& f) { f.id = 32; }},
        {"log2_max_frame_num_minus4 13", [](SpsFields& f) { f.log2MaxFrameNumMinus4 = 13; }},
        {"log2_max_pic_order_cnt_lsb_minus4 13", [](SpsFields& f) { f.log2MaxPocLsbMinus4 = 13; }},
        {"257 offsets in the order count cycle",
         [](SpsFields& f) { f.pocType = 1, f.pocCycle = std::vector<int>(257); }},
        {"17 reference frames", [](SpsFields& f) { f.numRefFrames = 17; }},
        {"1056 macroblocks wide", [](SpsFields& f) { f.widthMbsMinus1 = 1055; }},
        {"wider than the largest level's frame size",
         [](SpsFields& f) { f.widthMbsMinus1 = 1000, f.heightMapUnitsMinus1 = 200; }},
        {"cropping all columns", [](SpsFields& f) { f.crop = true, f.cropLeft = 44, f.cropRight = 44; }},
        {"cropping all field rows",
         [](SpsFields& f) { f.frameMbsOnly = 0, f.crop = true, f.cropBottom = 72; }},
        {"crop offset of 2^32 - 2", [](SpsFields& f) { f.crop = true, f.cropLeft = -2; }},
        {"chroma_format_idc 3", [](SpsFields& f) { f.chromaFormat = 3; }},
        {"bit depth 15", [](SpsFields& f) { f.bitDepthLuma = 7; }},
    };
    SeqParamSet accepted;
    // The unchanged defaults have to parse first; otherwise a refusal below would say nothing
    // about the changed field.
    ASSERT_EQ(ParseSps(WriteSps(SpsFields{}).Bytes(), accepted), 0);
    for (const Case& c : cases) {
        SpsFields f;
        c.change(f);
        SeqParamSet sps;
        EXPECT_EQ(ParseSps(WriteSps(f).Bytes(), sps), -1) << c.what;
        // Besides the return value, a refused set must stay marked as not valid.
        EXPECT_EQ(sps.valid, 0) << c.what;
    }
}

TEST(ParamSetsTest, TruncatedSetsAreRefused) {
    // A set cut short (as by a cache that keeps only its first bytes) must not be taken with the zeros
    // that stand in for its missing bits.
    SpsFields f;
    f.pocType = 1;
    f.pocCycle = {1, 2, 3, 4, 5, 6, 7, 8};
    f.aspectRatioIdc = 255, f.sarWidth = 4, f.sarHeight = 3;
    const BitWriter full = WriteSps(f);
    // The bits subtracted are the 8 VUI flags and at most 8 trailing bits, so fieldBits never
    // exceeds the number of bits the parser needs.
    const int64_t fieldBits = full.BitCount() - 8 - 8;  // before the unread VUI flags and the trailing bits
    // The condition keeps each cut short of the last field bits. The first round passes an empty
    // buffer.
    for (size_t cut = 0; cut * 8 < static_cast<size_t>(fieldBits); ++cut) {
        std::vector<uint8_t> part(full.Bytes().begin(),
                                  full.Bytes().begin() + static_cast<std::ptrdiff_t>(cut));
        SeqParamSet sps;
        EXPECT_EQ(ParseSps(part, sps), -1) << cut;
    }
}

// A picture parameter set with the given slice-group syntax (written by the test) and the rest fixed.
BitWriter WritePps(int ppsId, int groupsMinus1, const std::function<void(BitWriter&)>& groups,
                   int refIdxL0 = 2, int bipred = 2, int chromaOffset = -2,
                   const std::function<void(BitWriter&)>& extension = {}) {
    BitWriter w;
    w.UE(ppsId);
    w.UE(3);
    w.Pattern("1 1");
    w.UE(groupsMinus1);
    // The callback runs only when there is more than one group. With groupsMinus1 0 a test may
    // pass an empty function, which would throw if called.
    if (groupsMinus1 > 0) groups(w);
    w.UE(refIdxL0);
    w.UE(1);
    w.Bit(1);
    w.Bits(bipred, 2);
    w.SE(-3);
    w.SE(4);
    w.SE(chromaOffset);
    // Deblocking control present, constrained intra prediction off, redundant_pic_cnt present: the
    // alternating values expose a shift by one bit.
    w.Pattern("1 0 1");
    // Without an extension the set ends at this point, and the parser has to notice that only
    // trailing bits remain instead of reading them as transform_8x8_mode_flag.
    if (extension) extension(w);
    w.Trailing();
    return w;
}

TEST(ParamSetsTest, PictureParameterSetFieldsAndSliceGroups) {
    PicParamSet pps;
    ASSERT_EQ(ParsePps(WritePps(255, 0, {}, 31, 2, 60).Bytes(), pps), 0);
    EXPECT_EQ(pps.pic_parameter_set_id, 255);
    EXPECT_EQ(pps.seq_parameter_set_id, 3);
    EXPECT_EQ(pps.entropy_coding_mode_flag, 1);
    EXPECT_EQ(pps.pic_order_present_flag, 1);
    EXPECT_EQ(pps.num_ref_idx_l0_active_minus1, 31);
    EXPECT_EQ(pps.num_ref_idx_l1_active_minus1, 1);
    EXPECT_EQ(pps.weighted_pred_flag, 1);
    EXPECT_EQ(pps.weighted_bipred_idc, 2);
    EXPECT_EQ(pps.pic_init_qp_minus26, -3);
    EXPECT_EQ(pps.pic_init_qs_minus26, 4);
    EXPECT_EQ(pps.chroma_qp_index_offset, 0);  // 60 is outside -56..56
    // With no extension written, the second offset follows the first, which is 0 here.
    EXPECT_EQ(pps.second_chroma_qp_index_offset, 0);
    EXPECT_EQ(pps.deblocking_filter_control_present_flag, 1);
    EXPECT_EQ(pps.constrained_intra_pred_flag, 0);
    EXPECT_EQ(pps.redundant_pic_cnt_present_flag, 1);
    EXPECT_EQ(pps.transform_8x8_mode_flag, 0);

    // Type 6 over 396 map units with 4 groups: two bits per id.
    std::vector<int> ids(396);
    // The ids run 0, 3, 2, 1 and repeat, so neighbours differ and a map shifted by one entry would
    // not match.
    for (int i = 0; i < 396; ++i)
        ids[i] = (i * 7) % 4;
    ASSERT_EQ(ParsePps(WritePps(1, 3,
                                [&](BitWriter& w) {
                                    w.UE(6);
                                    w.UE(395);
                                    for (int id : ids)
                                        w.Bits(id, 2);
                                })
                           .Bytes(),
                       pps = {}),
              0);
    // The size is asserted first because std::equal below reads as many parsed ids as were
    // written, without checking where the parsed vector ends.
    ASSERT_EQ(pps.slice_group_id.size(), 396u);
    EXPECT_TRUE(std::equal(ids.begin(), ids.end(), pps.slice_group_id.begin()));

    // Type 2 reads num_slice_groups_minus1 rectangles; type 0 one run per group.
    ASSERT_EQ(ParsePps(WritePps(1, 2,
                                [](BitWriter& w) {
                                    w.UE(2);
                                    // Two rectangles, 0 to 12 and 13 to 25, for three groups: the
                                    // last group has no rectangle of its own.
                                    w.UE(0), w.UE(12), w.UE(13), w.UE(25);
                                })
                           .Bytes(),
                       pps = {}),
              0);
    EXPECT_EQ(pps.bottom_right[1], 25);
    // This field comes right after the rectangles, so the value 2 shows that exactly two pairs
    // were read.
    EXPECT_EQ(pps.num_ref_idx_l0_active_minus1, 2);
    ASSERT_EQ(ParsePps(WritePps(1, 1, [](BitWriter& w) { w.UE(0), w.UE(5), w.UE(7); }).Bytes(), pps = {}), 0);
    EXPECT_EQ(pps.run_length_minus1[1], 7);
    // Type 4 sends a direction flag and a change rate in place of a map.
    ASSERT_EQ(ParsePps(WritePps(1, 1, [](BitWriter& w) { w.UE(4), w.Bit(1), w.UE(9); }).Bytes(), pps = {}),
              0);
    EXPECT_EQ(pps.slice_group_change_direction_flag, 1);
    EXPECT_EQ(pps.slice_group_change_rate_minus1, 9);
}

TEST(ParamSetsTest, PictureParameterSetsOutsideTheStandardsRangesAreRefused) {
    // An empty function is enough for the cases with groupsMinus1 0, since WritePps does not call
    // it then.
    const auto none = std::function<void(BitWriter&)>{};
    struct Case {
        const char* what;
        BitWriter pps;
    };
    // The id case works because three groups need two bits per id, and two bits can also carry 3,
    // while the groups are numbered 0 to 2. For 33 references the coded value is 32, one more than
    // the 31 accepted above.
    const Case cases[] = {
        {"pic_parameter_set_id 256", WritePps(256, 0, none)},
        {"num_ref_idx_l0_default_active_minus1 32 (33 references)", WritePps(0, 0, none, 32)},
        {"num_ref_idx of 2^32 - 1", WritePps(0, 0, none, -2)},
        {"weighted_bipred_idc 3", WritePps(0, 0, none, 2, 3)},
        {"9 slice groups", WritePps(0, 8, [](BitWriter& w) { w.UE(3), w.Bit(0), w.UE(0); })},
        {"slice_group_map_type 7", WritePps(0, 1, [](BitWriter& w) { w.UE(7); })},
        {"slice_group_id above the group count",
         WritePps(0, 2, [](BitWriter& w) { w.UE(6), w.UE(1), w.Bits(1, 2), w.Bits(3, 2); })},
        {"60000 map units", WritePps(0, 1, [](BitWriter& w) { w.UE(6), w.UE(59999); })},
        {"map units beyond the payload", WritePps(0, 1, [](BitWriter& w) { w.UE(6), w.UE(50000); })},
        {"run length of 2^32 - 2", WritePps(0, 1, [](BitWriter& w) { w.UE(0), w.UE(1), w.UE(0xFFFFFFFEu); })},
    };
    for (const Case& c : cases) {
        PicParamSet pps;
        EXPECT_EQ(ParsePps(c.pps.Bytes(), pps), -1) << c.what;
        EXPECT_EQ(pps.valid, 0) << c.what;
    }
}

TEST(ParamSetsTest, TruncatedPictureParameterSetWithALongSliceGroupMapIsRefused) {
    // A type-6 map longer than 100 bytes, cut to its first 100 bytes.
    const BitWriter full = WritePps(0, 7, [](BitWriter& w) {
        w.UE(6);
        w.UE(399);
        // 400 ids of 3 bits take 150 bytes, so a cut at 100 bytes falls inside the map.
        for (int i = 0; i < 400; ++i)
            w.Bits(i % 8, 3);
    });
    ASSERT_GT(full.Bytes().size(), 100u);
    PicParamSet pps;
    // The full set is accepted first, which ties the refusal below to the cut alone.
    ASSERT_EQ(ParsePps(full.Bytes(), pps), 0);
    std::vector<uint8_t> cut(full.Bytes().begin(), full.Bytes().begin() + 100);
    EXPECT_EQ(ParsePps(cut, pps = {}), -1);
}

TEST(ParamSetsTest, ScalingListsAreStoredColumnByColumn) {
    // An asymmetric 4x4 list: value 10 * x + y + 1 at column x, row y; sent in zig-zag order.
    std::vector<int> raster(16);  // index 4 * y + x
    // The values are not symmetric: column 1, row 0 holds 11 and column 0, row 1 holds 2, so a
    // list stored row by row is caught.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            raster[4 * y + x] = 10 * x + y + 1;
    // Written out here instead of taken from ScanTables.h, so that an error in those tables cannot
    // cancel out in the comparison.
    const int zigZagRaster[16] = {0, 1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15};  // Table 8-13
    std::vector<int> sent;
    for (int k : zigZagRaster)
        sent.push_back(raster[k]);
    const BitWriter w = WritePps(0, 0, {}, 2, 2, -2, [&](BitWriter& w) {
        w.Bit(1);                                     // transform_8x8_mode_flag
        w.Bit(1);                                     // pic_scaling_matrix_present_flag
        w.Bit(1), WriteList(w, sent);                 // list 0
        w.Bit(1), w.SE(-8);                           // list 1: nextScale 0 at once: use the default list
        w.Bit(1), WriteList(w, {20, 30}), w.SE(-30);  // list 2: 20, 30, then nextScale 0: 30 repeated
        // Lists 3 to 5 are marked absent, which still costs one flag each.
        w.Pattern("0 0 0");
        // The constant 200 is reached from 8 with the wrapped difference -64, followed by 63
        // differences of 0.
        w.Bit(1), WriteList(w, std::vector<int>(64, 200));  // list 6
        // With the 8x8 transform on there are two more lists after the first six; this flag marks
        // the second of them as absent.
        w.Bit(0);
        w.SE(-7);  // second_chroma_qp_index_offset
    });
    PicParamSet pps;
    ASSERT_EQ(ParsePps(w.Bytes(), pps), 0);
    EXPECT_EQ(pps.transform_8x8_mode_flag, 1);
    EXPECT_EQ(pps.pic_scaling_matrix_present_flag, 1);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(pps.ScalingList4x4[0][4 * x + y], 10 * x + y + 1) << x << "," << y;
    EXPECT_EQ(pps.UseDefaultScalingMatrixFlag[0], 0);
    EXPECT_EQ(pps.UseDefaultScalingMatrixFlag[1], 1);
    // The flag above is what selects the default list. The stored entries just repeat the starting
    // value 8, because the first difference brought the next scale to 0.
    EXPECT_TRUE(
        std::all_of(pps.ScalingList4x4[1], pps.ScalingList4x4[1] + 16, [](uint8_t v) { return v == 8; }));
    EXPECT_EQ(pps.ScalingList4x4[2][0], 20);
    EXPECT_EQ(pps.ScalingList4x4[2][4], 30);   // second scan position: column 1, row 0
    EXPECT_EQ(pps.ScalingList4x4[2][15], 30);  // repeated after nextScale 0
    EXPECT_EQ(pps.UseDefaultScalingMatrixFlag[2], 0);
    EXPECT_EQ(pps.pic_scaling_list_present_flag[6], 1);
    // The last storage index is also the last scan position, so this entry shows that the list was
    // read to its end.
    EXPECT_EQ(pps.ScalingList8x8[0][63], 200);
    EXPECT_EQ(pps.second_chroma_qp_index_offset, -7);
    EXPECT_EQ(pps.chroma_qp_index_offset, -2);
}

TEST(ParamSetsTest, EqualityLooksOnlyAtFieldsThatChangeDecoding) {
    SpsFields f;
    SeqParamSet a, b;
    ASSERT_EQ(ParseSps(WriteSps(f).Bytes(), a), 0);
    f.aspectRatioIdc = 1;  // the aspect ratio is not compared, the presence of the VUI is
    ASSERT_EQ(ParseSps(WriteSps(f).Bytes(), b), 0);
    // Here a comes from a set without VUI and b from one with it, which is enough to make them
    // unequal.
    EXPECT_EQ(SeqParamSetsEqual(a, b), 0);
    b = a;
    // Three differences at once in fields the comparison skips: the aspect ratio width, a scaling
    // list entry and constraint_set3_flag.
    b.sar_width = 9, b.ScalingList4x4[0][0] = 99, b.constraint_set3_flag = 1;
    EXPECT_EQ(SeqParamSetsEqual(a, b), 1);
    // Added on top of the skipped differences, so the change of height alone turns the result to
    // unequal.
    b.pic_height_in_map_units_minus1 += 1;
    EXPECT_EQ(SeqParamSetsEqual(a, b), 0);
    // Starting again from a copy of a leaves valid as the only difference.
    b = a;
    b.valid = 0;
    EXPECT_EQ(SeqParamSetsEqual(a, b), 0);

    PicParamSet p, q;
    ASSERT_EQ(ParsePps(WritePps(0, 0, {}).Bytes(), p), 0);
    q = p;
    // For picture sets, the 8x8 transform flag and the second chroma offset are the skipped
    // fields; the active reference count changed below is compared.
    q.transform_8x8_mode_flag = 1, q.second_chroma_qp_index_offset = 5;
    EXPECT_EQ(PicParamSetsEqual(p, q), 1);
    q.num_ref_idx_l1_active_minus1 = 0;
    EXPECT_EQ(PicParamSetsEqual(p, q), 0);
}

}  // namespace

namespace {

std::vector<uint8_t> Unit(uint8_t header, const BitWriter& rbsp, int trailingZeros = 0) {
    // Puts the header byte before the payload and optional zero bytes after it. No emulation
    // prevention bytes are inserted.
    std::vector<uint8_t> unit{header};
    unit.insert(unit.end(), rbsp.Bytes().begin(), rbsp.Bytes().end());
    unit.insert(unit.end(), static_cast<size_t>(trailingZeros), 0);
    return unit;
}

// Sets of other profiles, or of samples other than 4:2:0 of 8 bits, read but are refused as sets of streams
// this decoder does not decode.
TEST(ParamSetUnitsTest, OnlySetsOfStreamsThisDecoderDecodesAreKept) {
    struct Case {
        int profile, chromaFormat, bitDepthLuma;
        bool kept;
    };
    // The three accepted profiles come first. The other cases each change one thing: the profile,
    // the chroma format or the luma bit depth.
    for (const Case& c : {Case{66, 1, 0, true}, Case{77, 1, 0, true}, Case{100, 1, 0, true},
                          Case{88, 1, 0, false}, Case{44, 1, 0, false}, Case{110, 1, 0, false},
                          Case{100, 0, 0, false}, Case{100, 2, 0, false}, Case{100, 1, 2, false}}) {
        SpsFields f;
        f.profile = c.profile;
        f.chromaFormat = c.chromaFormat;
        f.bitDepthLuma = c.bitDepthLuma;
        // 0x67 is the header byte of a sequence parameter set. The three zero bytes after the
        // trailing bits must not affect the result.
        const std::vector<uint8_t> unit = Unit(0x67, WriteSps(f), 3);
        SeqParamSet sps;
        // A well-formed set of another kind of stream has its own return code, so a caller can
        // tell it from a broken one, yet it is not marked valid either.
        EXPECT_EQ(ReadSeqParamSetUnit(unit.data(), static_cast<int32_t>(unit.size()), sps),
                  c.kept ? 0 : kSeqParamSetOfOtherStream)
            << c.profile << " " << c.chromaFormat << " " << c.bitDepthLuma;
        EXPECT_EQ(sps.valid, c.kept ? 1 : 0) << c.profile;
    }
    SpsFields cycle;
    cycle.pocType = 1;
    cycle.pocCycle = std::vector<int>(257);
    const std::vector<uint8_t> unit = Unit(0x67, WriteSps(cycle));
    SeqParamSet sps;
    // The 257 offsets break a range, and that gives -1 rather than the code for other streams.
    EXPECT_EQ(ReadSeqParamSetUnit(unit.data(), static_cast<int32_t>(unit.size()), sps), -1);

    const std::vector<uint8_t> pps = Unit(0x68, WritePps(7, 0, {}), 2);
    PicParamSet parsed;
    ASSERT_EQ(ReadPicParamSetUnit(pps.data(), static_cast<int32_t>(pps.size()), parsed), 0);
    EXPECT_EQ(parsed.pic_parameter_set_id, 7);
    const uint8_t headerOnly = 0x68;
    // The target still holds the set parsed above. A unit with nothing after its header byte is
    // refused and must also clear the valid mark of that earlier set.
    EXPECT_EQ(ReadPicParamSetUnit(&headerOnly, 1, parsed), -1);
    EXPECT_EQ(parsed.valid, 0);
}

}  // namespace
