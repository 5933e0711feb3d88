/*
 * Carries one macroblock from the parser's slice state to the accelerator's batches.
 * DescribeParsed gathers the slice, picture and macroblock facts into settings and returns a
 * self-contained description; it must run while the context still points at that macroblock.
 * SendMacroblock then reserves room, writes records and residual and updates the submitter, whose
 * previous-intra state links each macroblock to the one sent before it.
 */
#include "h264/hw/mb/ParsedMacroblock.h"

#include <cstddef>

#include "h264/front/syntax/ParamSets.h"
#include "h264/hw/mb/MbDescription.h"
#include "h264/hw/mb/MbRecords.h"
#include "h264/hw/mb/ResidualData.h"

namespace h264_hw {

ParsedMacroblock DescribeParsed(const DecodingContext& c, std::optional<uint32_t> colocatedFlags) {
    const SliceDecoderState& st = *c.macroblocks;
    const MbContext& mbc = st.mb;
    const auto addr = static_cast<std::size_t>(mbc.work.CurrMbAddr);
    const MbInfo& mb = mbc.mbInfo[addr];
    const SliceHeader& h = c.slice.header;
    const bool b = h.slice_type == kSliceB;
    DescribeSettings settings;
    settings.bSlice = b;
    settings.p8x8ref0 = !b && mb.kind == kMb8x8 && mbc.p8x8ref0;
    // A macroblock counts as field coded in a field picture, or in an MBAFF frame when its own
    // flag says so.
    settings.fieldPicture = h.field_pic_flag || (h.MbaffFrameFlag && mb.fieldFlag);
    settings.direct8x8Inference = st.direct.direct8x8Inference;
    settings.directOneMotion = st.directShape[addr] == 1;
    settings.cabac = c.activePps->entropy_coding_mode_flag != 0;
    if (b) settings.colocatedFlags = colocatedFlags;
    ParsedMacroblock parsed;
    // The motion is extracted first because DescribeMacroblock takes it as input.
    parsed.motion = MotionOf(mbc.motion, mbc.work);
    parsed.hw = DescribeMacroblock(mb, mbc.work, parsed.motion, settings);
    return parsed;
}

int SendMacroblock(const ParsedMacroblock& mb, std::span<const int16_t, 384> coefficients,
                   const std::array<HwReferenceList, 2>& lists, const HwSliceParams& weights,
                   HwSubmitter& submitter, bool mbaff, const HwMacroblock* leftMb,
                   const ImplicitPairs* implicitPairs) {
    const bool intra = IsIntra(mb.hw);
    const HwBatch batch = intra ? HwBatch::Intra : HwBatch::Motion;
    const HwMacroblockBytes bytes{LumaRecordBytes(mb.hw), LumaResidualBytes(mb.hw), ChromaRecordBytes(mb.hw),
                                  ChromaResidualBytes(mb.hw)};
    // This comes before the place and the streams are fetched, because making room may submit the
    // batch and so change the submitter's state.
    if (!submitter.EnsureRoom(batch, bytes)) return -1;
    const RecordPlace place = PlaceOf(mb.hw, submitter.previousIntra != 0, mbaff, leftMb);
    HwHostStream& lumaRecords = submitter.Records(batch, HwPlane::Luma);
    HwHostStream& chromaRecords = submitter.Records(batch, HwPlane::Chroma);
    const int written = intra ? WriteIntraRecords(mb.hw, place, lumaRecords, chromaRecords)
                              : WriteMotionRecords(mb.hw, mb.motion, lists, weights, place, lumaRecords,
                                                   chromaRecords, implicitPairs);
    // Returning here leaves the previous-intra state and the macroblock count as they were, in
    // step with the records already sent.
    if (written != 0) return -1;
    // EnsureRoom made room for the residual as well, so it goes in whole after the records.
    WriteResidual(mb.hw, ResidualOf(mb.hw, coefficients), submitter.Residual(batch, HwPlane::Luma),
                  submitter.Residual(batch, HwPlane::Chroma));
    // This is read by the next call, which tests it for nonzero to set the previous-intra bit of
    // its records.
    submitter.previousIntra = intra ? 8 : 0;
    submitter.MacroblockAdded(batch);
    return 0;
}

}  // namespace h264_hw
