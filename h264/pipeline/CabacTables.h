// The constant tables of the CABAC arithmetic decoding engine: Table 9-44 (rangeTabLPS) and Table 9-45
// (transIdxLPS, transIdxMPS) of ISO/IEC 14496-10, and the two engine tables folded from them.
#pragma once

#include <array>
#include <cstdint>

// Table 9-44: rangeTabLPS[pStateIdx][qCodIRangeIdx].
extern const std::array<std::array<uint8_t, 4>, 64> kRangeTabLps;
// Table 9-45: the next pStateIdx after an LPS.
extern const std::array<uint8_t, 64> kTransIdxLps;
// Table 9-45: the next pStateIdx after an MPS.
uint8_t TransIdxMps(int pStateIdx);

// The engine's tables in one object, so that a decoding loop reaches all of them through one base register.
struct CabacEngineTables {
    // rangeTabLPS for every state byte, one block of 256 per range quarter: indexed by
    // state + 4 * (range & 0xC0), a single address computation with no shift of the state byte.
    std::array<uint8_t, 1024> rangeLps;
    // The complete next state byte (pStateIdx << 2 | valMPS << 1 | bin) after an MPS and after an LPS, for
    // every state byte (its bin bit, the one decoded last, plays no part).
    std::array<uint8_t, 256> nextMps;
    std::array<uint8_t, 256> nextLps;  // valMPS switched at pStateIdx 0
    // Left shifts that bring a range value 1..255 to 256 or more; 0 for 0 and for 256..511.
    std::array<uint8_t, 512> renormShift;
};
extern const CabacEngineTables kCabacTables;
