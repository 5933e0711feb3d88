// CABAC_Parser: the CABAC arithmetic decoding engine of one slice (clauses 9.3.1.2 and 9.3.3.2 of
// ISO/IEC 14496-10), its context states and the syntax element decoders built on them.
//
// The engine has two forms that share the range register and the contexts. The stream engine reads straight
// from the slice's BitReader and decodes what lies at the start of a macroblock or between macroblocks, where
// the bit position must be exact (I_PCM samples follow a terminating bin). The window engine keeps the offset
// above a count of buffered stream bits in its own 64-bit window, so that the hot bins touch no reader state:
// a renormalisation only lowers the count, and 32 bits at a time are appended by explicit refills. LoadWindow
// hands the position and offset from the reader to the window and StoreWindow hands them back; between
// macroblocks the reader always holds the true position.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "h264/front/syntax/BitReader.h"
#include "h264/pipeline/CabacContextLayout.h"
#include "h264/pipeline/CabacTables.h"

// One context: the state byte (pStateIdx << 2 | valMPS << 1 | the bin last decoded with it) and valMPS as
// initialised (decoding reads and updates only the state byte).
// Unary codes longer than any ref_idx (below 64 in field macroblocks of MBAFF frames) or mb_qp_delta (at
// most 52 bins) carries are damaged data: the decoders stop after this many 1 bins.
inline constexpr int kCabacUnaryLimit = 64;

// An mvd pair (horizontal, vertical) as cached per 4x4 block.
using MvdCell = std::array<int16_t, 2>;

struct CabacContext {
    uint8_t state = 3;
    uint8_t mps = 1;
};

// The bytes the window engine appends from: the slice reader's, read ahead in 32-bit pieces.
struct CabacSource {
    const uint8_t* start = nullptr;  // none is loaded at or past limit
    int32_t next = 0;                // index of the next byte to append
    int32_t limit = 0;

    // The next four bytes, the first in the top byte; bytes at or past limit read as zero.
    uint32_t Take32() {
        const int32_t at = next;
        next += 4;
        if (at >= 0 && at <= limit - 4) {
            uint32_t bytes;
            std::memcpy(&bytes, start + at, sizeof bytes);
            return __builtin_bswap32(bytes);
        }
        return TakeNearLimit(at);
    }
    uint32_t TakeNearLimit(int32_t at) const;
};

// A refill leaves at least this many stream bits buffered: a context decision consumes at most 6 (the
// smallest rLPS is 6) and a bypass bin 1, so a refill covers four decisions.
inline constexpr int kCabacRefillBits = 24;

// The registers of the window engine and codIRange, which both engines share. A hot loop copies them into a
// local: a state byte stored through a reference may alias a member and would force the registers back to
// memory after every bin, whereas a local whose address never escapes stays in registers. The window holds
// codIOffset above count (at most 55) unread stream bits; the byte position stays behind the source
// pointer, touched only by the rare refills, so that it takes no register in the hot loops.
struct CabacRegisters {
    uint64_t window = 0;   // codIOffset above count unread stream bits
    uint64_t range = 510;  // codIRange, 256..510 between bins; 64 bits wide, as it is shifted to the window
    int32_t count = 0;     // unread stream bits below the offset
    CabacSource* source = nullptr;

    static uint32_t RangeLps(uint32_t state, uint64_t range) {
        return kCabacTables.rangeLps[state + 4 * (static_cast<uint32_t>(range) & 0xC0)];
    }
    void Refill() {
        if (count < kCabacRefillBits) {
            window = window << 32 | source->Take32();
            count += 32;
        }
    }
    // The range after an MPS is at least 128 (no rangeTabLPS entry exceeds half the smallest range of its
    // column), so it renormalises by one bit at most: a compare instead of a table read on the common path.
    int Decide(uint8_t& state) {
        const uint32_t s = state;
        const uint32_t rLps = RangeLps(s, range);
        const uint64_t rMps = range - rLps;
        const uint64_t scaledRange = rMps << count;
        uint32_t next;
        int n;
        if (window >= scaledRange) [[unlikely]] {  // the LPS: the MPS path runs straight through
            window -= scaledRange;
            n = kCabacTables.renormShift[rLps];
            range = uint64_t{rLps} << n;
            next = kCabacTables.nextLps[s];
        } else {
            n = static_cast<int>((rMps >> 8) ^ 1);  // rMps is 128..510
            range = rMps << n;
            next = kCabacTables.nextMps[s];
        }
        state = static_cast<uint8_t>(next);
        count -= n;
        return static_cast<int>(next & 1);
    }
    int Bypass() {
        --count;
        const uint64_t scaledRange = range << count;
        if (window >= scaledRange) {
            window -= scaledRange;
            return 1;
        }
        return 0;
    }
    // A bypass bin as a mask: -1 for 1, 0 for 0. Without a branch: sign bins are unpredictable.
    int BypassMask() {
        --count;
        const uint64_t scaledRange = range << count;
        const uint64_t mask = window >= scaledRange ? ~uint64_t{0} : 0;
        window -= scaledRange & mask;
        return static_cast<int>(mask);
    }
    // The suffix of UEGk (clause 9.3.2.3), refilling itself; sets overrun and ends on a prefix longer than
    // any value a stream can carry.
    uint32_t ExpGolombBypass(int k, bool& overrun);
    // The next n (1..kBypassChunk, at most count) bypass bins as a number, the first in its top bit, without
    // consuming them; SkipBypassBins consumes the first j of them, given as the top j bits of that number.
    static constexpr int kBypassChunk = 16;
    uint32_t PeekBypassBins(int n) const;
    void SkipBypassBins(uint32_t quotient, int j);
};

