// The macroblock parse of the slice driver: the syntax reader's operations in the order of the macroblock
// layer, the mb_type interpretation, and the motion of P_Skip and direct macroblocks.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "h264/front/DirectMotion.h"
#include "h264/front/SkipAndDirectMv.h"
#include "h264/front/SliceDriver.h"
#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/ParamSets.h"
#include "h264/pipeline/MbTypes.h"

namespace {

// Writes one motion for the whole macroblock into list `list` of the picture, a row at a time. Inline: every
// P_Skip and intra macroblock takes it twice.
[[gnu::always_inline]] inline void FillMacroblockMotion(MbContext& mb, int list, int8_t refIdx, int32_t refId,
                                                        int32_t mv) {
    const auto l = static_cast<std::size_t>(list);
    const int32_t x4 = mb.work.x4, y4 = mb.work.y4;
    assert(x4 >= 0 && y4 >= 0);
    // Vectors are kept per 4x4 block, reference indices and picture ids per 8x8 block. A
    // macroblock at x4 = 8, y4 = 4 thus fills vector rows 4 to 7 from column 8, and reference rows
    // 2 and 3 from column 4.
    const int32_t x8 = x4 >> 1, y8 = y4 >> 1;
    const int32_t mvs[4] = {mv, mv, mv, mv}, refIds[2] = {refId, refId};
    const int8_t refIdxs[2] = {refIdx, refIdx};
    int32_t* const* mvRows = mb.motion.mv[l];
    for (int32_t y = 0; y < 4; ++y)
        std::memcpy(mvRows[y4 + y] + x4, mvs, sizeof mvs);
    int8_t* const* refIdxRows = mb.motion.refIdx[l];
    int32_t* const* refIdRows = mb.motion.refId[l];
    for (int32_t y = 0; y < 2; ++y) {
        std::memcpy(refIdxRows[y8 + y] + x8, refIdxs, sizeof refIdxs);
        std::memcpy(refIdRows[y8 + y] + x8, refIds, sizeof refIds);
    }
}

// 8.4.1.1: zero motion when a neighbour is missing or still on reference 0, else the 16x16 prediction.
void PredictPSkip(SliceDecoderState& st) {
    const MotionCaches& c = st.mb.caches;
    constexpr std::size_t kLeft = 11, kAbove = 4;
    // A neighbour that is present but does not use list 0 does not force zero motion;
    // kRefNotAvailable does. Comparing the packed vector with 0 tests both components at once:
    // refA = 0 with a nonzero vector and refB = 1 goes on to PredictSkipMv.
    const int8_t refA = c.refIdx[0][kLeft], refB = c.refIdx[0][kAbove];
    const bool still = refA == kRefNotAvailable || refB == kRefNotAvailable ||
                       (refA == 0 && c.mv[0][kLeft] == 0) || (refB == 0 && c.mv[0][kAbove] == 0);
    FillMacroblockMotion(st.mb, 0, 0, st.mb.refPicIds[0][0], still ? 0 : PredictSkipMv(c));
    // Reconstruction takes the used lists from these arrays, so list 1 has to be marked unused or
    // an old index there would turn the block into a bi-prediction.
    FillMacroblockMotion(st.mb, 1, -1, -1, 0);
}

}  // namespace

