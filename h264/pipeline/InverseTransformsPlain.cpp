/*
 * Turns coefficient blocks into residuals with scalar code and either adds them to the picture
 * with clipping or writes them out as they are. One template runs the row pass, the column pass,
 * the rounding and the clearing of the block; the 1-D transform and the action taken for each
 * sample are its parameters. The exported functions mostly just pick a size and an action. The
 * luma DC Hadamard and the DC-only add stand apart: the first works in place without rounding, the
 * second skips the transform altogether.
 */
#include <algorithm>

#include "h264/pipeline/InverseTransforms.h"
#include "h264/pipeline/PixelArithmetic.h"

namespace {

// The 1-D 4-point transform of 8.5.12.2 over d[0], d[step], d[2 step], d[3 step], in 16-bit arithmetic.
void Transform4(const int16_t* d, int step, int16_t* out, int outStep) {
    // Each sum is brought back to 16 bits at once, as the 16-bit lanes of the vector forms do, so
    // both agree even when a sum overflows.
    const int16_t e0 = Wrap16(d[0] + d[2 * step]);
    const int16_t e1 = Wrap16(d[0] - d[2 * step]);
    const int16_t e2 = Wrap16((d[step] >> 1) - d[3 * step]);
    const int16_t e3 = Wrap16(d[step] + (d[3 * step] >> 1));
    out[0] = Wrap16(e0 + e3);
    out[outStep] = Wrap16(e1 + e2);
    out[2 * outStep] = Wrap16(e1 - e2);
    out[3 * outStep] = Wrap16(e0 - e3);
}

// The 1-D 8-point transform of 8.5.13.2 over d[0], d[step], ..., d[7 step], in 16-bit arithmetic.
void Transform8(const int16_t* in, int step, int16_t* out, int outStep) {
    int16_t d[8];
    for (int i = 0; i < 8; ++i)
        d[i] = in[i * step];
    // The even-numbered g values use only even inputs and the odd-numbered ones only odd inputs;
    // the two halves meet in the result.
    const int16_t g0 = Wrap16(d[0] + d[4]);
    const int16_t g1 = Wrap16(-d[3] + d[5] - d[7] - (d[7] >> 1));
    const int16_t g2 = Wrap16(d[0] - d[4]);
    const int16_t g3 = Wrap16(d[1] + d[7] - d[3] - (d[3] >> 1));
    const int16_t g4 = Wrap16((d[2] >> 1) - d[6]);
    const int16_t g5 = Wrap16(-d[1] + d[7] + d[5] + (d[5] >> 1));
    const int16_t g6 = Wrap16(d[2] + (d[6] >> 1));
    const int16_t g7 = Wrap16(d[3] + d[5] + d[1] + (d[1] >> 1));
    const int16_t h0 = Wrap16(g0 + g6), h1 = Wrap16(g1 + (g7 >> 2)), h2 = Wrap16(g2 + g4);
    const int16_t h3 = Wrap16(g3 + (g5 >> 2)), h4 = Wrap16(g2 - g4), h5 = Wrap16((g3 >> 2) - g5);
    const int16_t h6 = Wrap16(g0 - g6), h7 = Wrap16(g7 - (g1 >> 2));
    // Outputs i and 7 - i are the sum and the difference of the same even and odd terms. With d[1]
    // = 64 alone, h7 = 96, h5 = 80, h3 = 48 and h1 = 24, so the outputs are 96, 80, 48, 24, -24,
    // -48, -80, -96.
    const int16_t result[8] = {Wrap16(h0 + h7), Wrap16(h2 + h5), Wrap16(h4 + h3), Wrap16(h6 + h1),
                               Wrap16(h6 - h1), Wrap16(h4 - h3), Wrap16(h2 - h5), Wrap16(h0 - h7)};
    for (int i = 0; i < 8; ++i)
        out[i * outStep] = result[i];
}

// Rows first (the elements of row y are n apart), then columns; hands (h + 32) >> 6 of each sample to
// store(x, y, value) in 32 bits and clears the block.
template <int n, void (*transform)(const int16_t*, int, int16_t*, int), typename Store>
void InverseTransform(int16_t* block, Store store) {
    int16_t rows[n * n];  // rows[x * n + y]: the row pass's output, column by column
    for (int y = 0; y < n; ++y)
        transform(block + y, n, rows + y, n);
    int16_t residual[n];
    for (int x = 0; x < n; ++x) {
        // Column x is contiguous in rows, so this pass reads with step 1. Rounding comes only
        // after both passes.
        transform(rows + x * n, 1, residual, 1);
        for (int y = 0; y < n; ++y)
            store(x, y, (residual[y] + 32) >> 6);
    }
    // The block is cleared only here because the row pass reads all of it.
    std::fill(block, block + n * n, int16_t{0});
}

template <int n, void (*transform)(const int16_t*, int, int16_t*, int)>
void TransformAdd(uint8_t* dst, int32_t stride, int16_t* block) {
    InverseTransform<n, transform>(block, [&](int x, int y, int32_t r) {
        uint8_t& sample = dst[y * stride + x];
        sample = Clip1(sample + r);
    });
}

template <int n, void (*transform)(const int16_t*, int, int16_t*, int)>
void TransformResidual(int16_t* dst, int32_t stride, int16_t* block) {
    // A 16-bit value after rounding lies in -512..512, so the wrap does not alter it.
    InverseTransform<n, transform>(block, [&](int x, int y, int32_t r) { dst[y * stride + x] = Wrap16(r); });
}

// The butterfly of the 4x4 Hadamard matrix, 16-bit.
void Hadamard4(int16_t v0, int16_t v1, int16_t v2, int16_t v3, int16_t* out, int outStep) {
    // The sign patterns of the four outputs are + + + +, + + - -, + - - + and + - + -.
    const int16_t s01 = Wrap16(v0 + v1), d01 = Wrap16(v0 - v1), s23 = Wrap16(v2 + v3), d23 = Wrap16(v2 - v3);
    out[0] = Wrap16(s01 + s23);
    out[outStep] = Wrap16(s01 - s23);
    out[2 * outStep] = Wrap16(d01 - d23);
    out[3 * outStep] = Wrap16(d01 + d23);
}

}  // namespace

