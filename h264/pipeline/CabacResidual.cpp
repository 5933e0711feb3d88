// Residual blocks on the window engine: coded_block_flag, the significance map and the levels (clauses
// 9.3.2.7 and 9.3.3.1.3 of ISO/IEC 14496-10), dequantised while they are stored.
#include <algorithm>
#include <array>
#include <cassert>

#include "h264/pipeline/CabacParser.h"

namespace s = cabac_slot;

namespace {

constexpr std::array<int, 6> kMaxNumCoeff = {16, 15, 16, 4, 15, 64};

// Table 9-43: ctxIdxInc of significant_coeff_flag (frame and field coded) and last_significant_coeff_flag
// for the positions 0..62 of an 8x8 block.
constexpr std::array<uint8_t, 63> kSig8x8Frame = {
    0,  1,  2, 3, 4, 5,  5,  4,  4,  3, 3, 4,  4,  4,  5,  5,  4,  4,  4,  4,  3,
    3,  6,  7, 7, 7, 8,  9,  10, 9,  8, 7, 7,  6,  11, 12, 13, 11, 6,  7,  8,  9,
    14, 10, 9, 8, 6, 11, 12, 13, 11, 6, 9, 14, 10, 9,  11, 12, 13, 11, 14, 10, 12};
constexpr std::array<uint8_t, 63> kSig8x8Field = {
    0,  1,  1,  2,  2,  3,  3,  4,  5,  6,  7,  7,  7, 8,  4,  5,  6,  9,  10, 10, 8,
    11, 12, 11, 9,  9,  10, 10, 8,  11, 12, 11, 9,  9, 10, 10, 8,  11, 12, 11, 9,  9,
    10, 10, 8,  13, 13, 9,  9,  10, 10, 8,  13, 13, 9, 9,  10, 10, 14, 14, 14, 14, 14};
constexpr std::array<uint8_t, 63> kLast8x8 = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2,
                                              2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4,
                                              4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8};

}  // namespace

namespace {

// coeff_abs_level_minus1 - 1 from its bin 1 on. All its bins share one context, whose state byte stays in a
// register across them: through the reference, the compiler would store and re-read it around every refill,
// whose write of the source position a byte may alias. The rare Exp-Golomb suffix runs on a copy of the
// registers, so that the address of the caller's registers never escapes and they stay in machine registers.
[[gnu::always_inline]] inline int AbsLevelRest(CabacRegisters& r, uint8_t& context, bool& overrun) {
    uint8_t state = context;
    int ones = 0;
    if (r.Decide(state)) {
        for (ones = 1; ones < 13; ++ones) {
            r.Refill();
            if (!r.Decide(state)) break;
        }
    }
    context = state;
    if (ones < 13) return ones;
    CabacRegisters suffix = r;
    const auto value = static_cast<int>(suffix.ExpGolombBypass(0, overrun));
    r = suffix;
    return 13 + value;
}

// The significance map: the coefficient indices (scan applied) of the significant coefficients in scan
// order, returning their count. The 8x8 block takes each position's contexts from the tables, the others
// the position itself: two loops, so that neither tests the category per bin.
template <bool kBlock8x8>
[[gnu::always_inline]] inline int SignificanceMap(CabacRegisters& r, CabacContext* sig, CabacContext* last,
                                                  const uint8_t* sig8x8, int maxNumCoeff, const uint8_t* scan,
                                                  std::array<uint8_t, 64>& indices) {
    int count = 0;
    int l = 0;
    for (; l < maxNumCoeff - 1; ++l) {
        r.Refill();
        const auto at = static_cast<size_t>(l);
        if (!r.Decide(sig[kBlock8x8 ? sig8x8[at] : at].state)) continue;
        indices[static_cast<size_t>(count++)] = scan[at];
        if (r.Decide(last[kBlock8x8 ? kLast8x8[at] : at].state)) return count;
    }
    indices[static_cast<size_t>(count++)] = scan[static_cast<size_t>(l)];
    return count;
}

// ctxIdxInc of coeff_abs_level_minus1 (clause 9.3.3.1.3) follows from the counts of levels equal to 1 and
// above 1 decoded so far in the block. Until the first level above 1, bin 0 takes 1 + the count of ones (at
// most 4) and the later bins of that first level take 0. After it, bin 0 always takes 0, so that its state
// stays in a register from one coefficient to the next, and the later bins take the count of levels above 1
// (at most 4). A 4:2:0 chroma DC block, whose later bins stop at ctxIdxInc 3, has too few coefficients to
// reach a count of 4 before its last level.
// The contexts of the later bins lie at a fixed distance from those of bin 0.
constexpr int kLaterBins = s::kLevelLater - s::kLevelFirst;

// (level * scale + 32) >> 6 as stored: the 16 bits kept are bits 6..21 of the product, which the low 32 bits
// of it hold whatever the operands, so a 32-bit product (wrapping, never overflowing) gives the same value.
inline int16_t DequantisedLevel(int level, int32_t scale) {
    return static_cast<int16_t>((static_cast<uint32_t>(level) * static_cast<uint32_t>(scale) + 32u) >> 6);
}

// The levels and signs, from the last significant coefficient back to the first, stored at their indices:
// as they are (kScaled false, the DC blocks) or dequantised, (level * scale + 32) >> 6.
template <bool kScaled>
[[gnu::always_inline]] inline void DecodeLevels(CabacRegisters& r, CabacContext* first,
                                                const uint8_t* indices, int count, int16_t* coefficients,
                                                const int32_t* scale, bool& overrun) {
    // Bin 0 left at least 18 bits and AbsLevelRest refills before each of its bins: the sign needs none.
    const auto store = [&](int k, int level) {
        const int sign = r.BypassMask();
        level = (level ^ sign) - sign;
        const uint8_t at = indices[static_cast<size_t>(k)];
        coefficients[at] = kScaled ? DequantisedLevel(level, scale[at]) : static_cast<int16_t>(level);
    };
    int k = count - 1;
    int ones = 0;
    for (; k >= 0; --k) {
        r.Refill();
        if (r.Decide(first[1 + ones].state)) break;
        store(k, 1);
        ones += ones < 3 ? 1 : 0;
    }
    if (k < 0) return;
    store(k, 2 + AbsLevelRest(r, first[kLaterBins].state, overrun));
    uint8_t bin0 = first[0].state;
    int above = 1;
    for (--k; k >= 0; --k) {
        r.Refill();
        int level = 1;
        if (r.Decide(bin0)) {
            level = 2 + AbsLevelRest(r, first[kLaterBins + above].state, overrun);
            above += above < 4 ? 1 : 0;
        }
        store(k, level);
    }
    first[0].state = bin0;
}

}  // namespace

