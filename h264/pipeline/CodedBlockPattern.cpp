/*
 * Turns a codeNum into a coded block pattern by a direct lookup in one of two constant tables,
 * chosen by the chroma format, and then takes the intra or the inter column.
 */
#include "h264/pipeline/CodedBlockPattern.h"

#include <array>
#include <cstddef>

namespace {

// One codeNum's pattern for each kind of prediction; codeNum 0 with chroma, for instance, means 47
// for intra and 0 for inter.
struct CbpPair {
    uint8_t intra, inter;
};

// Table 9-4, chroma_format_idc 1 or 2.
constexpr std::array<CbpPair, 48> kCbp420 = {{
    {47, 0},  {31, 16}, {15, 1},  {0, 2},   {23, 4},  {27, 8},  {29, 32}, {30, 3},  {7, 5},   {11, 10},
    {13, 12}, {14, 15}, {39, 47}, {43, 7},  {45, 11}, {46, 13}, {16, 14}, {3, 6},   {5, 9},   {10, 31},
    {12, 35}, {19, 37}, {21, 42}, {26, 44}, {28, 33}, {35, 34}, {37, 36}, {42, 40}, {44, 39}, {1, 43},
    {2, 45},  {4, 46},  {8, 17},  {17, 18}, {18, 20}, {20, 24}, {24, 19}, {6, 21},  {9, 26},  {22, 28},
    {25, 23}, {32, 27}, {33, 29}, {34, 30}, {36, 22}, {40, 25}, {38, 38}, {41, 41},
}};

// Table 9-4, chroma_format_idc 0 (monochrome).
constexpr std::array<CbpPair, 16> kCbpMonochrome = {{
    {15, 0},
    {0, 1},
    {7, 2},
    {11, 4},
    {13, 8},
    {14, 3},
    {3, 5},
    {5, 10},
    {10, 12},
    {12, 15},
    {1, 7},
    {2, 11},
    {4, 13},
    {8, 14},
    {6, 6},
    {9, 9},
}};

}  // namespace

// Failure has to be -1 because 0 is a valid pattern, so callers must test the sign before using
// the bits.
int32_t CodedBlockPatternOf(uint32_t codeNum, int32_t chroma_format_idc, bool intraNxN) {
    if (chroma_format_idc == 0) {
        // codeNum is unsigned, so this one comparison bounds the index; 16 is already outside here
        // though valid with chroma.
        if (codeNum >= kCbpMonochrome.size()) return -1;
        const CbpPair& pair = kCbpMonochrome[codeNum];
        return intraNxN ? pair.intra : pair.inter;
    }
    if (chroma_format_idc > 2 || codeNum >= kCbp420.size()) return -1;
    const CbpPair& pair = kCbp420[codeNum];
    return intraNxN ? pair.intra : pair.inter;
}
