// Picture order counts of sequences of pictures, worked out by hand from the equations of 8.2.1 of
// ISO/IEC 14496-10 (8-3 to 8-12), for each of the three types.
#include <gtest/gtest.h>

#include <vector>

#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/PictureOrderCount.h"
#include "h264/front/syntax/SliceHeader.h"

namespace {

// One picture of a sequence and the counts the clause gives it.
struct Picture {
    int idr, nal_ref_idc, structure, frame_num, lsb, deltaBottom, delta0, delta1;
    int top, bottom, poc;
    bool mmco5 = false;  // the picture's marking carried operation 5
};

SliceHeader HeaderOf(const Picture& p) {
    SliceHeader h;
    h.idr = p.idr;
    h.nal_ref_idc = p.nal_ref_idc;
    h.structure = p.structure;
    h.field_pic_flag = p.structure != 0;
    h.bottom_field_flag = p.structure == 2;
    h.frame_num = p.frame_num;
    h.pic_order_cnt_lsb = p.lsb;
    h.delta_pic_order_cnt_bottom = p.deltaBottom;
    h.delta_pic_order_cnt[0] = p.delta0;
    h.delta_pic_order_cnt[1] = p.delta1;
    return h;
}

void CheckSequence(const SeqParamSet& sps, const std::vector<Picture>& pictures) {
    PocMemory memory;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Picture& p = pictures[i];
        const SliceHeader h = HeaderOf(p);
        PictureOrder order;
        ASSERT_EQ(DecodePictureOrderCount(sps, h, memory, order), 0) << "picture " << i;
        if (p.structure != 2) {
            EXPECT_EQ(order.TopFieldOrderCnt, p.top) << "picture " << i;
        }
        if (p.structure != 1) {
            EXPECT_EQ(order.BottomFieldOrderCnt, p.bottom) << "picture " << i;
        }
        EXPECT_EQ(order.PicOrderCnt, p.poc) << "picture " << i;
        // A second slice of the same picture gets the same counts.
        PictureOrder again;
        PocMemory copy = memory;
        ASSERT_EQ(DecodePictureOrderCount(sps, h, copy, again), 0);
        EXPECT_EQ(again.PicOrderCnt, order.PicOrderCnt) << "picture " << i << ", second slice";
        if (p.mmco5) ApplyMemoryManagement5(h, memory, order);
    }
}

constexpr int kFrame = 0, kTop = 1, kBottom = 2;

TEST(PictureOrderCountTest, Type0WrapsForwardAndBackward) {
    SeqParamSet sps;
    sps.pic_order_cnt_type = 0;
    sps.log2_max_pic_order_cnt_lsb_minus4 = 0;  // MaxPicOrderCntLsb 16
    sps.log2_max_frame_num_minus4 = 0;
    CheckSequence(sps, {
                           // idr ref  st     fn lsb dB d0 d1  top bottom poc
                           {1, 3, kFrame, 0, 0, 1, 0, 0, 0, 1, 0},
                           {0, 2, kFrame, 1, 6, 0, 0, 0, 6, 6, 6},
                           {0, 2, kFrame, 2, 12, 0, 0, 0, 12, 12, 12},
                           // 12 - 2 >= 8: the lsb wrapped forward, PicOrderCntMsb 16
                           {0, 2, kFrame, 3, 2, 0, 0, 0, 18, 18, 18},
                           // 15 - 2 > 8: backward to Msb 0; the bottom field comes earlier by 3
                           {0, 0, kFrame, 4, 15, -3, 0, 0, 15, 12, 12},
                           // a non-reference picture leaves the memory: counted from lsb 2, Msb 16
                           {0, 2, kFrame, 4, 6, 0, 0, 0, 22, 22, 22},
                           // 14 - 6 = 8 is not above half: same Msb; 15 - 6 = 9 is: back by 16
                           {0, 0, kFrame, 5, 14, 0, 0, 0, 30, 30, 30},
                           {0, 0, kFrame, 5, 15, 0, 0, 0, 15, 15, 15},
                           {0, 2, kFrame, 5, 14, 0, 0, 0, 30, 30, 30},
                           // 14 - 6 = 8 is half: forward to Msb 32; each field its own count
                           {0, 2, kTop, 6, 6, 0, 0, 0, 38, 0, 38},
                           {0, 2, kBottom, 6, 7, 0, 0, 0, 0, 39, 39},
                           // an IDR picture starts again from 0
                           {1, 3, kFrame, 0, 4, 0, 0, 0, 4, 4, 4},
                       });
}

TEST(PictureOrderCountTest, Type0AfterMemoryManagement5) {
    SeqParamSet sps;
    sps.pic_order_cnt_type = 0;
    sps.log2_max_pic_order_cnt_lsb_minus4 = 0;
    Picture withMmco5{0, 2, kFrame, 1, 6, -2, 0, 0, 6, 4, 4};
    withMmco5.mmco5 = true;
    // After it, tempPicOrderCnt 4: its TopFieldOrderCnt becomes 2, the next picture's prevPicOrderCntLsb 2
    // and prevPicOrderCntMsb 0; lsb 12 - 2 > 8 gives PicOrderCntMsb -16.
    CheckSequence(
        sps, {{1, 3, kFrame, 0, 0, 0, 0, 0, 0, 0, 0}, withMmco5, {0, 2, kFrame, 0, 12, 0, 0, 0, -4, -4, -4}});
    // After a bottom field with operation 5 both memories are 0.
    Picture bottom{0, 2, kBottom, 1, 6, 0, 0, 0, 0, 6, 6};
    bottom.mmco5 = true;
    CheckSequence(sps,
                  {{1, 3, kFrame, 0, 0, 0, 0, 0, 0, 0, 0}, bottom, {0, 2, kFrame, 0, 7, 0, 0, 0, 7, 7, 7}});
}

