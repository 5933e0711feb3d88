/*
 * Holds the CAVLC code tables as compile-time constants and hands each out as a length array, a
 * code array and a symbol count. The coeff_token grids are first flattened from rows and columns
 * into symbol order, while the table for nC >= 8 is computed from its formula. The total_zeros and
 * run_before rows are in symbol order already, so their functions pick a row and work out how many
 * of its entries count. The pointers handed out refer to constants that live as long as the
 * program, so a caller has nothing to free.
 */
#include "h264/pipeline/CavlcTables.h"

namespace {

// Table 9-5 by TotalCoeff (rows) and TrailingOnes (columns); entries with TrailingOnes > TotalCoeff have no
// code.
using TokenGrid = std::array<std::array<uint8_t, 4>, 17>;
using TokenCodes = std::array<std::array<uint16_t, 4>, 17>;

// Lengths for nC 0 and 1. Each inner list fills its row from TrailingOnes 0 on, and entries left
// out become 0, the mark for no code: row 1 gives lengths 6 and 2, so TrailingOnes 2 and 3 have
// none there.
constexpr TokenGrid kLen0 = {{{1},
                              {6, 2},
                              {8, 6, 3},
                              {9, 8, 7, 5},
                              {10, 9, 8, 6},
                              {11, 10, 9, 7},
                              {13, 11, 10, 8},
                              {13, 13, 11, 9},
                              {13, 13, 13, 10},
                              {14, 14, 13, 11},
                              {14, 14, 14, 13},
                              {15, 15, 14, 14},
                              {15, 15, 15, 14},
                              {16, 15, 15, 15},
                              {16, 16, 16, 15},
                              {16, 16, 16, 16},
                              {16, 16, 16, 16}}};
// Must be read with kLen0 at the same row and column, since a value alone loses its leading zeros:
// TotalCoeff 0 has length 1 and value 1, the bit 1, while TotalCoeff 1 with TrailingOnes 1 has
// length 2 and value 1, the bits 01.
constexpr TokenCodes kCode0 = {{{1},
                                {5, 1},
                                {7, 4, 1},
                                {7, 6, 5, 3},
                                {7, 6, 5, 3},
                                {7, 6, 5, 4},
                                {15, 6, 5, 4},
                                {11, 14, 5, 4},
                                {8, 10, 13, 4},
                                {15, 14, 9, 4},
                                {11, 10, 13, 12},
                                {15, 14, 9, 12},
                                {11, 10, 13, 8},
                                {15, 1, 9, 12},
                                {11, 14, 13, 8},
                                {7, 10, 9, 12},
                                {4, 6, 5, 8}}};

// Lengths for nC 2 and 3: an empty block takes two bits here instead of one, and the longest code
// is 14 bits instead of 16.
constexpr TokenGrid kLen1 = {{{2},
                              {6, 2},
                              {6, 5, 3},
                              {7, 6, 6, 4},
                              {8, 6, 6, 4},
                              {8, 7, 7, 5},
                              {9, 8, 8, 6},
                              {11, 9, 9, 6},
                              {11, 11, 11, 7},
                              {12, 11, 11, 9},
                              {12, 12, 12, 11},
                              {12, 12, 12, 11},
                              {13, 13, 13, 12},
                              {13, 13, 13, 13},
                              {13, 14, 13, 13},
                              {14, 14, 14, 13},
                              {14, 14, 14, 14}}};
// With kLen1, TotalCoeff 0 is 11 and TotalCoeff 1 with TrailingOnes 1 is 10.
constexpr TokenCodes kCode1 = {{{3},
                                {11, 2},
                                {7, 7, 3},
                                {7, 10, 9, 5},
                                {7, 6, 5, 4},
                                {4, 6, 5, 6},
                                {7, 6, 5, 8},
                                {15, 6, 5, 4},
                                {11, 14, 13, 4},
                                {15, 10, 9, 4},
                                {11, 14, 13, 12},
                                {8, 10, 9, 8},
                                {15, 14, 13, 12},
                                {11, 10, 9, 12},
                                {7, 11, 6, 8},
                                {9, 8, 10, 1},
                                {7, 6, 5, 4}}};

// Lengths for nC 4 to 7, which run from 4 to 10 bits, so small blocks cost more here and large
// ones less than in the two tables above.
constexpr TokenGrid kLen2 = {{{4},
                              {6, 4},
                              {6, 5, 4},
                              {6, 5, 5, 4},
                              {7, 5, 5, 4},
                              {7, 5, 5, 4},
                              {7, 6, 6, 4},
                              {7, 6, 6, 4},
                              {8, 7, 7, 5},
                              {8, 8, 7, 6},
                              {9, 8, 8, 7},
                              {9, 9, 8, 8},
                              {9, 9, 9, 8},
                              {10, 9, 9, 9},
                              {10, 10, 10, 10},
                              {10, 10, 10, 10},
                              {10, 10, 10, 10}}};
// With kLen2, TotalCoeff 16 without trailing ones has length 10 and value 1: nine zeros, then a
// one.
constexpr TokenCodes kCode2 = {{{15},
                                {15, 14},
                                {11, 15, 13},
                                {8, 12, 14, 12},
                                {15, 10, 11, 11},
                                {11, 8, 9, 10},
                                {9, 14, 13, 9},
                                {8, 10, 9, 8},
                                {15, 14, 13, 13},
                                {11, 14, 10, 12},
                                {15, 10, 13, 12},
                                {11, 14, 9, 12},
                                {8, 10, 13, 8},
                                {13, 7, 9, 12},
                                {9, 12, 11, 10},
                                {5, 8, 7, 6},
                                {1, 4, 3, 2}}};

// Chroma DC, nC = -1: TotalCoeff 0..4.
constexpr std::array<std::array<uint8_t, 4>, 5> kLenDc = {
    {{2}, {6, 1}, {6, 6, 3}, {6, 7, 7, 6}, {6, 8, 8, 7}}};
// The last entry, TotalCoeff 4 with TrailingOnes 3, has value 0 but length 7 and is a real code of
// seven zeros. Whether a symbol has a code must therefore be told from its length, not from its
// value.
constexpr std::array<std::array<uint16_t, 4>, 5> kCodeDc = {
    {{1}, {7, 1}, {4, 6, 1}, {3, 3, 2, 5}, {2, 3, 2, 0}}};

// A coeff_token table in symbol order, four symbols per TotalCoeff, which lets a decoder split a
// symbol again with a shift by 2 and a mask of 3. The zero initialisers matter: a symbol that is
// never filled in keeps length 0 and so has no code.
template <std::size_t Rows>
struct FlatToken {
    std::array<uint8_t, Rows * 4> length{};
    std::array<uint16_t, Rows * 4> code{};
};

// Lays the rows end to end, so TotalCoeff 2 with TrailingOnes 1 lands at index 9. Entries without
// a code are copied too, as zeros, which keeps the index formula free of gaps. Rows is deduced
// from the grids, so a length grid and a code grid of different heights do not compile together.
template <std::size_t Rows>
constexpr FlatToken<Rows> Flatten(const std::array<std::array<uint8_t, 4>, Rows>& length,
                                  const std::array<std::array<uint16_t, 4>, Rows>& code) {
    FlatToken<Rows> flat;
    for (std::size_t totalCoeff = 0; totalCoeff < Rows; ++totalCoeff)
        for (std::size_t trailingOnes = 0; trailingOnes < 4; ++trailingOnes) {
            flat.length[4 * totalCoeff + trailingOnes] = length[totalCoeff][trailingOnes];
            flat.code[4 * totalCoeff + trailingOnes] = code[totalCoeff][trailingOnes];
        }
    return flat;
}

// nC >= 8: a 6-bit fixed-length code, 4 (TotalCoeff - 1) + TrailingOnes, and 3 for no coefficient.
constexpr FlatToken<17> FixedLengthToken() {
    FlatToken<17> flat;
    flat.length[0] = 6;
    // The formula would give 3 to TotalCoeff 1 with TrailingOnes 3, a pair that cannot occur, so
    // the value is free to stand for the empty block.
    flat.code[0] = 3;
    for (int totalCoeff = 1; totalCoeff <= 16; ++totalCoeff)
        for (int trailingOnes = 0; trailingOnes <= 3 && trailingOnes <= totalCoeff; ++trailingOnes) {
            flat.length[static_cast<std::size_t>(4 * totalCoeff + trailingOnes)] = 6;
            flat.code[static_cast<std::size_t>(4 * totalCoeff + trailingOnes)] =
                static_cast<uint16_t>(4 * (totalCoeff - 1) + trailingOnes);
        }
    return flat;
}

constexpr FlatToken<17> kToken0 = Flatten(kLen0, kCode0);
constexpr FlatToken<17> kToken1 = Flatten(kLen1, kCode1);
constexpr FlatToken<17> kToken2 = Flatten(kLen2, kCode2);
constexpr FlatToken<17> kToken3 = FixedLengthToken();
// Five rows here, so 20 symbols rather than the 68 of the other tables.
constexpr FlatToken<5> kTokenDc = Flatten(kLenDc, kCodeDc);

// Tables 9-7 and 9-8: total_zeros 0..15 for tzVlcIndex 1..15.
constexpr std::array<std::array<uint8_t, 16>, 15> kTotalZerosLen = {{
    {1, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 9},
    {3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 6, 6, 6, 6},
    {4, 3, 3, 3, 4, 4, 3, 3, 4, 5, 5, 6, 5, 6},
    {5, 3, 4, 4, 3, 3, 3, 4, 3, 4, 5, 5, 5},
    {4, 4, 4, 3, 3, 3, 3, 3, 4, 5, 4, 5},
    {6, 5, 3, 3, 3, 3, 3, 3, 4, 3, 6},
    {6, 5, 3, 3, 3, 2, 3, 4, 3, 6},
    {6, 4, 5, 3, 2, 2, 3, 3, 6},
    {6, 6, 4, 2, 2, 3, 2, 5},
    {5, 5, 3, 2, 2, 2, 4},
    {4, 4, 3, 3, 1, 3},
    {4, 4, 2, 1, 3},
    {3, 3, 1, 2},
    {2, 2, 1},
    {1, 1},
}};
// Rows get shorter as the index grows, and the zeros that pad them are not codes. In the last row
// total_zeros 0 is the bit 0 and total_zeros 1 the bit 1; the other 14 entries are padding with
// length 0.
constexpr std::array<std::array<uint16_t, 16>, 15> kTotalZerosCode = {{
    {1, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 1},
    {7, 6, 5, 4, 3, 5, 4, 3, 2, 3, 2, 3, 2, 1, 0},
    {5, 7, 6, 5, 4, 3, 4, 3, 2, 3, 2, 1, 1, 0},
    {3, 7, 5, 4, 6, 5, 4, 3, 3, 2, 2, 1, 0},
    {5, 4, 3, 7, 6, 5, 4, 3, 2, 1, 1, 0},
    {1, 1, 7, 6, 5, 4, 3, 2, 1, 1, 0},
    {1, 1, 5, 4, 3, 3, 2, 1, 1, 0},
    {1, 1, 1, 3, 3, 2, 2, 1, 0},
    {1, 0, 1, 3, 2, 1, 1, 1},
    {1, 0, 1, 3, 2, 1, 1},
    {0, 1, 1, 2, 1, 3},
    {0, 1, 1, 1, 1},
    {0, 1, 1, 1},
    {0, 1, 1},
    {0, 1},
}};

// Table 9-9 (a): total_zeros 0..3 for tzVlcIndex 1..3.
constexpr std::array<std::array<uint8_t, 4>, 3> kDcTotalZerosLen = {{{1, 2, 3, 3}, {1, 2, 2}, {1, 1}}};
// For index 1 the codes of total_zeros 0 to 3 are 1, 01, 001 and 000.
constexpr std::array<std::array<uint16_t, 4>, 3> kDcTotalZerosCode = {{{1, 1, 1, 0}, {1, 1, 0}, {1, 0}}};

// Table 9-10: run_before 0..14 for zerosLeft 1..6 and above 6.
constexpr std::array<std::array<uint8_t, 15>, 7> kRunBeforeLen = {{
    {1, 1},
    {1, 2, 2},
    {2, 2, 2, 2},
    {2, 2, 2, 3, 3},
    {2, 2, 3, 3, 3, 3},
    {2, 3, 3, 3, 3, 3, 3},
    {3, 3, 3, 3, 3, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11},
}};
// In the last row, runs 0 to 6 take three bits, 7 down to 1. From run 7 on the value is always 1
// and only the length grows, so the run is the number of leading zeros plus 4: run 7 is 0001, and
// run 14 is ten zeros and a one.
constexpr std::array<std::array<uint16_t, 15>, 7> kRunBeforeCode = {{
    {1, 0},
    {1, 1, 0},
    {3, 2, 1, 0},
    {3, 2, 1, 1, 0},
    {3, 2, 3, 2, 1, 0},
    {3, 0, 1, 3, 2, 5, 4},
    {7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1},
}};

}  // namespace

