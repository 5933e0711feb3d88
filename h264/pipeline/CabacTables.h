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

// rangeTabLPS stored column by column, indexed in one step by ((state & 0xFE) >> 2) | (range & 0xC0).
extern const std::array<uint8_t, 256> kCabacRangeLps;
// The complete next state byte (pStateIdx << 2 | valMPS << 1 | bin) for a state byte s masked with 0xFE:
// entry s + 1 after an MPS, entry s after an LPS (valMPS switched at pStateIdx 0).
extern const std::array<uint8_t, 256> kCabacNextState;
// Left shifts that bring a range value 1..255 to 256 or more; 0 for 0 and for 256..511.
extern const std::array<uint8_t, 512> kCabacRenormShift;