// 4x4 blocks of one category (1, 2 or 4: those with a coded_block_flag and 16 coefficients of storage)
// decoded in a row, each with its coded_block_flag.
struct CabacBlockRun {
    int ctxBlockCat = 2;
    int fieldFlag = 0;
    const int8_t* cells = nullptr;  // block i's cell in the coded_block_flag cache (8 cells a row)
    int count = 0;                  // at most 16
    const uint8_t* scan = nullptr;
    const int32_t* scale = nullptr;
};

class CABAC_Parser {
  public:
    // Stream engine: valid only outside LoadWindow .. StoreWindow.
    // Byte-aligns the reader, sets the range to 510 and reads the 9-bit offset; a window left running (by a
    // macroblock abandoned on damaged data) is dropped.
    void InitDecodingEngine(BitReader& reader);
    int DecodeStreamDecision(BitReader& reader, uint8_t& state);
    // 1 = end of slice or I_PCM; then nothing is renormalised and the reader stands right after the last bit
    // the encoder flushed.
    int DecodeTerminate(BitReader& reader);

    // Window engine: valid only between LoadWindow and StoreWindow.
    void LoadWindow(const BitReader& reader);
    // LoadWindow unless the window engine is already running.
    void EnsureWindow(const BitReader& reader) {
        if (!windowActive_) LoadWindow(reader);
    }
    void StoreWindow(BitReader& reader);
    // Buffers at least kCabacRefillBits stream bits: enough for four context decisions or bypass bins.
    // These three run for nearly every bin of a slice: they are defined below, inline in every caller.
    void Refill();
    int DecodeDecision(uint8_t& state);
    int DecodeBypass();
    // The suffix of UEGk (clause 9.3.2.3), refilling itself. A prefix that runs beyond any value a stream
    // can carry marks a code overrun and ends.
    uint32_t DecodeExpGolombBypass(int k);

    // Syntax elements on the stream engine (clauses 9.3.2 and 9.3.3.1). sliceType is 0 P, 1 B, 2 I.
    // mb_type: I 0..25; P mb_type + 1 (1..31, intra from 6); B 0..48 (intra from 23).
    int DecodeMbType(int condTermFlagA, int condTermFlagB, BitReader& reader, int sliceType);
    // sub_mb_type: P 0..3, B 0..12.
    int DecodeSubMbType(BitReader& reader, int sliceType);
    int DecodeMbSkipFlag(int condTermFlagA, int condTermFlagB, BitReader& reader, int sliceType);
    int DecodeMbFieldDecodingFlag(int condTermFlagA, int condTermFlagB, BitReader& reader);
    // ref_idx of the partition whose first 4x4 block is blockIdx (luma4x4BlkIdx); the caches are in the
    // cell layout of NeighbourCaches.h: reference indices (above 0 for 1 or more) and direct flags.
    int DecodeStreamRefIdx(int blockIdx, const int8_t* refIdxCache, const uint8_t* directCache,
                           BitReader& reader, int sliceType);
    // Count of leading 1 bins: the first on firstSlot, the others on firstSlot + 1.
    int DecodeStreamUnary(int firstSlot, BitReader& reader);
    // The mb_field_decoding_flag a pair whose top macroblock is skipped will have: decodes the bottom
    // macroblock's mb_skip_flag and, unless it is 1 (then the result is inferredFlag), the field flag, and
    // restores the engine and contexts afterwards.
    int PeekMbFieldDecodingFlag(int sliceType, int inferredFlag, int skipCondTermA, int skipCondTermB,
                                int fieldCondTermA, int fieldCondTermB, BitReader& reader);

