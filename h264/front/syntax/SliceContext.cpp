/*
 * Turns a slice NAL unit into the state that decoding the slice starts from. StartSlice parses the
 * header, looks up the picture set and through it the sequence set, decodes the order count, and
 * only then writes to the context. GeometryOf derives the picture sizes from the sequence set and
 * the field flag of the slice.
 */
#include "h264/front/syntax/SliceContext.h"

#include <algorithm>
#include <utility>

#include "h264/front/syntax/ParamSets.h"

SliceGeometry GeometryOf(const SeqParamSet& sps, int32_t field_pic_flag) {
    SliceGeometry g;
    g.MaxFrameNum = 1 << (sps.log2_max_frame_num_minus4 + 4);
    g.PicWidthInMbs = sps.pic_width_in_mbs_minus1 + 1;
    g.PicHeightInMapUnits = sps.pic_height_in_map_units_minus1 + 1;
    // Without frame_mbs_only_flag a map unit row covers two macroblock rows of the frame: 9 map
    // units give 18 rows, and a field then has 9.
    g.FrameHeightInMbs = (2 - sps.frame_mbs_only_flag) * g.PicHeightInMapUnits;
    g.FrameSizeInMbs = g.FrameHeightInMbs * g.PicWidthInMbs;
    g.PicHeightInMbs = g.FrameHeightInMbs / (1 + field_pic_flag);
    g.PicSizeInMbs = g.PicHeightInMbs * g.PicWidthInMbs;
    g.lumaWidth = 16 * g.PicWidthInMbs;
    g.lumaHeight = 16 * g.FrameHeightInMbs;
    g.chroma_format_idc = sps.chroma_format_idc;
    // 4:2:0 halves both sides, 4:2:2 the width only.
    g.chromaWidth = g.lumaWidth / 2;
    g.chromaHeight = sps.chroma_format_idc == 2 ? g.lumaHeight : g.lumaHeight / 2;
    g.profileClass = sps.profile_idc == 66 ? 0 : sps.profile_idc == 77 ? 1 : 2;
    return g;
}

int StartSlice(SliceContext& context, const uint8_t* payload, int32_t payloadSize,
               const SeqParamSet* spsStore, const PicParamSet* ppsStore) {
    SliceHeader header;
    if (ReadSliceHeaderUnit(payload, payloadSize, spsStore, ppsStore, header) != 0) return -1;
    const PicParamSet& pps = ppsStore[header.pic_parameter_set_id];
    const SeqParamSet& sps = spsStore[pps.seq_parameter_set_id];
    // The order count is decoded on local copies, so both refusals return before the context has
    // changed.
    PocMemory memory = context.pocMemory;
    PictureOrder order;
    if (DecodePictureOrderCount(sps, header, memory, order) != 0) return -1;

    context.pocMemory = memory;
    context.order = order;
    // B is tested apart because its value 1 lies between P (0) and I (2): a plain minimum would
    // let a later P slice hide an earlier B.
    context.sliceTypeSummary = header.slice_type == kSliceB || context.sliceTypeSummary == kSliceB
                                   ? kSliceB
                                   : std::min(context.sliceTypeSummary, header.slice_type);
    context.currentQP = header.SliceQP;
    context.geometry = GeometryOf(sps, header.field_pic_flag);
    // Compared before the two previous values are overwritten below.
    const bool changed = header.field_pic_flag != context.previousFieldPicFlag ||
                         header.slice_group_change_cycle != context.previousSliceGroupChangeCycle;
    context.previousFieldPicFlag = header.field_pic_flag;
    context.previousSliceGroupChangeCycle = header.slice_group_change_cycle;
    // Moved last, since the lines above still read the local header.
    context.header = std::move(header);
    return changed ? 1 : 0;
}
