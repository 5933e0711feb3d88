// The variable-length codes of CAVLC residual blocks (clause 9.2 of ISO/IEC 14496-10): each code table is
// held in symbol order as a code length (0 when the symbol has no code) and a code value (the code's bits
// read as an unsigned number). Every code fits in 16 bits; long codes begin with zeros.
#pragma once

#include <array>
#include <cstdint>

struct VlcSource {
    const uint8_t* length;
    const uint16_t* code;
    int count;  // symbols
};

// coeff_token, Table 9-5: symbol 4 x TotalCoeff + TrailingOnes. Tables 0..3 for the luma and AC nC ranges
// 0..1, 2..3, 4..7 and 8 and more (68 symbols), table 4 for chroma DC, nC = -1 (20 symbols).
inline constexpr int kCoeffTokenTables = 5;
inline constexpr int kChromaDcTokenTable = 4;
VlcSource CoeffTokenSource(int table);
// The coeff_token table of nC 0..16.
constexpr int TokenTableOfNc(int nC) {
    return nC < 2 ? 0 : nC < 4 ? 1 : nC < 8 ? 2 : 3;
}

// total_zeros of 4x4 blocks, Tables 9-7 and 9-8, for tzVlcIndex 1..15: symbol total_zeros 0..16 - index.
VlcSource TotalZerosSource(int tzVlcIndex);
// total_zeros of chroma DC 2x2 blocks, Table 9-9 (a), for tzVlcIndex 1..3.
VlcSource ChromaDcTotalZerosSource(int tzVlcIndex);
// run_before, Table 9-10, for zerosLeft 1..6 and 7 (all zerosLeft above 6): symbol run_before.
VlcSource RunBeforeSource(int zerosLeft);
