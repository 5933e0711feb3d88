// The syntax elements of the macroblock layer decoded on the window engine, apart from the residual
// (clauses 9.3.2 and 9.3.3.1 of ISO/IEC 14496-10).
#include <cstdlib>

#include "h264/pipeline/CabacParser.h"
#include "h264/pipeline/NeighbourCaches.h"

namespace s = cabac_slot;

namespace {

// An mvd component beyond the 16-bit range it is stored in is damaged data.
constexpr int kMvdLimit = 32767;

}  // namespace

int CABAC_Parser::DecodeUnary(int firstSlot) {
    Refill();
    if (!DecodeDecisionAt(firstSlot)) return 0;
    int count = 1;
    for (;;) {
        Refill();
        if (!DecodeDecisionAt(firstSlot + 1)) break;
        if (++count > kCabacUnaryLimit) {
            codeOverrun_ = true;
            break;
        }
    }
    return count;
}

namespace {

// Prefix bins 1..8 of an mvd component on its four contexts and the UEG3 suffix: the absolute value minus 1.
// Bin 1 follows bin 0 within the same refill; bins 2..8 refill first. The rare suffix runs on a copy of the
// registers, so that the address of the caller's never escapes and they stay in machine registers.
[[gnu::always_inline]] inline int MvdPrefix(CabacRegisters& r, CabacContext* prefix, bool& overrun) {
    if (!r.Decide(prefix[0].state)) return 0;
    for (int bin = 2; bin <= 8; ++bin) {
        r.Refill();
        if (!r.Decide(prefix[bin < 4 ? bin - 1 : 3].state)) return bin - 1;
    }
    CabacRegisters suffixRegisters = r;
    const uint32_t suffix = suffixRegisters.ExpGolombBypass(3, overrun);
    r = suffixRegisters;
    if (suffix > static_cast<uint32_t>(kMvdLimit - 9)) {
        overrun = true;
        return kMvdLimit - 1;
    }
    return 8 + static_cast<int>(suffix);
}

// One mvd component (clause 9.3.3.1.1.7): bin 0's context from the sum of the neighbours' absolute values.
[[gnu::always_inline]] inline int MvdComponent(CabacRegisters& r, CabacContext* contexts, int sum,
                                               int bin0Slot, int prefixSlot, bool& overrun) {
    const int inc = sum < 3 ? 0 : sum <= 32 ? 1 : 2;
    r.Refill();
    if (!r.Decide(contexts[bin0Slot + kMvdBin0Step[static_cast<size_t>(inc)]].state)) return 0;
    const int magnitude = 1 + MvdPrefix(r, contexts + prefixSlot, overrun);
    r.Refill();
    return r.Bypass() ? -magnitude : magnitude;
}

}  // namespace

int CABAC_Parser::DecodeMvdPrefix(int firstSlot) {
    return MvdPrefix(r_, &contexts_[static_cast<size_t>(firstSlot)], codeOverrun_);
}

void CABAC_Parser::DecodeMvdPair(int blockIdx, const MvdCell* mvdCache, MvdCell& mvd) {
    const int p = BlockCachePos[static_cast<size_t>(blockIdx)];
    const MvdCell& left = mvdCache[p - 1];
    const MvdCell& above = mvdCache[p - 8];
    const int sumX = std::abs(left[0]) + std::abs(above[0]);
    const int sumY = std::abs(left[1]) + std::abs(above[1]);
    CabacRegisters r = r_;
    const int x = MvdComponent(r, contexts_.data(), sumX, s::kMvdXBin0, s::kMvdXPrefix, codeOverrun_);
    const int y = MvdComponent(r, contexts_.data(), sumY, s::kMvdYBin0, s::kMvdYPrefix, codeOverrun_);
    r_ = r;
    mvd = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

int CABAC_Parser::DecodeTransformSize8x8Flag(int condTermFlagA, int condTermFlagB) {
    Refill();
    return DecodeDecisionAt(s::kTransform8x8 + condTermFlagA + condTermFlagB);
}

int CABAC_Parser::DecodeChromaPredModeSuffix(int slot) {
    if (!DecodeDecisionAt(slot)) return 0;
    Refill();
    return 1 + DecodeDecisionAt(slot);
}

int CABAC_Parser::DecodeIntraChromaPredMode(int condTermFlagA, int condTermFlagB) {
    Refill();
    if (!DecodeDecisionAt(s::kChromaPredMode + condTermFlagA + condTermFlagB)) return 0;
    return 1 + DecodeChromaPredModeSuffix(s::kChromaPredMode + 3);
}

int CABAC_Parser::DecodeIntra4x4PredMode() {
    Refill();
    if (DecodeDecisionAt(s::kPrevIntraMode)) return -1;
    int rem = DecodeDecisionAt(s::kRemIntraMode);
    Refill();
    rem |= DecodeDecisionAt(s::kRemIntraMode) << 1;
    rem |= DecodeDecisionAt(s::kRemIntraMode) << 2;
    return rem;
}

int CABAC_Parser::DecodeCodedBlockPattern(uint32_t left, uint32_t above) {
    auto bit = [](uint32_t word, int i) { return static_cast<int>((word >> i) & 1); };
    Refill();
    const int b0 = DecodeDecisionAt(s::kCbpLuma + bit(left, 1) + 2 * bit(above, 2));
    const int b1 = DecodeDecisionAt(s::kCbpLuma + (1 - b0) + 2 * bit(above, 3));
    Refill();
    const int b2 = DecodeDecisionAt(s::kCbpLuma + bit(left, 3) + 2 * (1 - b0));
    const int b3 = DecodeDecisionAt(s::kCbpLuma + (1 - b2) + 2 * (1 - b1));
    const uint32_t chromaLeft = (left >> 4) & 3;
    const uint32_t chromaAbove = (above >> 4) & 3;
    Refill();
    int chroma = 0;
    if (DecodeDecisionAt(s::kCbpChroma0 + (chromaLeft > 0 ? 1 : 0) + (chromaAbove > 0 ? 2 : 0)))
        chroma =
            1 + DecodeDecisionAt(s::kCbpChroma1 + (chromaLeft == 2 ? 1 : 0) + (chromaAbove == 2 ? 2 : 0));
    const int cbp = b0 + 2 * b1 + 4 * b2 + 8 * b3 + 16 * chroma;
    if (cbp == 0) lastQpDelta_ = 0;
    return cbp;
}

int CABAC_Parser::DecodeMbQpDelta() {
    Refill();
    int value = 0;
    if (DecodeDecisionAt(s::kMbQpDelta + (lastQpDelta_ != 0 ? 1 : 0))) {
        const int k = 1 + DecodeUnary(s::kMbQpDelta + 2);
        value = k & 1 ? (k + 1) / 2 : -(k / 2);  // Table 9-3
        if (value < -26 || value > 25) codeOverrun_ = true;
    }
    lastQpDelta_ = value;
    return value;
}