int CABAC_Parser::DecodeAbsLevelRest(int slot) {
    return AbsLevelRest(r_, State(slot), codeOverrun_);
}

namespace {

// The significance map and levels of a coded block on the caller's registers.
[[gnu::always_inline]] inline int ResidualBlock(CabacRegisters& r, CabacContext* contexts, int ctxBlockCat,
                                                int fieldFlag, int16_t* coefficients, const uint8_t* scan,
                                                const int32_t* scale, bool& overrun) {
    const auto cat = static_cast<size_t>(ctxBlockCat);
    const int sigGroup = 15 * kSignificanceGroup[cat];
    CabacContext* sig = contexts + (fieldFlag ? s::kSigField : s::kSigFrame) + sigGroup;
    CabacContext* last = contexts + (fieldFlag ? s::kLastField : s::kLastFrame) + sigGroup;
    std::array<uint8_t, 64> indices;
    const int count =
        ctxBlockCat == 5
            ? SignificanceMap<true>(r, sig, last, (fieldFlag ? kSig8x8Field : kSig8x8Frame).data(), 64, scan,
                                    indices)
            : SignificanceMap<false>(r, sig, last, nullptr, kMaxNumCoeff[cat], scan, indices);

    CabacContext* first = contexts + s::kLevelFirst + 5 * kLevelGroup[cat];
    if (ctxBlockCat == 0 || ctxBlockCat == 3)
        DecodeLevels<false>(r, first, indices.data(), count, coefficients, scale, overrun);
    else
        DecodeLevels<true>(r, first, indices.data(), count, coefficients, scale, overrun);
    return count;
}

}  // namespace

// Both are built twice, the processor picking one when the program loads: with BMI2 the shifts by the
// buffered bit count need no count register (shlx), which frees a register in the hot loops and takes one
// micro-op. Under ThreadSanitizer the loader would run the instrumented chooser before the sanitizer has
// started, and clang (the fuzzing build) gives member functions no chooser to link to, so those builds have
// the plain form only.
#if defined(__SANITIZE_THREAD__) || defined(__clang__)
#define BUILT_PLAIN_AND_BMI2
#else
#define BUILT_PLAIN_AND_BMI2 __attribute__((target_clones("default", "bmi2")))
#endif
BUILT_PLAIN_AND_BMI2 int CABAC_Parser::DecodeResidualBlock(int ctxBlockCat, int fieldFlag,
                                                           int16_t* coefficients, const uint8_t* scan,
                                                           const int32_t* scale) {
    CabacRegisters r = r_;
    const int count =
        ResidualBlock(r, contexts_.data(), ctxBlockCat, fieldFlag, coefficients, scan, scale, codeOverrun_);
    r_ = r;
    return count;
}

BUILT_PLAIN_AND_BMI2 uint32_t CABAC_Parser::DecodeCodedBlocks(const CabacBlockRun& run, uint8_t* flags,
                                                              int16_t* coefficients) {
    assert(run.ctxBlockCat >= 1 && run.ctxBlockCat <= 4 && run.ctxBlockCat != 3 && run.count <= 16);
    CabacRegisters r = r_;
    CabacContext* flagContexts = &contexts_[static_cast<size_t>(CodedBlockFlagSlot(run.ctxBlockCat, 0))];
    uint32_t coded = 0;
    for (int i = 0; i < run.count; ++i) {
        const auto cell = static_cast<size_t>(run.cells[i]);
        r.Refill();
        const int flag = r.Decide(flagContexts[flags[cell - 1] + 2 * flags[cell - 8]].state);
        flags[cell] = static_cast<uint8_t>(flag);
        if (!flag) continue;
        ResidualBlock(r, contexts_.data(), run.ctxBlockCat, run.fieldFlag, coefficients + 16 * i, run.scan,
                      run.scale, codeOverrun_);
        coded |= 1u << i;
    }
    r_ = r;
    return coded;
}
