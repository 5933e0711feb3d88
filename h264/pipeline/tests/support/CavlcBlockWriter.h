// Writes one CAVLC residual block the way an encoder does (clause 9.2 of ISO/IEC 14496-10 read backwards):
// coeff_token, trailing-one signs, levels as level_prefix/level_suffix, total_zeros and run_before, from
// the coefficients in scan order. The code tables are the decoder's source tables; the level and run logic
// is written here on its own.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "h264/front/syntax/tests/BitWriter.h"
#include "h264/pipeline/CavlcTables.h"

inline void WriteVlc(BitWriter& w, const VlcSource& source, int symbol) {
    if (symbol < 0 || symbol >= source.count || source.length[symbol] == 0)
        throw std::logic_error("symbol without a code");
    w.Bits(source.code[symbol], source.length[symbol]);
}

// levels: the block's coefficients in scan order (maxNumCoeff of them). tokenTable 0..3 by nC range, 4 for
// chroma DC.
inline void WriteCavlcBlock(BitWriter& w, const std::vector<int>& levels, int tokenTable) {
    const int maxNumCoeff = static_cast<int>(levels.size());
    std::vector<int> nonzero;  // highest frequency first
    std::vector<int> runs;     // zeros before each of them
    int lastRun = 0;
    for (int k = maxNumCoeff - 1; k >= 0; --k) {
        if (levels[static_cast<size_t>(k)] == 0) {
            ++lastRun;
            continue;
        }
        if (!nonzero.empty()) runs.push_back(lastRun);
        nonzero.push_back(levels[static_cast<size_t>(k)]);
        lastRun = 0;
    }
    runs.push_back(lastRun);  // zeros below the lowest coefficient: counted in total_zeros, no run_before
    const int totalCoeff = static_cast<int>(nonzero.size());
    int trailingOnes = 0;
    while (trailingOnes < totalCoeff && trailingOnes < 3 &&
           std::abs(nonzero[static_cast<size_t>(trailingOnes)]) == 1)
        ++trailingOnes;
    WriteVlc(w, CoeffTokenSource(tokenTable), 4 * totalCoeff + trailingOnes);
    if (totalCoeff == 0) return;
    for (int k = 0; k < trailingOnes; ++k)
        w.Bit(nonzero[static_cast<size_t>(k)] < 0);
    int suffixLength = totalCoeff > 10 && trailingOnes < 3 ? 1 : 0;
    for (int k = trailingOnes; k < totalCoeff; ++k) {
        const int level = nonzero[static_cast<size_t>(k)];
        int levelCode = level > 0 ? 2 * level - 2 : -2 * level - 1;
        if (k == trailingOnes && trailingOnes < 3) levelCode -= 2;
        if (suffixLength == 0 && levelCode < 14) {
            w.Bits(1, levelCode + 1);
        } else if (suffixLength == 0 && levelCode < 30) {
            w.Bits(1, 15);
            w.Bits(static_cast<uint64_t>(levelCode - 14), 4);
        } else if (suffixLength > 0 && levelCode < (15 << suffixLength)) {
            w.Bits(1, (levelCode >> suffixLength) + 1);
            w.Bits(static_cast<uint64_t>(levelCode & ((1 << suffixLength) - 1)), suffixLength);
        } else {
            const int rest = levelCode - (15 << suffixLength) - (suffixLength == 0 ? 15 : 0);
            int prefix = 15;
            while (rest - (prefix >= 16 ? (1 << (prefix - 3)) - 4096 : 0) >= (1 << (prefix - 3)))
                ++prefix;
            w.Bits(1, prefix + 1);
            w.Bits(static_cast<uint64_t>(rest - (prefix >= 16 ? (1 << (prefix - 3)) - 4096 : 0)), prefix - 3);
        }
        if (suffixLength == 0) suffixLength = 1;
        if (std::abs(level) > (3 << (suffixLength - 1)) && suffixLength < 6) ++suffixLength;
    }
    int totalZeros = 0;
    for (int k = 0; k < totalCoeff; ++k)  // every zero below the highest coefficient
        totalZeros += runs[static_cast<size_t>(k)];
    if (totalCoeff < maxNumCoeff)
        WriteVlc(w, tokenTable == 4 ? ChromaDcTotalZerosSource(totalCoeff) : TotalZerosSource(totalCoeff),
                 totalZeros);
    int zerosLeft = totalZeros;
    for (int k = 0; k < totalCoeff - 1 && zerosLeft > 0; ++k) {
        WriteVlc(w, RunBeforeSource(zerosLeft < 7 ? zerosLeft : 7), runs[static_cast<size_t>(k)]);
        zerosLeft -= runs[static_cast<size_t>(k)];
    }
}
