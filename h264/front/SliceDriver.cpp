#include "h264/front/SliceDriver.h"

#include <algorithm>
#include <cstddef>

#include "h264/front/DirectMotion.h"
#include "h264/front/ReferenceRowWaits.h"
#include "h264/front/RowFinishing.h"
#include "h264/front/SkipAndDirectMv.h"
#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/ParamSets.h"
#include "h264/pipeline/H264SyntaxReaderCabac.h"
#include "h264/pipeline/H264SyntaxReaderCabacMbaff.h"
#include "h264/pipeline/H264SyntaxReaderCavlc.h"
#include "h264/pipeline/H264SyntaxReaderCavlcMbaff.h"
#include "h264/pipeline/MbTypes.h"

namespace {

// A picture starts for the slice context's macroblock state: records, motion view, direct shapes.
void StartPictureState(SliceDecoderState& st, DecodingContext& context) {
    const SliceGeometry& g = context.slice.geometry;
    // The same number of macroblocks in another shape needs new room too: the slice map goes by columns.
    if (st.mb.mbInfo.size() != static_cast<std::size_t>(g.FrameSizeInMbs) ||
        st.mb.sliceNumbers.Columns() != g.PicWidthInMbs)
        AllocateMbContext(st.mb, g);
    StartPictureMbs(st.mb);
    st.motionPicture = context.picture;
    st.motionRows = std::make_unique<PictureMotionRows>(*context.picture);
    st.mb.motion = st.motionRows->Motion();
    st.directShape.assign(static_cast<std::size_t>(g.PicSizeInMbs), 0);
    st.pictureCounter = context.decodeCounter;
}

// The reader of the slice's entropy coding and frame kind, made again only when either changes.
void ChooseReader(SliceDecoderState& st, const DspKernels& kernels, int32_t cabac, bool mbaff) {
    if (st.reader && st.readerIsCabac == cabac && st.readerMbaff == mbaff) return;
    const HadamardKernel lumaDc =
        kernels.InverseHadamard4x4LumaDc ? kernels.InverseHadamard4x4LumaDc : InverseHadamard4x4LumaDcPlain;
    if (cabac && mbaff)
        st.reader = std::make_unique<H264SyntaxReader_cabac_Mbaff>(lumaDc);
    else if (cabac)
        st.reader = std::make_unique<H264SyntaxReader_cabac>(lumaDc);
    else if (mbaff)
        st.reader = std::make_unique<H264SyntaxReader_cavlc_Mbaff>(lumaDc);
    else
        st.reader = std::make_unique<H264SyntaxReader_cavlc>(lumaDc);
    st.readerIsCabac = cabac;
    st.readerMbaff = mbaff;
}

void SetUpSlice(SliceDecoderState& st, DecodingContext& context, const DspKernels& kernels,
                const SeqParamSet& sps, BitReader& reader) {
    const PicParamSet& pps = *context.activePps;
    const SliceHeader& h = context.slice.header;
    const bool mbaff = h.MbaffFrameFlag != 0;
    ChooseReader(st, kernels, pps.entropy_coding_mode_flag, mbaff);
    MbContext& mb = st.mb;
    mb.slice = &context.slice;
    mb.pps = &pps;
    UpdateDequantTables(sps, pps, ScalingMatrixFlagFor(sps, pps), st.dequant, st.dequantWeights);
    mb.dequant = &st.dequant;
    for (std::size_t l = 0; l < 2; ++l) {
        const int32_t length = h.slice_type == kSliceI ? 0 : context.lists.length[l];
        mb.refListSize[l] = length;
        for (int32_t i = 0; i < length && i < 33; ++i) {
            const DecodedPicture* entry = context.lists.list[l][static_cast<std::size_t>(i)];
            st.refPicIds[l][static_cast<std::size_t>(i)] = entry ? entry->RefPicId : -1;
        }
        mb.refPicIds[l] = st.refPicIds[l].data();
    }
    StartSliceMbs(mb);
    st.reader->StartSlice(mb, reader);
    PrepareDestinations(st, *context.picture);
    st.weights.enabled = 0;
    if ((h.slice_type == kSliceP && pps.weighted_pred_flag) ||
        (h.slice_type == kSliceB && pps.weighted_bipred_idc > 0))
        PrepareWeights(pps, context);
    if (h.slice_type == kSliceB) {
        DirectSlice& d = st.direct;
        d.spatial = h.direct_spatial_mv_pred_flag;
        d.direct8x8Inference = sps.direct_8x8_inference_flag;
        d.fieldPic = h.field_pic_flag;
        d.bottomField = h.bottom_field_flag;
        d.mbaff = h.MbaffFrameFlag;
        d.currentPoc = context.picture->PicOrderCnt;
        d.numRefIdxL0Active = h.num_ref_idx_active[0];
        for (std::size_t l = 0; l < 2; ++l)
            d.frameLists[l] = {context.lists.list[l].data(), mb.refListSize[l]};
        d.scaleFactors = {st.scaleFactors.data(), nullptr, nullptr};
        d.current = mb.motion;
        if (!h.direct_spatial_mv_pred_flag) PrepareTemporalDirect(context);
    }
    if (mbaff) {
        SetUpMbaffSlice(st, context);
        return;  // the chroma offsets of field lists are set per field macroblock
    }
    // Table 8-10: a field predicted from a field of the other parity moves its chroma vectors by a quarter
    // chroma sample.
    for (std::size_t l = 0; l < 2; ++l)
        for (int32_t i = 0; i < mb.refListSize[l]; ++i) {
            DecodedPicture* entry = context.lists.list[l][static_cast<std::size_t>(i)];
            if (!entry) continue;
            int32_t offset = 0;
            if (h.structure == 1 && entry->Structure != 1) offset = -2;
            if (h.structure == 2 && entry->Structure != 2) offset = 2;
            // References are shared by the picture workers: each context writes its own slot.
            entry->ChromaMvOffset[context.index] = offset;
        }
}

}  // namespace