// Returns 1 once the macroblock is parsed and -1 when its type or motion is rejected. A failed
// direct derivation just sets errorFlag and parsing goes on, as that step takes nothing from the
// reader.
int DecodeMacroblock(const SeqParamSet& sps, DecodingContext& context, BitReader& reader) {
    SliceDecoderState& st = *context.macroblocks;
    MbContext& mbc = st.mb;
    H264SyntaxReader& syntax = *st.reader;
    const int32_t addr = mbc.work.CurrMbAddr;
    MbInfo& mb = mbc.mbInfo[static_cast<std::size_t>(addr)];
    const int32_t sliceType = context.slice.header.slice_type;
    syntax.ReadMbType(mbc, mb, reader);
    if (InterpretMbType(sliceType, mb, mbc.p8x8ref0) != 0) return -1;
    if (context.slice.header.MbaffFrameFlag) UseListsOfMacroblock(st, context, mb);
    if (mb.kind == kMb8x8) {
        syntax.ReadSubMbTypes(mbc, mb, reader);
        // Relies on the order of the sub-type values: one above kSub8x8 rules out the 8x8
        // transform, which must not span smaller partitions.
        if (std::any_of(mb.subKind.begin(), mb.subKind.end(), [](uint8_t k) { return k > kSub8x8; }))
            mbc.transform8x8Allowed = 0;
    }
    // Needs the kind, and precedes the skip and direct derivations, which read mbc.caches.
    syntax.SetupNeighbours(mbc, mb.kind);
    int32_t& shape = st.directShape[static_cast<std::size_t>(addr)];
    // Cleared for each macroblock because PredictInter reads it later: a leftover 1 would predict
    // a direct macroblock as one 16x16 block.
    shape = 0;
    // Kept with the picture because a later B slice may use it as its co-located picture and read
    // the type back, as below.
    context.picture->MbType[static_cast<std::size_t>(addr)] = static_cast<uint8_t>(mb.kind);
    const bool direct =
        sliceType == kSliceB &&
        (mb.kind == kMbSkipOrDirect || (mb.kind == kMb8x8 && std::find(mb.subKind.begin(), mb.subKind.end(),
                                                                       kSubDirect) != mb.subKind.end()));
    if (direct) {
        const DecodedPicture* colPic =
            st.direct.frameLists[1].count > 0 ? st.direct.frameLists[1].entries[0] : nullptr;
        // With frame macroblocks only, the same address is the co-located macroblock. A 16x16 type
        // there gives shape 1 and one 16x16 prediction; an 8x8 type without
        // direct_8x8_inference_flag leaves 0, and the quadrants are predicted as 4x4 blocks.
        if (sps.frame_mbs_only_flag && mb.kind == kMbSkipOrDirect && colPic) {
            const uint8_t colType = colPic->MbType[static_cast<std::size_t>(addr)];
            if (colType == kMb16x16) {
                shape = 1;
                context.picture->MbType[static_cast<std::size_t>(addr)] = kMb16x16;
            } else if (sps.direct_8x8_inference_flag || colType == kMb16x8 || colType == kMb8x16) {
                shape = 2;
            }
        }
        ColocatedMotion col;
        if (!colPic || SelectColocated(st.direct, mb, mbc.work, col) != 0 ||
            DeriveDirectMotion(st.direct, mbc.caches, mbc.work, shape, col, mb) != 0)
            context.errorFlag = 1;
        // Without the inference flag, direct motion can differ between 4x4 blocks, so the 8x8
        // transform is ruled out here too.
        if (!sps.direct_8x8_inference_flag) mbc.transform8x8Allowed = 0;
    }
    if (mb.kind == kMbSkipOrDirect) {
        if (sliceType == kSliceP) {
            PredictPSkip(st);
            return 1;
        }
        // The kind covers B_Skip and direct 16x16 alike, so cbp must already be set here; a
        // nonzero one continues to the residual.
        if (mb.cbp == 0) return 1;  // B_Skip
    }
    if (IsIntraKind(mb.kind)) {
        // Both lists are marked unused so that no motion from earlier use of the arrays remains
        // for this macroblock.
        FillMacroblockMotion(mbc, 0, -1, -1, 0);
        FillMacroblockMotion(mbc, 1, -1, -1, 0);
        if (mb.kind == kMbIPCM) {
            syntax.ReadPcmSamples(mbc, mb, reader);
            return 1;
        }
        syntax.ReadIntraPredModes(mbc, mb, reader);
    } else if (mb.kind != kMbSkipOrDirect && syntax.ReadMotionInfo(mbc, mb, reader) != 0) {
        return -1;
    }
    syntax.ReadResidual(mbc, mb, reader);
    return 1;
}
