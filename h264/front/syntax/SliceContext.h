// What a slice decoder keeps of the slice it decodes and of the picture the slice belongs to, as far as the
// header and the picture order count make it: the parsed header, the picture's slice-type summary, the
// picture order state and the picture geometry of the active sets.
#pragma once

#include <cstdint>

#include "h264/front/syntax/PictureOrderCount.h"
#include "h264/front/syntax/SliceHeader.h"

struct SliceGeometry {
    int32_t MaxFrameNum = 0;
    int32_t PicWidthInMbs = 0;
    int32_t PicHeightInMapUnits = 0;
    int32_t FrameHeightInMbs = 0;
    int32_t FrameSizeInMbs = 0;
    int32_t PicHeightInMbs = 0;  // FrameHeightInMbs / (1 + field_pic_flag)
    int32_t PicSizeInMbs = 0;
    int32_t lumaWidth = 0, lumaHeight = 0;
    int32_t chromaWidth = 0, chromaHeight = 0;
    int32_t chroma_format_idc = 1;
    int32_t profileClass = 0;  // 0 for profile_idc 66, 1 for 77, 2 otherwise
};

struct SliceContext {
    SliceHeader header;
    // 2 while every slice of the picture is I, 0 once one is P and none B, 1 once one is B.
    int32_t sliceTypeSummary = kSliceI;
    int32_t currentQP = 0;
    SliceGeometry geometry;
    PocMemory pocMemory;
    PictureOrder order;
    int32_t previousSlicePicOrderCnt = -10000;
    int32_t previousFieldPicFlag = 0;
    int32_t previousSliceGroupChangeCycle = 0;
};

// The geometry of pictures coded with the given set, for frames or fields.
SliceGeometry GeometryOf(const SeqParamSet& sps, int32_t field_pic_flag);

// Parses a slice NAL unit (header byte first, emulation prevention removed) into the context with the stores
// indexed by id, and decodes its picture order count. -1 when the slice is refused (the context keeps its
// picture order state); else 1 when field_pic_flag or slice_group_change_cycle differ from the previous
// slice's, so that what depends on them must be set up again, and 0 otherwise.
int StartSlice(SliceContext& context, const uint8_t* payload, int32_t payloadSize,
               const SeqParamSet* spsStore, const PicParamSet* ppsStore);