void InverseHadamard4x4LumaDcPlain(int16_t* block) {
    // The second pass overwrites block, so the first one needs its own buffer. A lone value v in
    // block[4] (x = 1, y = 0) gives v, v, -v, -v in every output row.
    int16_t horizontal[16];  // [y * 4 + x]: H applied along each row
    for (int y = 0; y < 4; ++y)
        Hadamard4(block[y], block[4 + y], block[8 + y], block[12 + y], horizontal + y * 4, 1);
    for (int x = 0; x < 4; ++x)
        Hadamard4(horizontal[x], horizontal[4 + x], horizontal[8 + x], horizontal[12 + x], block + x, 4);
}

void InverseTransformAdd4x4Plain(uint8_t* dst, int32_t stride, int16_t* block) {
    TransformAdd<4, Transform4>(dst, stride, block);
}

void InverseTransformAdd8x8Plain(uint8_t* dst, int32_t stride, int16_t* block) {
    TransformAdd<8, Transform8>(dst, stride, block);
}

void InverseTransformResidual4x4Plain(int16_t* dst, int32_t stride, int16_t* block) {
    TransformResidual<4, Transform4>(dst, stride, block);
}

void InverseTransformResidual8x8Plain(int16_t* dst, int32_t stride, int16_t* block) {
    TransformResidual<8, Transform8>(dst, stride, block);
}

void DcOnlyAdd4x4Plain(uint8_t* dst, int32_t stride, int16_t* block) {
    // With only element 0 set, both passes of the full transform copy it to every sample, so one
    // rounding serves all 16. For block[0] = 100 each sample gains 132 >> 6 = 2. Other non-zero
    // coefficients would be ignored and left in the block.
    const int32_t dc = (block[0] + 32) >> 6;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            dst[y * stride + x] = Clip1(dst[y * stride + x] + dc);
    block[0] = 0;
}

void InverseTransformAdd4x4PairPlain(uint8_t* dst, int32_t stride, int16_t* left, int16_t* right) {
    InverseTransformAdd4x4Plain(dst, stride, left);
    InverseTransformAdd4x4Plain(dst + 4, stride, right);
}
