// Portable forms of the sharpen and blur row kernels, and their tables.
#include "media/edit/kernels/FilterKernels.h"

#include <algorithm>

namespace {

// Computes sharpened and blurred rows one byte at a time in int arithmetic, and fills the tables
// that turn a CPU level into a kernel. The horizontal blurs are range functions that fetch samples
// through a clamp, so they also work at row ends and on a row of one pixel; the SIMD forms call
// them for those ends. Horizontal output must not overlap the source, because a later pixel still
// reads its left neighbours.
inline int Tap(const uint8_t* source, int width, int step, int pixel, int channel) {
    return source[std::clamp(pixel, 0, width - 1) * step + channel];
}

}  // namespace

void SharpenInnerRowPortable(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out,
                             int bytes, int step, int centreWeight, int neighbourWeight) {
    for (int i = 0; i < bytes; ++i) {
        const int sum = above[i - step] + above[i] + above[i + step] + row[i - step] + row[i + step] +
                        below[i - step] + below[i] + below[i + step];
        const int positive = centreWeight * row[i];
        const int negative = neighbourWeight * sum;
        // Testing before subtracting gives 0 for a centre much darker than its surroundings. With
        // weights 96 and 4, C = 100 and S = 800 give (9600 - 3200) >> 6 = 100, so a flat area
        // keeps its value.
        out[i] = uint8_t(positive < negative ? 0 : std::min((positive - negative) >> 6, 255));
    }
}

void BlurRow3Range(const uint8_t* source, uint8_t* out, int width, int step, int firstPixel, int endPixel) {
    for (int x = firstPixel; x < endPixel; ++x) {
        for (int c = 0; c < step; ++c) {
            // At x = 0 the left tap falls back on pixel 0: values 10 and 20 give (10 + 20 + 20 +
            // 2) >> 2 = 13.
            const int sum = Tap(source, width, step, x - 1, c) + 2 * Tap(source, width, step, x, c) +
                            Tap(source, width, step, x + 1, c);
            out[x * step + c] = uint8_t((sum + 2) >> 2);
        }
    }
}

void BlurRow5Range(const uint8_t* source, uint8_t* out, int width, int step, int firstPixel, int endPixel) {
    for (int x = firstPixel; x < endPixel; ++x) {
        for (int c = 0; c < step; ++c) {
            const int sum = Tap(source, width, step, x - 2, c) + 4 * Tap(source, width, step, x - 1, c) +
                            6 * Tap(source, width, step, x, c) + 4 * Tap(source, width, step, x + 1, c) +
                            Tap(source, width, step, x + 2, c);
            out[x * step + c] = uint8_t((sum + 8) >> 4);
        }
    }
}

void BlurRow3Portable(const uint8_t* source, uint8_t* out, int width, int step) {
    BlurRow3Range(source, out, width, step, 0, width);
}

void BlurRow5Portable(const uint8_t* source, uint8_t* out, int width, int step) {
    BlurRow5Range(source, out, width, step, 0, width);
}

void BlurColumn3Portable(const uint8_t* const* rows, uint8_t* out, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[i] = uint8_t((rows[0][i] + 2 * rows[1][i] + rows[2][i] + 2) >> 2);
}

void BlurColumn5Portable(const uint8_t* const* rows, uint8_t* out, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        const int sum = rows[0][i] + 4 * rows[1][i] + 6 * rows[2][i] + 4 * rows[3][i] + rows[4][i];
        out[i] = uint8_t((sum + 8) >> 4);
    }
}

// The position is the level number, not a ranking by speed, so the order must stay the same in all
// five tables.
const SharpenRowKernel g_sharpenInnerRow[3] = {SharpenInnerRowPortable, SharpenInnerRowSse2,
                                               SharpenInnerRowMmx};
const BlurRowKernel g_blurRow3[3] = {BlurRow3Portable, BlurRow3Sse2, BlurRow3Mmx};
const BlurRowKernel g_blurRow5[3] = {BlurRow5Portable, BlurRow5Sse2, BlurRow5Mmx};
const BlurColumnKernel g_blurColumn3[3] = {BlurColumn3Portable, BlurColumn3Sse2, BlurColumn3Mmx};
const BlurColumnKernel g_blurColumn5[3] = {BlurColumn5Portable, BlurColumn5Sse2, BlurColumn5Mmx};
