// Row kernels of the sharpen and blur filters. They treat every byte as its own channel and find a pixel's
// neighbours `step` bytes (the pixel size, 3 or 4) away, so one kernel serves 24- and 32-bit rows. Tables
// indexed by the CPU SIMD level: [0] portable, [1] SSE2, [2] MMX-class (one 32-bit pixel, four 16-bit lanes
// at a time, as 64-bit MMX code does; written with SSE2 intrinsics on the low half of a register).
#pragma once

#include <cstdint>

// Sharpen of an inner row: `above`, `row`, `below` and `out` point at the row's second pixel; `bytes` bytes
// are written, and reads reach `step` bytes before the first and after the last. Per byte with centre C and
// the 8 neighbours summed to S: value = 0 when P < N, else min((P - N) >> 6, 255), with P = centreWeight x C
// and N = neighbourWeight x S in unsigned 16-bit arithmetic (callers keep both products below 65536).
using SharpenRowKernel = void (*)(const uint8_t* above, const uint8_t* row, const uint8_t* below,
                                  uint8_t* out, int bytes, int step, int centreWeight, int neighbourWeight);
extern const SharpenRowKernel g_sharpenInnerRow[3];

// Horizontal binomial pass over a whole row of `width` pixels, pixels beyond the ends taking the end pixel:
// 3 taps (1 2 1 + 2) >> 2, 5 taps (1 4 6 4 1 + 8) >> 4.
using BlurRowKernel = void (*)(const uint8_t* source, uint8_t* out, int width, int step);
extern const BlurRowKernel g_blurRow3[3];
extern const BlurRowKernel g_blurRow5[3];

// Vertical binomial pass: out = the rows (3 or 5, top to bottom) combined with the same taps, per byte.
using BlurColumnKernel = void (*)(const uint8_t* const* rows, uint8_t* out, int bytes);
extern const BlurColumnKernel g_blurColumn3[3];
extern const BlurColumnKernel g_blurColumn5[3];

// The forms behind the tables.
void SharpenInnerRowPortable(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out,
                             int bytes, int step, int centreWeight, int neighbourWeight);
void SharpenInnerRowSse2(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out,
                         int bytes, int step, int centreWeight, int neighbourWeight);
void SharpenInnerRowMmx(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out,
                        int bytes, int step, int centreWeight, int neighbourWeight);
void BlurRow3Portable(const uint8_t* source, uint8_t* out, int width, int step);
void BlurRow3Sse2(const uint8_t* source, uint8_t* out, int width, int step);
void BlurRow3Mmx(const uint8_t* source, uint8_t* out, int width, int step);
void BlurRow5Portable(const uint8_t* source, uint8_t* out, int width, int step);
void BlurRow5Sse2(const uint8_t* source, uint8_t* out, int width, int step);
void BlurRow5Mmx(const uint8_t* source, uint8_t* out, int width, int step);
void BlurColumn3Portable(const uint8_t* const* rows, uint8_t* out, int bytes);
void BlurColumn3Sse2(const uint8_t* const* rows, uint8_t* out, int bytes);
void BlurColumn3Mmx(const uint8_t* const* rows, uint8_t* out, int bytes);
void BlurColumn5Portable(const uint8_t* const* rows, uint8_t* out, int bytes);
void BlurColumn5Sse2(const uint8_t* const* rows, uint8_t* out, int bytes);
void BlurColumn5Mmx(const uint8_t* const* rows, uint8_t* out, int bytes);

// Portable pieces the SIMD forms finish their rows with.
void BlurRow3Range(const uint8_t* source, uint8_t* out, int width, int step, int firstPixel, int endPixel);
void BlurRow5Range(const uint8_t* source, uint8_t* out, int width, int step, int firstPixel, int endPixel);
