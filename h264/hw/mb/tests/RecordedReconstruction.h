// Checks the hardware path's macroblock layer against the software decoder, macroblock by macroblock: each
// parsed macroblock is described, written as command records and residual, read back and reconstructed by
// the software accelerator's reconstruction into the picture, and compared with what the software decoder
// then reconstructs in the same place (both before deblocking).
#pragma once

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "h264/front/DecodingContext.h"
#include "h264/front/H264Decoder.h"
#include "h264/front/syntax/ParamSets.h"
#include "h264/front/tests/DecoderHarness.h"
#include "h264/front/tests/SyntheticDecoding.h"
#include "h264/hw/mb/MbDescription.h"
#include "h264/hw/mb/MbRecords.h"
#include "h264/hw/mb/ParsedMacroblock.h"
#include "h264/hw/mb/RecordReconstruction.h"
#include "h264/hw/mb/ResidualData.h"
#include "h264/hw/mb/tests/RecordBytes.h"

namespace h264_hw_test {

using namespace h264_hw;

struct Tally {
    int intra = 0, motion = 0;
    int refused = 0;     // records or residual could not be written or read back
    int mismatched = 0;  // the reconstruction from records differs
    std::string firstMismatch;
};

// What the host writes of the parsed macroblock: its state, motion, the lists as identifiers (given per
// picture by `identifier`), the slice's weights as the slice record holds them and the implicit weights of
// the lists the macroblock names (null without them).
struct HostView {
    HwMacroblock hw;
    MacroblockMotion motion;
    std::array<HwReferenceList, 2> lists;
    HwSliceParams weights;
    const ImplicitPairs* implicitPairs = nullptr;
};

template <class Identifier>
HostView ViewOf(const DecodingContext& c, Identifier identifier) {
    HostView v;
    const SliceDecoderState& st = *c.macroblocks;
    const MbContext& mbc = st.mb;
    const SliceHeader& h = c.slice.header;
    const PicParamSet& pps = *c.activePps;
    const bool b = h.slice_type == kSliceB;
    const ParsedMacroblock parsed = DescribeParsed(c);
    v.hw = parsed.hw;
    v.motion = parsed.motion;
    // A field macroblock of an MBAFF frame names the field lists of its position in the pair.
    const std::size_t base = h.MbaffFrameFlag && (v.hw.flags & kFlagField)
                                 ? 2 + 2 * static_cast<std::size_t>(mbc.work.CurrMbAddr % 2)
                                 : 0;
    for (std::size_t l = 0; l < 2; ++l) {
        v.lists[l].count = std::min(mbc.refListSize[l], kMaxListEntries);
        for (int i = 0; i < v.lists[l].count; ++i) {
            const DecodedPicture* entry = c.lists.list[base + l][static_cast<std::size_t>(i)];
            if (entry) v.lists[l].identifier[static_cast<std::size_t>(i)] = identifier(entry);
        }
    }
    HwSliceParams& w = v.weights;
    w.explicitWeights = (!b && pps.weighted_pred_flag) || (b && pps.weighted_bipred_idc == 1);
    w.implicitWeights = b && pps.weighted_bipred_idc == 2;
    if (w.implicitWeights)
        v.implicitPairs = base == 0 ? &st.weights.pair[0] : &st.fieldWeights[(base - 2) / 2].pair[0];
    w.luma_log2_weight_denom = static_cast<uint8_t>(st.weights.lumaLogWD);
    w.chroma_log2_weight_denom = static_cast<uint8_t>(st.weights.chromaLogWD);
    for (std::size_t l = 0; l < 2; ++l)
        for (std::size_t i = 0; i < kMaxHwRefIdx; ++i) {
            w.lumaWeight[l][i] = static_cast<int16_t>(st.weights.single[0][l][i].weight);
            w.cbWeight[l][i] = static_cast<int16_t>(st.weights.single[1][l][i].weight);
            w.crWeight[l][i] = static_cast<int16_t>(st.weights.single[2][l][i].weight);
            w.lumaOffset[l][i] = static_cast<int8_t>(st.weights.single[0][l][i].offset);
            w.cbOffset[l][i] = static_cast<int8_t>(st.weights.single[1][l][i].offset);
            w.crOffset[l][i] = static_cast<int8_t>(st.weights.single[2][l][i].offset);
        }
    return v;
}

// The samples of a macroblock of a picture: luma 16x16, then Cb and Cr 8x8.
inline std::array<uint8_t, 384> MacroblockSamples(const DecodedPicture& picture, int mbX, int mbY) {
    std::array<uint8_t, 384> out{};
    const int x = 16 * mbX, y = 16 * mbY;
    for (int r = 0; r < 16; ++r)
        std::copy_n(picture.Luma[y + r] + x, 16, out.begin() + 16 * r);
    for (int r = 0; r < 8; ++r) {
        std::copy_n(picture.Cb[y / 2 + r] + x / 2, 8, out.begin() + 256 + 8 * r);
        std::copy_n(picture.Cr[y / 2 + r] + x / 2, 8, out.begin() + 320 + 8 * r);
    }
    return out;
}

class RecordedReconstruction final : public MacroblockObserver {
  public:
    explicit RecordedReconstruction(const DspKernels& kernels) : kernels_(kernels) {}
    Tally tally;

