// Slice headers written bit by bit by 7.3.3 of ISO/IEC 14496-10: the fields the parser derives, the values
// it refuses, and damaged headers that must be refused without a read outside the payload.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/SliceHeader.h"
#include "h264/front/syntax/tests/BitWriter.h"

namespace {

// 11 x 9 macroblocks, frames only, 4-bit frame_num, order count type 2 (no order fields in the header).
SeqParamSet TestSps() {
    SeqParamSet sps;
    sps.valid = 1;
    sps.frame_mbs_only_flag = 1;
    sps.pic_order_cnt_type = 2;
    sps.pic_width_in_mbs_minus1 = 10;
    sps.pic_height_in_map_units_minus1 = 8;
    sps.num_ref_frames = 4;
    return sps;
}

PicParamSet TestPps() {
    PicParamSet pps;
    pps.valid = 1;
    pps.num_ref_idx_l0_active_minus1 = 3;
    return pps;
}

// Parses the RBSP of a slice (the NAL header byte not included) with the given sets; the reader is handed
// exactly the bytes written, in a heap block of that size.
int Parse(const BitWriter& w, int nalType, int nalRefIdc, const SeqParamSet& sps, const PicParamSet& pps,
          SliceHeader& h) {
    const std::vector<uint8_t> bytes = w.Bytes();
    BitReader reader;
    InitBitReader(reader, bytes.data(), static_cast<int32_t>(bytes.size()));
    if (ParseSliceHeaderStart(reader, nalType, nalRefIdc, h) != 0) return -1;
    return ParseSliceHeaderRest(reader, sps, pps, h);
}

// A non-IDR reference P slice up to frame_num; `rest` writes what follows (poc type 2: no order fields).
BitWriter PSlice(const std::function<void(BitWriter&)>& rest, int firstMb = 0) {
    BitWriter w;
    w.UE(firstMb);
    w.UE(5);  // P, all slices of the picture
    w.UE(0);  // pic_parameter_set_id
    w.Bits(1, 4);
    rest(w);
    w.Trailing();
    return w;
}

// dec_ref_pic_marking without commands and slice_qp_delta.
void MarkingAndQp(BitWriter& w, int qpDelta = 0) {
    w.Bit(0);
    w.SE(qpDelta);
}

TEST(SliceHeaderTest, SliceTypesAboveFourAreTheLowerOnesAndSpSiAreRefused) {
    struct Case {
        int raw, result, type;
    } cases[] = {{0, 0, kSliceP}, {1, 0, kSliceB}, {2, 0, kSliceI}, {3, -1, 0}, {4, -1, 0}, {5, 0, kSliceP},
                 {6, 0, kSliceB}, {7, 0, kSliceI}, {8, -1, 0},      {9, -1, 0}, {10, -1, 0}};
    for (const Case& c : cases) {
        BitWriter w;
        w.UE(0);
        w.UE(c.raw);
        w.UE(0);
        w.Trailing();
        BitReader reader;
        InitBitReader(reader, w.Bytes().data(), static_cast<int32_t>(w.Bytes().size()));
        SliceHeader h;
        EXPECT_EQ(ParseSliceHeaderStart(reader, 1, 2, h), c.result) << "slice_type " << c.raw;
        if (c.result == 0) {
            EXPECT_EQ(h.slice_type, c.type) << "slice_type " << c.raw;
        }
    }
}

TEST(SliceHeaderTest, IntraSliceKeepsThePictureSetsListZeroCountAndNoListOne) {
    BitWriter w;
    w.UE(0);
    w.UE(7);
    w.UE(0);
    w.Bits(0, 4);      // frame_num
    w.UE(300);         // idr_pic_id
    w.Pattern("1 0");  // no_output_of_prior_pics_flag, long_term_reference_flag
    w.SE(-4);
    w.Trailing();
    SliceHeader h;
    ASSERT_EQ(Parse(w, 5, 3, TestSps(), TestPps(), h), 0);
    EXPECT_EQ(h.idr_pic_id, 300);
    EXPECT_EQ(h.no_output_of_prior_pics_flag, 1);
    EXPECT_EQ(h.num_ref_idx_active[0], 4);
    EXPECT_EQ(h.num_ref_idx_active[1], 0);
    EXPECT_EQ(h.SliceQP, 22);
}

TEST(SliceHeaderTest, AbsentWeightsGetTheDenominatorsUnitAndNoOffset) {
    PicParamSet pps = TestPps();
    pps.weighted_pred_flag = 1;
    pps.deblocking_filter_control_present_flag = 1;
    const BitWriter w = PSlice([](BitWriter& b) {
        b.Pattern("1");  // override
        b.UE(2);         // three references
        b.Bit(0);        // no list modification
        b.UE(5);         // luma_log2_weight_denom
        b.UE(3);         // chroma_log2_weight_denom
        b.Pattern("1");  // entry 0: luma weight and offset, no chroma
        b.SE(40);
        b.SE(-3);
        b.Bit(0);
        b.Bit(0);  // entry 1: no luma; chroma Cb then Cr
        b.Bit(1);
        b.SE(7);
        b.SE(1);
        b.SE(-2);
        b.SE(5);
        b.Pattern("0 0");  // entry 2: nothing
        MarkingAndQp(b, 3);
        b.UE(0);  // disable_deblocking_filter_idc
        b.SE(-2);
        b.SE(3);
    });
    SliceHeader h;
    ASSERT_EQ(Parse(w, 1, 2, TestSps(), pps, h), 0);
    EXPECT_EQ(h.num_ref_idx_active[0], 3);
    const int expectedWeights[3][3] = {{40, 8, 8}, {32, 7, -2}, {32, 8, 8}};
    const int expectedOffsets[3][3] = {{-3, 0, 0}, {0, 1, 5}, {0, 0, 0}};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(h.weight[0][i][c], expectedWeights[i][c]) << i << "," << c;
            EXPECT_EQ(h.offset[0][i][c], expectedOffsets[i][c]) << i << "," << c;
        }
    EXPECT_EQ(h.SliceQP, 29);
    EXPECT_EQ(h.FilterOffsetA, -4);
    EXPECT_EQ(h.FilterOffsetB, 6);
}

