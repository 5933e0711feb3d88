// Decodes one CAVLC residual block (clause 9.2 of ISO/IEC 14496-10) from the slice's bit reader and stores
// its coefficients at their scan positions, dequantised unless it is a DC block.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "h264/front/syntax/BitReader.h"
#include "h264/pipeline/VlcTable.h"

enum class CavlcMode {
    kDequantise,  // luma 4x4, 8x8 sub-blocks, AC blocks: (level * scale + 32) >> 6
    kChromaDc,    // chroma DC 2x2: its own coeff_token and total_zeros tables, levels as they are
    kLumaDc,      // Intra 16x16 luma DC: levels as they are
};

// TotalCoeff of a block whose data cannot be placed inside it (damaged stream).
inline constexpr int kCavlcDamaged = -1;

class CAVLC_Parser {
  public:
    CAVLC_Parser();

    // Returns TotalCoeff 0..16. A coeff_token that starts no code or says more coefficients than
    // maxNumCoeff gives 0 with the reader where it was and nothing written (the block counts as empty). A
    // block whose zeros or levels would fall outside it gives kCavlcDamaged, likewise with the reader
    // untouched and nothing written. Only the nonzero coefficients are written: the block must be zero.
    // nC is 0..16 (ignored for chroma DC); scan maps the scan index to the storage index; scale is read in
    // kDequantise mode only.
    // Inline up to the coeff_token: most blocks end there.
    int DecodeResidualBlock(BitReader& reader, int nC, int maxNumCoeff, CavlcMode mode, int16_t* coefficients,
                            const uint8_t* scan, const int32_t* scale) const {
        const bool chromaDc = mode == CavlcMode::kChromaDc;
        assert(chromaDc || (nC >= 0 && nC <= 16));
        return DecodeResidualBlockOfTable(reader, chromaDc ? kChromaDcTokenTable : TokenTableOfNc(nC),
                                          maxNumCoeff, mode, coefficients, scan, scale);
    }
    // The same with the block's coeff_token table chosen already: TokenTableOfNc(nC), or kChromaDcTokenTable
    // for chroma DC.
    int DecodeResidualBlockOfTable(BitReader& reader, int tokenTable, int maxNumCoeff, CavlcMode mode,
                                   int16_t* coefficients, const uint8_t* scan, const int32_t* scale) const {
        const bool chromaDc = mode == CavlcMode::kChromaDc;
        assert(tokenTable >= 0 && tokenTable < kCoeffTokenTables &&
               chromaDc == (tokenTable == kChromaDcTokenTable));
        const auto table = static_cast<std::size_t>(tokenTable);
        // Codes of up to 8 bits (nearly all) from the table's first level held in place; longer ones through
        // the table's link. The window holds at least 16 bits, the longest coeff_token.
        VlcEntry token = coeffTokenFirst_[table][reader.window >> 24];
        if (token.length < 0) token = coeffToken_[table].Lookup(reader.window);
        const int totalCoeff = token.symbol >> 2;
        if (token.symbol < 0 || totalCoeff > maxNumCoeff) return 0;
        if (totalCoeff == 0) {
            GetBits(token.length, reader);
            return 0;
        }
        // The rest of the block is read from a 64-bit window; near the end of the bytes that window loads
        // byte by byte. Chosen here, where the mode is known at the call, so that one call remains.
        const int64_t position = int64_t{reader.next} * 8 - reader.bits + token.length;
        const int trailingOnes = token.symbol & 3;
        const TotalZerosTable* totalZerosTables = chromaDc ? dcTotalZeros_.data() : totalZeros_.data();
        const bool nearEnd = (position >> 3) + kMaxBlockBytes > reader.limit;
        if (mode == CavlcMode::kDequantise)
            return nearEnd ? DecodeCoefficients<true, true>(reader, position, totalCoeff, trailingOnes,
                                                            maxNumCoeff, totalZerosTables, coefficients, scan,
                                                            scale)
                           : DecodeCoefficients<false, true>(reader, position, totalCoeff, trailingOnes,
                                                             maxNumCoeff, totalZerosTables, coefficients,
                                                             scan, scale);
        return nearEnd
                   ? DecodeCoefficients<true, false>(reader, position, totalCoeff, trailingOnes, maxNumCoeff,
                                                     totalZerosTables, coefficients, scan, scale)
                   : DecodeCoefficients<false, false>(reader, position, totalCoeff, trailingOnes, maxNumCoeff,
                                                      totalZerosTables, coefficients, scan, scale);
    }

  private:
    // total_zeros by the next nine bits (the longest code): the value in the low four bits, the code length
    // above them; 0 where no code starts.
    using TotalZerosTable = std::array<uint8_t, 512>;

    // The most bytes a block's peeks can touch from its coeff_token on: coeff_token 16 bits, the
    // trailing-one signs 3, 16 levels of at most 20 prefix and 16 suffix bits, total_zeros 9 and 15
    // run_before codes of at most 11 bits, and the 8 bytes of the last peek.
    static constexpr int32_t kMaxBlockBytes = (16 + 3 + 16 * (20 + 16) + 9 + 15 * 11 + 7) / 8 + 8;
    // The block after its coeff_token, `totalCoeff` 1..maxNumCoeff, read from bit `position` on; kNearEnd
    // when the block may reach the end of the reader's bytes.
    template <bool kNearEnd, bool kDequantise>
    int DecodeCoefficients(BitReader& reader, int64_t position, int totalCoeff, int trailingOnes,
                           int maxNumCoeff, const TotalZerosTable* totalZerosTables, int16_t* coefficients,
                           const uint8_t* scan, const int32_t* scale) const;

    std::array<VlcTable, 5> coeffToken_;  // the four nC ranges, then chroma DC
    // Their first levels (8 bits wide): a code, or a link (negative length) to the rest of the table.
    std::array<std::array<VlcEntry, 256>, 5> coeffTokenFirst_{};
    std::array<TotalZerosTable, 15> totalZeros_{};   // tzVlcIndex 1..15
    std::array<TotalZerosTable, 3> dcTotalZeros_{};  // tzVlcIndex 1..3, chroma DC
    // run_before by zerosLeft 0..15 (total_zeros never exceeds 15) and the next three bits: run_before in
    // the low four bits, the code length above them; zerosLeft 0 reads run 0 from no bits. Every pattern
    // starts a code but 000 above 6 (kLongRunBefore), whose codes are read by their leading zeros.
    static constexpr uint8_t kLongRunBefore = 0xFF;
    std::array<std::array<uint8_t, 8>, 16> runBefore_{};
};
