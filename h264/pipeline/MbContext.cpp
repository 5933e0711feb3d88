#include "h264/pipeline/MbContext.h"

#include <cstddef>

#include "h264/front/syntax/SliceContext.h"

void AllocateMbContext(MbContext& context, const SliceGeometry& geometry) {
    const auto size = static_cast<size_t>(geometry.FrameSizeInMbs);
    context.mbInfo.assign(size, MbInfo{});
    context.savedIntraModes.assign(size, SavedIntraModes{});
    context.sliceNumbers.Resize(geometry.PicWidthInMbs, geometry.FrameHeightInMbs);
}

void StartPictureMbs(MbContext& context) {
    context.sliceNumbers.Clear();
}

void StartSliceMbs(MbContext& context) {
    context.sliceNumbers.StartSlice();
    context.error = 0;
}