// Values outside the standard's ranges, each refused (accepted just inside the range).
TEST(SliceHeaderTest, OutOfRangeValuesAreRefused) {
    struct Case {
        std::string what;
        std::function<void(BitWriter&)> rest;
        int result;
        int firstMb = 0;
    };
    const auto commands = [](int count, bool end) {
        return [count, end](BitWriter& b) {
            b.Bit(0);  // no override
            b.Bit(1);
            for (int i = 0; i < count; ++i) {
                b.UE(0);
                b.UE(0);
            }
            if (!end) return;  // the stop bit and the zeros after it are read as the next commands
            b.UE(3);
            MarkingAndQp(b);
        };
    };
    const auto mmco = [](int count, bool end) {
        return [count, end](BitWriter& b) {
            b.Pattern("0 0");  // no override, no list modification
            b.Bit(1);
            for (int i = 0; i < count; ++i) {
                b.UE(1);
                b.UE(0);
            }
            if (!end) return;
            b.UE(0);
            b.SE(0);
        };
    };
    const Case cases[] = {
        {"16 references in a frame", [](BitWriter& b) { b.Bit(1), b.UE(15), b.Bit(0), MarkingAndQp(b); }, 0},
        {"17 references in a frame", [](BitWriter& b) { b.Bit(1), b.UE(16), b.Bit(0), MarkingAndQp(b); }, -1},
        {"33 references", [](BitWriter& b) { b.Bit(1), b.UE(32), b.Bit(0), MarkingAndQp(b); }, -1},
        {"SliceQP 51", [](BitWriter& b) { b.Pattern("0 0"), MarkingAndQp(b, 25); }, 0},
        {"SliceQP 52", [](BitWriter& b) { b.Pattern("0 0"), MarkingAndQp(b, 26); }, -1},
        {"SliceQP -1", [](BitWriter& b) { b.Pattern("0 0"), MarkingAndQp(b, -27); }, -1},
        {"32 list commands", commands(32, true), 0},
        {"33 list commands", commands(33, true), -1},
        {"list commands without end", commands(5, false), -1},
        {"list command idc 4", [](BitWriter& b) { b.Pattern("0 1"), b.UE(4), b.UE(0), MarkingAndQp(b); }, -1},
        {"abs_diff_pic_num_minus1 beyond MaxPicNum",
         [](BitWriter& b) { b.Pattern("0 1"), b.UE(0), b.UE(16), b.UE(3), MarkingAndQp(b); }, -1},
        {"99 marking commands", mmco(99, true), 0},
        {"100 marking commands", mmco(100, true), -1},
        {"marking commands running past the payload", mmco(3, false), -1},
        {"marking operation 7", [](BitWriter& b) { b.Pattern("0 0 1"), b.UE(7), b.UE(0), b.SE(0); }, -1},
        {"long_term_frame_idx 16",
         [](BitWriter& b) { b.Pattern("0 0 1"), b.UE(6), b.UE(16), b.UE(0), b.SE(0); }, -1},
        {"last macroblock", [](BitWriter& b) { b.Pattern("0 0"), MarkingAndQp(b); }, 0, 98},
        {"macroblock past the picture", [](BitWriter& b) { b.Pattern("0 0"), MarkingAndQp(b); }, -1, 99},
    };
    for (const Case& c : cases) {
        SliceHeader h;
        EXPECT_EQ(Parse(PSlice(c.rest, c.firstMb), 1, 2, TestSps(), TestPps(), h), c.result) << c.what;
    }
}

TEST(SliceHeaderTest, DeblockingAndCabacValuesOutsideTheirRangesAreRefused) {
    PicParamSet pps = TestPps();
    pps.deblocking_filter_control_present_flag = 1;
    pps.entropy_coding_mode_flag = 1;
    struct Case {
        int cabacInitIdc, idc, alpha, result;
    } cases[] = {{2, 0, 6, 0}, {3, 0, 0, -1}, {0, 3, 0, -1}, {0, 0, 7, -1}, {0, 0, -7, -1}, {0, 1, 0, 0}};
    for (const Case& c : cases) {
        const BitWriter w = PSlice([&c](BitWriter& b) {
            b.Pattern("0 0 0");
            b.UE(c.cabacInitIdc);
            b.SE(0);
            b.UE(c.idc);
            if (c.idc != 1) {
                b.SE(c.alpha);
                b.SE(0);
            }
        });
        SliceHeader h;
        EXPECT_EQ(Parse(w, 1, 2, TestSps(), pps, h), c.result)
            << "cabac_init_idc " << c.cabacInitIdc << ", idc " << c.idc << ", alpha " << c.alpha;
    }
}

}  // namespace