    // Syntax elements on the window engine; each refills as it needs.
    int DecodeSubMbType(int sliceType);
    int DecodeRefIdx(int blockIdx, const int8_t* refIdxCache, const uint8_t* directCache, int sliceType);
    int DecodeUnary(int firstSlot);
    // mvd_lX x then y of the partition whose first 4x4 block is blockIdx, from the cached mvds (cell layout
    // of NeighbourCaches.h) of its left and above neighbours.
    void DecodeMvdPair(int blockIdx, const MvdCell* mvdCache, MvdCell& mvd);
    // Prefix bins 1..8 of an mvd component on the four contexts from firstSlot, and its UEG3 suffix:
    // the absolute value minus 1.
    int DecodeMvdPrefix(int firstSlot);
    int DecodeTransformSize8x8Flag(int condTermFlagA, int condTermFlagB);
    int DecodeIntraChromaPredMode(int condTermFlagA, int condTermFlagB);
    int DecodeChromaPredModeSuffix(int slot);
    // -1 when prev_intra4x4_pred_mode_flag (or its 8x8 form) is 1, else rem_intra4x4_pred_mode 0..7.
    int DecodeIntra4x4PredMode();
    // coded_block_pattern 0..47 from the neighbour words: bits 0..3 set where the neighbour's 8x8 block
    // gives condTermFlag 1, bits 4..5 its chroma pattern 0..2. A cbp of 0 sets the last mb_qp_delta to 0.
    int DecodeCodedBlockPattern(uint32_t left, uint32_t above);
    // mb_qp_delta, remembered for the next one's context. Outside -26..25 it marks a code overrun.
    int DecodeMbQpDelta();
    // coded_block_flag of a block of category ctxBlockCat 0..4 with ctxIdxInc 0..3.
    int DecodeCodedBlockFlag(int ctxBlockCat, int ctxIdxInc);
    // The significance map and levels of a coded block (ctxBlockCat 0..5) into coefficients at scan[k]:
    // the DC categories 0 and 3 as levels, the others dequantised with scale, (level * scale + 32) >> 6.
    // Returns the number of nonzero coefficients.
    int DecodeResidualBlock(int ctxBlockCat, int fieldFlag, int16_t* coefficients, const uint8_t* scan,
                            const int32_t* scale);
    // For each block i of the run: its coded_block_flag, ctxIdxInc from the flags of the cells left of
    // (cell - 1) and above (cell - 8) its cell, stored in its cell; when it is 1, the block into
    // coefficients + 16 i (as DecodeResidualBlock). Returns the blocks coded, bit i for block i.
    uint32_t DecodeCodedBlocks(const CabacBlockRun& run, uint8_t* flags, int16_t* coefficients);
    // coeff_abs_level_minus1 - 1 from its bin 1 on, on the given slot.
    int DecodeAbsLevelRest(int slot);

    // The contexts of a slice (clause 9.3.1.1): sliceType is 0 P, 1 B, 2 I; cabacInitIdc 0..2.
    void InitContexts(int32_t sliceQp, int32_t cabacInitIdc, int32_t sliceType);

    uint8_t& State(int slot) { return contexts_[static_cast<size_t>(slot)].state; }
    const std::array<CabacContext, kCabacSlots>& Contexts() const { return contexts_; }
    int32_t LastQpDelta() const { return lastQpDelta_; }
    void SetLastQpDelta(int32_t value) { lastQpDelta_ = value; }

    // Set when a unary code, an Exp-Golomb prefix or a decoded value went past what a conforming stream can
    // hold (the data is damaged); the macroblock reader tests and clears it.
    bool CodeOverrun() const { return codeOverrun_; }
    void ClearCodeOverrun() { codeOverrun_ = false; }

    uint32_t Range() const { return static_cast<uint32_t>(r_.range); }
    uint32_t Offset() const { return windowActive_ ? static_cast<uint32_t>(r_.window >> r_.count) : offset_; }
    int32_t BufferedBits() const { return r_.count; }
    bool WindowActive() const { return windowActive_; }

  private:
    int DecodeStreamDecisionAt(int slot, BitReader& reader) {
        return DecodeStreamDecision(reader, State(slot));
    }
    int DecodeDecisionAt(int slot) { return DecodeDecision(State(slot)); }
    int DecodeMbTypeIntraSuffix(int base, const std::array<int, 5>& slots, BitReader& reader);
    static int CodedBlockFlagSlot(int ctxBlockCat, int ctxIdxInc) {
        return cabac_slot::kCodedBlockFlag + 4 * kCodedBlockFlagGroup[static_cast<size_t>(ctxBlockCat)] +
               ctxIdxInc;
    }

    CabacRegisters r_;
    CabacSource source_;
    bool windowActive_ = false;
    uint32_t offset_ = 0;  // codIOffset of the stream engine
    int32_t lastQpDelta_ = 0;
    bool codeOverrun_ = false;
    std::array<CabacContext, kCabacSlots> contexts_{};
};

inline void CABAC_Parser::Refill() {
    r_.Refill();
}

inline int CABAC_Parser::DecodeDecision(uint8_t& state) {
    return r_.Decide(state);
}

inline int CABAC_Parser::DecodeBypass() {
    return r_.Bypass();
}

// Called for nearly every 4x4 block: inline in the residual loops.
inline int CABAC_Parser::DecodeCodedBlockFlag(int ctxBlockCat, int ctxIdxInc) {
    Refill();
    return DecodeDecisionAt(CodedBlockFlagSlot(ctxBlockCat, ctxIdxInc));
}