TEST(PictureOrderCountTest, MemoryManagement5MakesTheCountsRelative) {
    SliceHeader frame;
    PocMemory memory;
    PictureOrder order;
    order.TopFieldOrderCnt = 10;
    order.BottomFieldOrderCnt = 8;
    order.PicOrderCnt = 8;
    ApplyMemoryManagement5(frame, memory, order);
    EXPECT_EQ(order.TopFieldOrderCnt, 2);
    EXPECT_EQ(order.BottomFieldOrderCnt, 0);
    EXPECT_EQ(order.PicOrderCnt, 0);
    EXPECT_EQ(memory.prevFrameNum, 0);
    EXPECT_EQ(memory.prevFrameNumOffset, 0);
}

TEST(PictureOrderCountTest, Type1CyclesNonReferenceOffsetAndWrap) {
    SeqParamSet sps;
    sps.pic_order_cnt_type = 1;
    sps.log2_max_frame_num_minus4 = 0;  // MaxFrameNum 16
    sps.offset_for_non_ref_pic = -5;
    sps.offset_for_top_to_bottom_field = 1;
    sps.num_ref_frames_in_pic_order_cnt_cycle = 2;
    sps.offset_for_ref_frame[0] = 4;
    sps.offset_for_ref_frame[1] = 6;  // ExpectedDeltaPerPicOrderCntCycle 10
    CheckSequence(sps, {
                           // IDR: absFrameNum 0, expected 0; delta_pic_order_cnt[0] applies (8-9)
                           {1, 3, kFrame, 0, 0, 0, 3, 0, 3, 4, 3},
                           // absFrameNum 1: cycle 0, index 0: expected 4
                           {0, 2, kFrame, 1, 0, 0, 0, 0, 4, 5, 4},
                           // absFrameNum 2: index 1: 4 + 6 = 10; delta[1] moves the bottom field only
                           {0, 2, kFrame, 2, 0, 0, 0, 2, 10, 13, 10},
                           // absFrameNum 3: cycle 1, index 0: 10 + 4 = 14
                           {0, 2, kFrame, 3, 0, 0, 0, 0, 14, 15, 14},
                           // non-reference, frame_num 4: absFrameNum 3, expected 14 - 5 = 9
                           {0, 0, kFrame, 4, 0, 0, 0, 0, 9, 10, 9},
                           // fields of frame_num 4: the bottom field adds offset_for_top_to_bottom_field
                           {0, 2, kTop, 4, 0, 0, -1, 0, 19, 0, 19},
                           {0, 2, kBottom, 4, 0, 0, 2, 0, 0, 23, 23},
                           // frame_num wraps from 15 to 0: FrameNumOffset 16, absFrameNum 16:
                           // cycle 7, index 1: 70 + 10 = 80
                           {0, 2, kFrame, 15, 0, 0, 0, 0, 74, 75, 74},
                           {0, 2, kFrame, 0, 0, 0, 0, 0, 80, 81, 80},
                       });
}

TEST(PictureOrderCountTest, Type1WithoutCycleCountsOnlyTheNonReferenceOffset) {
    SeqParamSet sps;
    sps.pic_order_cnt_type = 1;
    sps.offset_for_non_ref_pic = -1;
    CheckSequence(sps, {{1, 3, kFrame, 0, 0, 0, 0, 0, 0, 0, 0},
                        {0, 2, kFrame, 1, 0, 0, 0, 0, 0, 0, 0},
                        {0, 0, kFrame, 2, 0, 0, 0, 0, -1, -1, -1}});
}

TEST(PictureOrderCountTest, Type2DoublesFrameNumAndWraps) {
    SeqParamSet sps;
    sps.pic_order_cnt_type = 2;
    sps.log2_max_frame_num_minus4 = 0;
    Picture mmco5{0, 2, kFrame, 3, 0, 0, 0, 0, 38, 38, 38};  // FrameNumOffset 16
    mmco5.mmco5 = true;
    CheckSequence(sps, {
                           {1, 3, kFrame, 0, 0, 0, 0, 0, 0, 0, 0},
                           {0, 2, kFrame, 1, 0, 0, 0, 0, 2, 2, 2},
                           {0, 0, kFrame, 2, 0, 0, 0, 0, 3, 3, 3},  // non-reference: 2 * 2 - 1
                           {0, 2, kTop, 14, 0, 0, 0, 0, 28, 0, 28},
                           {0, 2, kBottom, 14, 0, 0, 0, 0, 0, 28, 28},
                           // wrap: FrameNumOffset 16
                           {0, 2, kFrame, 1, 0, 0, 0, 0, 34, 34, 34},
                           // after operation 5 the offset and the previous frame_num are 0
                           mmco5,
                           {0, 2, kFrame, 1, 0, 0, 0, 0, 2, 2, 2},
                       });
}

TEST(PictureOrderCountTest, CountsOutsideThe32BitRangeAreRefused) {
    SeqParamSet sps;
    sps.pic_order_cnt_type = 1;
    sps.num_ref_frames_in_pic_order_cnt_cycle = 1;
    sps.offset_for_ref_frame[0] = 2147483647;
    PocMemory memory;
    PictureOrder order;
    SliceHeader h;
    h.nal_ref_idc = 1;
    h.frame_num = 2;  // absFrameNum 2: expected 2 * (2^31 - 1)
    EXPECT_EQ(DecodePictureOrderCount(sps, h, memory, order), -1);
    EXPECT_EQ(memory.prevFrameNum, 0) << "the memory is left as it was";
}

}  // namespace
