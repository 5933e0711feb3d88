/*
 * Decides from two slice headers whether a new picture starts, and records an accepted slice in
 * the slice state that the next comparison reads. The order count is decoded before NoteSlice,
 * which stores the resulting memory and order.
 */
#include "h264/front/PictureBoundary.h"

#include <algorithm>
#include <utility>

bool HeadersBelongToDifferentPictures(const SliceHeader& previous, const SliceHeader& current,
                                      const SeqParamSet& sps) {
    // nal_ref_idc counts only as zero or not: 1 and 3 may share a picture, 0 and 2 may not.
    // idr_pic_id is compared only between two IDR slices.
    if (previous.frame_num != current.frame_num ||
        previous.pic_parameter_set_id != current.pic_parameter_set_id ||
        previous.field_pic_flag != current.field_pic_flag ||
        previous.bottom_field_flag != current.bottom_field_flag ||
        (previous.nal_ref_idc == 0) != (current.nal_ref_idc == 0) || previous.idr != current.idr ||
        (current.idr && previous.idr_pic_id != current.idr_pic_id))
        return true;
    if (sps.pic_order_cnt_type == 0)
        return previous.pic_order_cnt_lsb != current.pic_order_cnt_lsb ||
               previous.delta_pic_order_cnt_bottom != current.delta_pic_order_cnt_bottom;
    if (sps.pic_order_cnt_type == 1)
        return previous.delta_pic_order_cnt[0] != current.delta_pic_order_cnt[0] ||
               previous.delta_pic_order_cnt[1] != current.delta_pic_order_cnt[1];
    // With order count type 2 the count follows from frame_num and the reference status, both
    // compared above.
    return false;
}

void NoteSlice(const SeqParamSet& sps, SliceHeader header, const PocMemory& memory, const PictureOrder& order,
               SliceContext& slice) {
    slice.pocMemory = memory;
    slice.order = order;
    slice.previousSlicePicOrderCnt = order.PicOrderCnt;
    // B is tested first because it is numbered between P (0) and I (2): a plain minimum would turn
    // P with B into P. The summary accumulates, so it must be reset to kSliceI for each picture.
    slice.sliceTypeSummary = header.slice_type == kSliceB || slice.sliceTypeSummary == kSliceB
                                 ? kSliceB
                                 : std::min(slice.sliceTypeSummary, header.slice_type);
    slice.currentQP = header.SliceQP;
    slice.geometry = GeometryOf(sps, header.field_pic_flag);
    slice.previousFieldPicFlag = header.field_pic_flag;
    slice.previousSliceGroupChangeCycle = header.slice_group_change_cycle;
    // Moved last, since the lines above still read the header.
    slice.header = std::move(header);
}
