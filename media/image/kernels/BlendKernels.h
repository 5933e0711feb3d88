// Fades of a rectangle of B,G,R(,X) pixels toward or from white or black by one 16.16 strength, written to a
// target rectangle. Tables indexed by the CPU SIMD level: [0] portable, [1] SSE2, [2] portable.
#pragma once

#include <cstdint>

// After each row of width pixels the target advances by targetSkip bytes and the source by sourceSkip
// (stride minus the row's pixel bytes). Strength 0..65535; 65536 means full in the portable forms.
using BlendKernel = void (*)(const uint8_t* source, uint8_t* target, int width, int height, int targetSkip,
                             int sourceSkip, uint32_t strength, int bitsPerPixel);

extern const BlendKernel g_blendTowardWhite[3];  // c + (((255 - c) s) >> 16)
extern const BlendKernel g_blendTowardBlack[3];  // (c (65535 - s)) >> 16
extern const BlendKernel g_blendFromWhite[3];    // 255 - (((255 - c) s + 65535) >> 16)
extern const BlendKernel g_blendFromBlack[3];    // (c s) >> 16
