/*
 * Prepares the parsing state at four nested moments: sizing for a geometry, then the start of each
 * picture, slice and macroblock. StartMacroblock reads the slice and pps pointers and indexes
 * mbInfo without checks, so both pointers must be set and the records allocated before it runs.
 */
#include "h264/pipeline/MbContext.h"

#include <cstddef>

#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/SliceContext.h"

void AllocateMbContext(MbContext& context, const SliceGeometry& geometry) {
    const auto size = static_cast<size_t>(geometry.FrameSizeInMbs);
    context.mbInfo.assign(size, MbInfo{});
    context.savedIntraModes.assign(size, SavedIntraModes{});
    context.sliceNumbers.Resize(geometry.PicWidthInMbs, geometry.FrameHeightInMbs);
}

void StartPictureMbs(MbContext& context) {
    context.sliceNumbers.StartPicture();
}

void StartSliceMbs(MbContext& context) {
    context.sliceNumbers.StartSlice();
    context.error = 0;
}

MbInfo& StartMacroblock(MbContext& context, int32_t mbAddr) {
    context.work.CurrMbAddr = mbAddr;
    context.transform8x8Allowed = context.pps->transform_8x8_mode_flag;
    const SliceHeader& header = context.slice->header;
    MbInfo& mb = context.mbInfo[static_cast<size_t>(mbAddr)];
    // The reset must come before the assignments below, which would otherwise be lost.
    mb = MbInfo{};
    mb.qp = context.slice->currentQP;
    mb.disableDeblockingFilterIdc = header.disable_deblocking_filter_idc;
    mb.filterOffsetA = header.FilterOffsetA;
    mb.filterOffsetB = header.FilterOffsetB;
    return mb;
}

// Kinds up to 4 pass, so direct (0) needs the second test; 5 to 7, the split shapes, fail the
// first.
bool Transform8x8AllowedWithSubMbs(const MbInfo& mb, int32_t direct_8x8_inference_flag) {
    for (const uint8_t subKind : mb.subKind) {
        if (subKind > kSub8x8) return false;
        if (subKind == kSubDirect && !direct_8x8_inference_flag) return false;
    }
    return true;
}