int DecodeSliceData(const DspKernels& kernels, const SeqParamSet& sps, DecodingContext& context,
                    BitReader& reader) {
    const PicParamSet& pps = *context.activePps;
    const SliceHeader& h = context.slice.header;
    const bool mbaff = h.MbaffFrameFlag != 0;
    if (!context.picture) return 0;
    SliceDecoderState& st = *context.macroblocks;
    if (st.motionPicture != context.picture || st.pictureCounter != context.decodeCounter)
        StartPictureState(st, context);
    SetUpSlice(st, context, kernels, sps, reader);
    if (context.rowWaits) context.rowWaits->StartSlice(context);
    const int32_t picSize = context.slice.geometry.PicSizeInMbs;
    const bool groups = pps.num_slice_groups_minus1 > 0;
    if (groups &&
        (st.sliceGroupsPps != &pps || st.sliceGroups.SliceGroupChangeCycle() != h.slice_group_change_cycle ||
         st.sliceGroups.MapUnits().empty())) {
        st.sliceGroupsPps = &pps;
        if (!st.sliceGroups.Build(sps, pps, h.slice_group_change_cycle)) return -1;
    }
    // In MBAFF frames the slice starts at a pair and ends after a pair's bottom macroblock.
    int32_t addr = mbaff ? 2 * h.first_mb_in_slice : h.first_mb_in_slice;
    if (addr < 0 || addr >= picSize) return -1;
    if (context.rowFinisher) context.rowFinisher->SliceStarts(addr);
    for (;;) {
        if (context.rowWaits) context.rowWaits->BeforeParse(addr);
        MbInfo& mb = StartMacroblock(st.mb, addr);
        const int parsed = DecodeMacroblock(sps, context, reader);
        if (parsed < 0 || ReaderOverrun(reader)) {
            if (mbaff) UseFrameLists(st, context);
            // The residual read so far is never added: the context's next macroblock starts from zeros.
            st.mb.work.coefficients.fill(0);
            context.errorFlag = 1;
            return -1;
        }
        if (st.mb.error) context.errorFlag = 1;
        if (mbaff) {  // what direct prediction from this picture reads
            context.picture->FieldMb[st.mb.work.mb_y][st.mb.work.mb_x] = static_cast<uint8_t>(mb.fieldFlag);
            // P_Skip holds one motion as P_L0_16x16 does, so direct prediction reads one cell of it (frame
            // slices' deblocking marks it so).
            if (mb.kind == kMbSkipOrDirect && h.slice_type == kSliceP)
                context.picture->MbType[static_cast<std::size_t>(addr)] = kMb16x16;
        }
        if (context.observer) context.observer->Parsed(context);
        if (context.rowWaits) context.rowWaits->BeforeReconstruction(context);
        if (context.parseOnly)
            st.mb.work.coefficients.fill(0);  // what the transforms would have consumed
        else if (mbaff)
            ReconstructMacroblockMbaff(kernels, sps, context);
        else
            ReconstructMacroblock(kernels, sps, context);
        // A frame macroblock kept the frame lists it started with; only a field one has switched them.
        if (mbaff && mb.fieldFlag) UseFrameLists(st, context);
        if (context.observer) context.observer->Reconstructed(context);
        if (context.rowFinisher) context.rowFinisher->MacroblockDone(addr);
        if (mb.kind != kMbIPCM) context.slice.currentQP = mb.qp;
        if (++context.macroblocksDecoded >= picSize) return 0;
        const int32_t mayEnd = mbaff ? addr % 2 : 1;
        addr = groups ? st.sliceGroups.NextMbAddress(addr, picSize, h.field_pic_flag, 0) : addr + 1;
        if (addr >= picSize) return 0;
        // A pending skip run keeps the slice going; only CAVLC has one, whose end test reads nothing, so the
        // test is left out then (CABAC's end_of_slice_flag is read after every macroblock).
        const bool skipsPending = h.slice_type != kSliceI && st.reader->HasPendingSkipRun();
        if (mayEnd && !skipsPending && st.reader->IsEndOfSlice(reader, mayEnd)) return 0;
    }
}