// Each count is four times the number of TotalCoeff rows: 17 rows give 68, the 5 of chroma DC give
// 20. Chroma DC is the default branch, so a number outside 0..4 also gets that table.
VlcSource CoeffTokenSource(int table) {
    switch (table) {
        case 0:
            return {kToken0.length.data(), kToken0.code.data(), 68};
        case 1:
            return {kToken1.length.data(), kToken1.code.data(), 68};
        case 2:
            return {kToken2.length.data(), kToken2.code.data(), 68};
        case 3:
            return {kToken3.length.data(), kToken3.code.data(), 68};
        default:
            return {kTokenDc.length.data(), kTokenDc.code.data(), 20};
    }
}

VlcSource TotalZerosSource(int tzVlcIndex) {
    const auto row = static_cast<std::size_t>(tzVlcIndex - 1);
    return {kTotalZerosLen[row].data(), kTotalZerosCode[row].data(), 17 - tzVlcIndex};
}

// Works as TotalZerosSource does, for a block of four coefficients: index 1 has 4 symbols and
// index 3 has 2. The index must be 1..3.
VlcSource ChromaDcTotalZerosSource(int tzVlcIndex) {
    const auto row = static_cast<std::size_t>(tzVlcIndex - 1);
    return {kDcTotalZerosLen[row].data(), kDcTotalZerosCode[row].data(), 5 - tzVlcIndex};
}

// A caller passes 7 for any zerosLeft above 6, since there are seven rows and no clamping here. Up
// to 6 the run can be anything from 0 to zerosLeft, hence one symbol more than zerosLeft; row 7
// has runs 0 to 14.
VlcSource RunBeforeSource(int zerosLeft) {
    const auto row = static_cast<std::size_t>(zerosLeft - 1);
    return {kRunBeforeLen[row].data(), kRunBeforeCode[row].data(), zerosLeft < 7 ? zerosLeft + 1 : 15};
}
