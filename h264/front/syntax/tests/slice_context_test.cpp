// The slice context across slices: the picture's slice-type summary, the re-initialise result when the
// field structure changes, and the geometry of frames and fields.
#include <gtest/gtest.h>

#include <vector>

#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/SliceContext.h"
#include "h264/front/syntax/tests/BitWriter.h"

namespace {

struct Stores {
    std::vector<SeqParamSet> sps = std::vector<SeqParamSet>(kMaxSeqParamSets);
    std::vector<PicParamSet> pps = std::vector<PicParamSet>(kMaxPicParamSets);
    Stores() {
        SeqParamSet& s = sps[0];
        s.valid = 1;
        s.profile_idc = 77;
        s.frame_mbs_only_flag = 0;  // frames or fields, no MBAFF
        s.pic_order_cnt_type = 2;
        s.pic_width_in_mbs_minus1 = 10;
        s.pic_height_in_map_units_minus1 = 4;  // frames of 10 macroblock rows
        pps[0].valid = 1;
    }
};

// A non-IDR reference slice (nal_ref_idc 2, nal_unit_type 1) of the given type, frame or field.
std::vector<uint8_t> Slice(int sliceType, int field, int frameNum) {
    BitWriter w;
    w.Bits(0x41, 8);
    w.UE(0);
    w.UE(sliceType);
    w.UE(0);
    w.Bits(frameNum, 4);
    w.Bit(field);
    if (field) w.Bit(0);                   // top field
    if (sliceType == 1) w.Bit(1);          // direct_spatial_mv_pred_flag
    if (sliceType != 2) w.Pattern("0 0");  // no override, no list 0 modification
    if (sliceType == 1) w.Bit(0);          // no list 1 modification
    w.Bit(0);                              // adaptive_ref_pic_marking_mode_flag
    w.SE(0);
    w.Trailing();
    return w.Bytes();
}

int Start(SliceContext& context, const Stores& stores, const std::vector<uint8_t>& slice) {
    return StartSlice(context, slice.data(), static_cast<int32_t>(slice.size()), stores.sps.data(),
                      stores.pps.data());
}

TEST(SliceContextTest, SummaryTurnsToPOnceAPSliceComesAndToBForGood) {
    const Stores stores;
    SliceContext context;
    const int types[] = {2, 2, 0, 2, 1, 0, 2};
    const int summaries[] = {2, 2, 0, 0, 1, 1, 1};
    for (int i = 0; i < 7; ++i) {
        ASSERT_GE(Start(context, stores, Slice(types[i], 0, 1)), 0) << i;
        EXPECT_EQ(context.sliceTypeSummary, summaries[i]) << "after slice " << i;
    }
}

TEST(SliceContextTest, AChangeBetweenFramesAndFieldsAsksForSetUpAgain) {
    const Stores stores;
    SliceContext context;
    EXPECT_EQ(Start(context, stores, Slice(0, 0, 1)), 0);
    EXPECT_EQ(context.geometry.PicSizeInMbs, 110);
    EXPECT_EQ(Start(context, stores, Slice(0, 1, 2)), 1);
    EXPECT_EQ(context.geometry.PicHeightInMbs, 5);
    EXPECT_EQ(context.geometry.PicSizeInMbs, 55);
    EXPECT_EQ(context.geometry.FrameSizeInMbs, 110);
    EXPECT_EQ(Start(context, stores, Slice(0, 1, 2)), 0);
    EXPECT_EQ(Start(context, stores, Slice(0, 0, 3)), 1);
}

TEST(SliceContextTest, ARefusedSliceLeavesThePictureOrderState) {
    const Stores stores;
    SliceContext context;
    ASSERT_EQ(Start(context, stores, Slice(0, 0, 5)), 0);
    EXPECT_EQ(context.order.PicOrderCnt, 10);
    std::vector<uint8_t> damaged = Slice(0, 0, 7);
    damaged.resize(2);  // cut inside the header
    EXPECT_EQ(Start(context, stores, damaged), -1);
    EXPECT_EQ(context.pocMemory.prevFrameNum, 5);
    EXPECT_EQ(context.order.PicOrderCnt, 10);
}

}  // namespace