    void Parsed(const DecodingContext& c) override {
        compare_ = false;
        const MbContext& mbc = c.macroblocks->mb;
        surfaces_.clear();
        const HostView v = ViewOf(c, [this](const DecodedPicture* entry) { return Identifier(entry); });
        const HwMacroblock& hw = v.hw;
        const MacroblockMotion& motion = v.motion;
        const auto& lists = v.lists;
        const HwSliceParams& weights = v.weights;

        HwHostStream lumaRecords = Stream(4096), chromaRecords = Stream(4096), lumaResidual = Stream(1024),
                     chromaResidual = Stream(512);
        const RecordPlace place = PlaceOf(hw, previousIntra_, c.slice.header.MbaffFrameFlag != 0, nullptr);
        const bool intra = IsIntra(hw);
        previousIntra_ = intra;
        const int written = intra ? WriteIntraRecords(hw, place, lumaRecords, chromaRecords)
                                  : WriteMotionRecords(hw, motion, lists, weights, place, lumaRecords,
                                                       chromaRecords, v.implicitPairs);
        const MbResidual residual = ResidualOf(hw, std::span<const int16_t, 384>(mbc.work.coefficients));
        if (written != 0 || WriteResidual(hw, residual, lumaResidual, chromaResidual) != 0) {
            ++tally.refused;
            return;
        }
        const auto resolve = [this](int surface, int bottom, int parity) -> const DecodedPicture* {
            if (surface < 0 || static_cast<std::size_t>(surface) >= surfaces_.size()) return nullptr;
            const DecodedPicture* p = surfaces_[static_cast<std::size_t>(surface)];
            if ((p->Structure == 2) != (bottom != 0) || (p->Structure == 0) != (parity == 0)) return nullptr;
            // The decoder sets a field's chroma move for each field macroblock only when it reconstructs it,
            // after this check: set as it will be.
            if (parity != 0)
                const_cast<DecodedPicture*>(p)->ChromaMvOffset[0] =
                    p->Structure == parity ? 0 : (parity == 1 ? -2 : 2);
            return p;
        };
        const int rebuilt =
            ReconstructPlaneBatch(kernels_, {Contents(lumaRecords), Contents(lumaResidual)}, 1, *c.picture,
                                  resolve, scratch_) |
            ReconstructPlaneBatch(kernels_, {Contents(chromaRecords), Contents(chromaResidual)}, 1,
                                  *c.picture, resolve, scratch_);
        if (rebuilt != 0) {
            ++tally.refused;
            return;
        }
        ++(intra ? tally.intra : tally.motion);
        mine_ = MacroblockSamples(*c.picture, hw.mbX, hw.mbY);
        hw_ = hw;
        compare_ = true;
    }

    void Reconstructed(const DecodingContext& c) override {
        if (!compare_) return;
        if (MacroblockSamples(*c.picture, hw_.mbX, hw_.mbY) == mine_) return;
        ++tally.mismatched;
        if (tally.firstMismatch.empty())
            tally.firstMismatch = "macroblock " + std::to_string(c.macroblocks->mb.work.CurrMbAddr) +
                                  " flags " + std::to_string(hw_.flags) + " sub " +
                                  std::to_string(hw_.subMbTypes);
    }

  private:
    uint8_t Identifier(const DecodedPicture* entry) {
        auto at = std::find(surfaces_.begin(), surfaces_.end(), entry);
        if (at == surfaces_.end()) at = surfaces_.insert(surfaces_.end(), entry);
        const auto surface = static_cast<uint8_t>(at - surfaces_.begin());
        return static_cast<uint8_t>(4 * surface + entry->Structure);
    }

    const DspKernels& kernels_;
    std::vector<const DecodedPicture*> surfaces_;  // surface index -> the picture its identifiers name
    InterScratch scratch_{};
    std::array<uint8_t, 384> mine_{};
    HwMacroblock hw_;
    bool compare_ = false, previousIntra_ = false;
};

// The tally of a whole stream decoded by the software decoder with every macroblock checked.
inline Tally CheckStream(const std::vector<uint8_t>& stream) {
    auto decoder = h264_test::NewDecoder();
    RecordedReconstruction check(decoder->Kernels());
    decoder->SetMacroblockObserver(&check);
    for (const auto& unit : h264_test::SplitAccessUnits(stream))
        h264_test::DecodeUnit(*decoder, unit);
    h264_test::DrainAll(*decoder);
    return check.tally;
}

}  // namespace h264_hw_test
