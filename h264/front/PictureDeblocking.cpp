// The deblocking of a finished picture: the filter of MBAFF frames, or that of other frames and fields.
#include <cstddef>

#include "h264/front/SliceDriver.h"
#include "h264/front/syntax/ParamSets.h"
#include "h264/pipeline/LoopFilter.h"
#include "h264/pipeline/LoopFilterMbaff.h"

// Fills d with borrowed pointers into the context, its macroblock state and the picture, so d is
// usable only while these stay in place. On false, d is left untouched and the picture is not to
// be filtered.
bool DescribeForDeblocking(DecodingContext& context, int32_t inputKind, DeblockPicture& d) {
    // Decode kinds 2 and above trade the filter of reference pictures for speed.
    if (inputKind >= 2) return false;
    SliceDecoderState& st = *context.macroblocks;
    DecodedPicture& picture = *context.picture;
    // The macroblock state must describe this very picture and this decode. Setting motionPicture
    // to null, as decoding a picture again does, therefore blocks filtering until the state has
    // been started anew.
    if (st.motionPicture != &picture || st.pictureCounter != context.decodeCounter || !context.activePps)
        return false;
    const SliceGeometry& g = context.slice.geometry;
    d.mbInfo = st.mb.mbInfo.data();
    d.picWidthInMbs = g.PicWidthInMbs;
    d.picHeightInMbs = g.PicHeightInMbs;
    d.fieldPic = context.slice.header.field_pic_flag;
    d.chromaQpIndexOffset = context.activePps->chroma_qp_index_offset;
    d.secondChromaQpIndexOffset = context.activePps->second_chroma_qp_index_offset;
    // The mode sums up the slice types noted for the picture, whereas fieldPic and nalRefIdc come
    // from the last slice header alone.
    d.mode = context.slice.sliceTypeSummary;
    d.directShape = st.directShape.data();
    d.direct8x8Inference = st.direct.direct8x8Inference;
    d.nalRefIdc = context.slice.header.nal_ref_idc;
    d.inputKind = inputKind;
    d.luma = picture.LumaRow0;
    d.cb = picture.CbRow0;
    d.cr = picture.CrRow0;
    d.lumaPitch = picture.LumaRowStep;
    d.chromaPitch = picture.ChromaRowStep;
    d.mbType = picture.MbType.get();
    d.motion = st.mb.motion;
    return true;
}

// Returns without a signal when the description is refused, leaving the samples unfiltered. The
// filter is chosen by the last header's MbaffFrameFlag, and both filters take the same
// description.
void DeblockFinishedPicture(const DspKernels& kernels, DecodingContext& context, int32_t inputKind) {
    DeblockPicture d;
    if (!DescribeForDeblocking(context, inputKind, d)) return;
    if (context.slice.header.MbaffFrameFlag) {
        loop_filter_Mbaff filter(DeblockKernelsFor(kernels.features));
        filter.FilterPicture(d);
        return;
    }
    loop_filter_nonMbaff filter(DeblockKernelsFor(kernels.features));
    filter.FilterPicture(d);
}
