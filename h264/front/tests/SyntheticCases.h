// Synthetic streams whose output order is known exactly, with that order: picture order count types 0, 1
// and 2, the lsb wrap, memory_management_control_operation 5, field pairs.
#pragma once
#include <cstdint>
#include <vector>

#include "h264/front/tests/SyntheticDecoding.h"

namespace h264_test {

struct OrderCase {
    const char* name;
    SyntheticSps sps;
    std::vector<SyntheticSlice> slices;  // one access unit each, after the parameter sets
    std::vector<int64_t> expected;       // decode indices in output order
    // ffmpeg hands the picture with memory_management_control_operation 5 out by its order count from before
    // the operation, ahead of the pictures waiting before it; the standard (C.4.4) outputs those first.
    bool ffmpegAgrees = true;
};

inline SyntheticSps Poc(int type, int lsbBitsMinus4 = 2) {
    SyntheticSps sps;
    sps.pic_order_cnt_type = type;
    sps.log2_max_pic_order_cnt_lsb_minus4 = lsbBitsMinus4;
    sps.offset_for_ref_frame = {4};
    sps.offset_for_non_ref_pic = -2;
    sps.offset_for_top_to_bottom_field = 1;
    sps.num_ref_frames = 4;
    return sps;
}

inline SyntheticSps Fields(SyntheticSps sps) {
    sps.frame_mbs_only_flag = 0;
    sps.height_map_units = 1;
    return sps;
}

inline SyntheticSlice Field(int frameNum, int pocLsb, int bottom, int nalRefIdc = 1) {
    SyntheticSlice s = Frame(frameNum, pocLsb, nalRefIdc);
    s.field = 1;
    s.bottom = bottom;
    return s;
}

inline SyntheticSlice IdrField(int pocLsb, int bottom) {
    SyntheticSlice s = Field(0, pocLsb, bottom);
    s.idr = 1;
    return s;
}

inline SyntheticSlice WithMmco5(SyntheticSlice s) {
    s.mmco = {{5, 0, 0}};
    return s;
}

inline std::vector<OrderCase> OrderCases() {
    return {
        {"type2_decode_order", Poc(2), {Idr(), Frame(1, 0), Frame(2, 0, 0), Frame(2, 0)}, {0, 1, 2, 3}},
        {"type0_reordered",
         Poc(0),
         {Idr(0), Frame(1, 6), Frame(2, 2, 0), Frame(2, 4, 0), Frame(2, 12), Frame(3, 8, 0), Frame(3, 10, 0)},
         {0, 2, 3, 1, 5, 6, 4}},
        // MaxPicOrderCntLsb 16: after lsb 12, lsb 2 is 18 and lsb 0 then 16.
        {"type0_lsb_wrap",
         Poc(0, 0),
         {Idr(0), Frame(1, 6), Frame(2, 12), Frame(3, 10, 0), Frame(3, 2), Frame(4, 0, 0)},
         {0, 1, 3, 2, 5, 4}},
        {"type0_mmco5",
         Poc(0),
         {Idr(0), Frame(1, 8), WithMmco5(Frame(2, 4)), Frame(1, 2)},
         {0, 1, 2, 3},
         false},
        {"type1_cycle",
         Poc(1),
         {Idr(), Frame(1, 0), Frame(2, 0, 0), Frame(2, 0), Frame(3, 0, 0)},
         {0, 2, 1, 4, 3}},
        // Field pairs (the second field's time stamp stays on the frame): top first, then a pair whose bottom
        // field comes first in decoding and in order count, then a frame between fields.
        {"fields",
         Fields(Poc(0)),
         {IdrField(0, 0), Field(0, 1, 1), Field(1, 8, 0), Field(1, 9, 1), Field(2, 5, 1, 0),
          Field(2, 4, 0, 0)},
         {1, 5, 3}},
        {"fields_and_frames",
         Fields(Poc(0)),
         {IdrField(0, 0), Field(0, 1, 1), Frame(1, 12), Field(2, 6, 0, 0), Field(2, 7, 1, 0), Frame(2, 16)},
         {1, 4, 2, 5}},
        // Type 1 over fields (offset_for_top_to_bottom_field 1): a bottom-first IDR pair, a reference pair
        // and a non-reference pair between them in order.
        {"type1_fields",
         Fields(Poc(1)),
         {IdrField(0, 1), Field(0, 0, 0), Field(1, 0, 0), Field(1, 0, 1), Field(2, 0, 0, 0),
          Field(2, 0, 1, 0)},
         {1, 5, 3}},
    };
}

}  // namespace h264_test
