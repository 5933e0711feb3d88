// The (m, n) values of the CABAC context initialisation (clause 9.3.1.1 of ISO/IEC 14496-10, Tables 9-12 to
// 9-33) for ctxIdx 0..459, in four sets: I slices, then cabac_init_idc 0, 1 and 2 of P and B slices.
#pragma once

#include <array>
#include <cstdint>

struct CabacInitPair {
    int16_t m;
    int16_t n;
};

inline constexpr int kCabacCtxIdxCount = 460;
inline constexpr int kCabacInitSets = 4;  // 0: I slices; 1 + cabac_init_idc: P and B slices

using CabacInitTable = std::array<CabacInitPair, kCabacCtxIdxCount>;
extern const std::array<CabacInitTable, kCabacInitSets> kCabacInitValues;
