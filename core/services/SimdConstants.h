// 16-byte constant vectors of eight 16-bit lanes used by the colour-signature transform's SSE2 path.
#pragma once
#include <cstdint>

struct alignas(16) SimdLanes16 {
    uint16_t lane[8];
};

extern const SimdLanes16 g_simdLanesZero;  // all 0
extern const SimdLanes16 g_simdLanes188;   // 188 (V factor of I)
extern const SimdLanes16 g_simdLanes69;    // 69 (U factor of I)
extern const SimdLanes16 g_simdLanes118;   // 118 (V factor of Q)
extern const SimdLanes16 g_simdLanes99;    // 99 (U factor of Q)
