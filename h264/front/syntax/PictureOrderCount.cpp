/*
 * Derives the display-order counts of a picture from its slice header, the sequence set and what
 * earlier pictures left in PocMemory. DecodePictureOrderCount picks one of three derivations by
 * pic_order_cnt_type, and each ends in SetFieldCounts, which narrows 64-bit sums to the stored
 * 32-bit counts. Types 1 and 2 need FrameNumOffset in the order before they run. After a picture
 * with operation 5, ApplyMemoryManagement5 has to rebase order and memory before the next picture
 * is decoded.
 */
#include "h264/front/syntax/PictureOrderCount.h"

#include <algorithm>
#include <limits>

#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/SliceHeader.h"

namespace {

bool FitsInt32(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// Top and bottom counts of a frame or of the one field (8-4, 8-9, 8-10).
bool SetFieldCounts(const SliceHeader& s, int64_t top, int64_t bottom, PictureOrder& order) {
    // Both range checks come before the first write, so a refusal leaves the order as it was. The
    // parity that a single field does not have is neither checked nor stored.
    if (s.structure != 2 && !FitsInt32(top)) return false;
    if (s.structure != 1 && !FitsInt32(bottom)) return false;
    if (s.structure != 2) order.TopFieldOrderCnt = static_cast<int32_t>(top);
    if (s.structure != 1) order.BottomFieldOrderCnt = static_cast<int32_t>(bottom);
    order.PicOrderCnt = s.structure == 1   ? order.TopFieldOrderCnt
                        : s.structure == 2 ? order.BottomFieldOrderCnt
                                           : std::min(order.TopFieldOrderCnt, order.BottomFieldOrderCnt);
    return true;
}

bool DecodeType0(const SeqParamSet& sps, const SliceHeader& s, PocMemory& memory, PictureOrder& order) {
    // An IDR picture counts from zero whatever the memory still holds.
    const int64_t prevMsb = s.idr ? 0 : memory.prevPicOrderCntMsb;
    const int64_t prevLsb = s.idr ? 0 : memory.prevPicOrderCntLsb;
    const int64_t maxLsb = int64_t{1} << (sps.log2_max_pic_order_cnt_lsb_minus4 + 4);
    const int64_t lsb = s.pic_order_cnt_lsb;
    int64_t msb = prevMsb;  // 8-3
    // The low bits wrap at maxLsb, and a jump of half the range is read as a wrap. With maxLsb 16,
    // prevLsb 14 and lsb 2 the drop is 12, at least 8, so msb rises by 16; from 2 to 14 it falls
    // by 16.
    if (lsb < prevLsb && prevLsb - lsb >= maxLsb / 2)
        msb = prevMsb + maxLsb;
    else if (lsb > prevLsb && lsb - prevLsb > maxLsb / 2)
        msb = prevMsb - maxLsb;
    const int64_t top = msb + lsb;
    const int64_t bottom = s.structure == 0 ? top + s.delta_pic_order_cnt_bottom : msb + lsb;
    if (!SetFieldCounts(s, top, bottom, order)) return false;
    order.PicOrderCntMsb = msb;
    // A non-reference picture leaves the previous values alone, so the next picture is still
    // measured against the last reference picture.
    if (s.nal_ref_idc != 0) {
        memory.prevPicOrderCntMsb = msb;
        memory.prevPicOrderCntLsb = lsb;
    }
    memory.prevFrameNum = s.frame_num;
    return true;
}

int64_t FrameNumOffsetOf(const SeqParamSet& sps, const SliceHeader& s, const PocMemory& memory) {
    if (s.idr) return 0;
    const int64_t maxFrameNum = int64_t{1} << (sps.log2_max_frame_num_minus4 + 4);
    // A smaller frame_num means it wrapped: with maxFrameNum 16, going from 15 to 0 adds 16. An
    // equal frame_num adds nothing, which lets further slices of one picture repeat the call.
    return memory.prevFrameNum > s.frame_num ? memory.prevFrameNumOffset + maxFrameNum
                                             : memory.prevFrameNumOffset;
}

bool DecodeType1(const SeqParamSet& sps, const SliceHeader& s, PictureOrder& order) {
    const int64_t cycle = sps.num_ref_frames_in_pic_order_cnt_cycle;
    // A cycle of 0 keeps absFrameNum at 0, which also keeps the divisions by cycle below from
    // running.
    int64_t absFrameNum = cycle != 0 ? order.FrameNumOffset + s.frame_num : 0;  // 8-6
    if (s.nal_ref_idc == 0 && absFrameNum > 0) absFrameNum -= 1;
    int64_t expectedDelta = 0;  // 8-7
    for (int64_t i = 0; i < cycle; ++i)
        expectedDelta += sps.offset_for_ref_frame[i];
    int64_t expected = 0;
    if (absFrameNum > 0) {  // 8-8
        // With offsets 2 and 4 and absFrameNum 4, one full cycle of 6 has passed and the position
        // in the cycle is 1, so expected is 6 + 2 + 4 = 12.
        order.picOrderCntCycleCnt = (absFrameNum - 1) / cycle;
        order.frameNumInPicOrderCntCycle = (absFrameNum - 1) % cycle;
        // |cycle count| * |delta| stays below 2^63 as long as the count is at most 2^23 (2^39 per cycle).
        if (order.picOrderCntCycleCnt > (int64_t{1} << 23)) return false;
        expected = order.picOrderCntCycleCnt * expectedDelta;
        for (int64_t i = 0; i <= order.frameNumInPicOrderCntCycle; ++i)
            expected += sps.offset_for_ref_frame[i];
    }
    if (s.nal_ref_idc == 0) expected += sps.offset_for_non_ref_pic;
    order.absFrameNum = absFrameNum;
    order.ExpectedDeltaPerPicOrderCntCycle = expectedDelta;
    order.expectedPicOrderCnt = expected;
    const int64_t top = expected + s.delta_pic_order_cnt[0];  // 8-9
    // In a frame, bottom builds on top, which already contains delta_pic_order_cnt[0]; a bottom
    // field has to add that delta itself.
    const int64_t bottom = s.structure == 0
                               ? top + sps.offset_for_top_to_bottom_field + s.delta_pic_order_cnt[1]
                               : expected + sps.offset_for_top_to_bottom_field + s.delta_pic_order_cnt[0];
    return SetFieldCounts(s, top, bottom, order);
}

bool DecodeType2(const SliceHeader& s, PictureOrder& order) {
    int64_t temp = 0;  // 8-12
    // Output order equals decoding order: frame_num 3 at offset 0 gives 6 for a reference picture
    // and 5 for a non-reference one.
    if (!s.idr) temp = 2 * (order.FrameNumOffset + s.frame_num) - (s.nal_ref_idc == 0 ? 1 : 0);
    return SetFieldCounts(s, temp, temp, order);
}

}  // namespace

int DecodePictureOrderCount(const SeqParamSet& sps, const SliceHeader& slice, PocMemory& memory,
                            PictureOrder& order) {
    // Work happens on a copy that is stored only on success. It starts from the caller's order, so
    // decoding one field keeps the other parity's count found there.
    PictureOrder result = order;
    if (sps.pic_order_cnt_type == 0) {
        PocMemory next = memory;
        if (!DecodeType0(sps, slice, next, result)) return -1;
        memory = next;
        order = result;
        return 0;
    }
    if (sps.pic_order_cnt_type > 2) return -1;
    result.FrameNumOffset = FrameNumOffsetOf(sps, slice, memory);
    const bool ok =
        sps.pic_order_cnt_type == 1 ? DecodeType1(sps, slice, result) : DecodeType2(slice, result);
    if (!ok) return -1;
    memory.prevFrameNumOffset = result.FrameNumOffset;
    memory.prevFrameNum = slice.frame_num;
    order = result;
    return 0;
}

void ApplyMemoryManagement5(const SliceHeader& slice, PocMemory& memory, PictureOrder& order) {
    // Saved first because both subtractions need the old value: a frame with counts 8 and 9 ends
    // with 0 and 1.
    const int32_t temp = order.PicOrderCnt;  // 8.2.1: tempPicOrderCnt = PicOrderCnt(CurrPic)
    if (slice.structure != 2) order.TopFieldOrderCnt -= temp;
    if (slice.structure != 1) order.BottomFieldOrderCnt -= temp;
    order.PicOrderCnt = 0;
    // Type 0: the next picture's prevPicOrderCntMsb is 0 and its prevPicOrderCntLsb this picture's
    // TopFieldOrderCnt, or 0 after a bottom field (8.2.1.1).
    memory.prevPicOrderCntMsb = 0;
    // Must follow the subtraction above: a frame with counts 9 and 8 leaves 1 here, not 9.
    memory.prevPicOrderCntLsb = slice.structure == 2 ? 0 : order.TopFieldOrderCnt;
    // Types 1 and 2: prevFrameNumOffset is 0 (8.2.1.2) and the picture's frame_num is taken as 0 (7.4.3).
    memory.prevFrameNumOffset = 0;
    memory.prevFrameNum = 0;
}
