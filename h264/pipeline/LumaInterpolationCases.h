// The sixteen luma positions of Table 8-12, composed of four steps over whole blocks: integer samples,
// horizontal half samples (b), vertical half samples (h) and centre samples (j), each possibly shifted by one
// column or row, and a rounded average of two of them. The row operations come from a policy (plain or
// vector), so both forms share the composition.
#pragma once

#include <cstdint>

namespace luma_mc {

enum class Step : uint8_t { None, Integer, HalfH, HalfV, Centre };

struct Part {
    Step step;
    uint8_t dx, dy;  // the step taken one column to the right or one row down
};

struct Recipe {
    Part first, second;  // second.step None: the first alone
};

constexpr Part G{Step::Integer, 0, 0}, b{Step::HalfH, 0, 0}, h{Step::HalfV, 0, 0}, j{Step::Centre, 0, 0};
constexpr Part none{Step::None, 0, 0};
constexpr Part Right(Part p) {
    return {p.step, 1, 0};
}
constexpr Part Down(Part p) {
    return {p.step, 0, 1};
}

// [yFrac][xFrac]
constexpr Recipe kRecipes[4][4] = {
    {{G, none}, {G, b}, {b, none}, {b, Right(G)}},
    {{G, h}, {b, h}, {b, j}, {b, Right(h)}},
    {{h, none}, {h, j}, {j, none}, {j, Right(h)}},
    {{h, Down(G)}, {h, Down(b)}, {j, Down(b)}, {Right(h), Down(b)}},
};

constexpr int kMaxWidth = 16, kMaxRows = 16;

// Ops provides, for `width` samples of one row:
//   Copy(out, src); HalfH(out, src); HalfHRaw(out16, src) (unrounded b1); Centre(out, raw16) (the
//   vertical 6 taps over b1 rows kMaxWidth apart); Average(out, a, b);
// and for `width` samples of `rows` rows (so that a vector form can keep the rows it has read):
//   HalfVRows(out, outStride, src, srcStride, rows).
template <int width, class Ops>
void RunStep(Part part, const uint8_t* src, int32_t rows, int32_t srcStride, uint8_t* out,
             int32_t outStride) {
    src += part.dx + part.dy * srcStride;
    switch (part.step) {
        case Step::Integer:
            for (int y = 0; y < rows; ++y)
                Ops::template Copy<width>(out + y * outStride, src + y * srcStride);
            break;
        case Step::HalfH:
            for (int y = 0; y < rows; ++y)
                Ops::template HalfH<width>(out + y * outStride, src + y * srcStride);
            break;
        case Step::HalfV:
            Ops::template HalfVRows<width>(out, outStride, src, srcStride, rows);
            break;
        case Step::Centre: {
            alignas(16) int16_t raw[(kMaxRows + 5) * kMaxWidth];
            for (int y = 0; y < rows + 5; ++y)
                Ops::template HalfHRaw<width>(raw + y * kMaxWidth, src + (y - 2) * srcStride);
            for (int y = 0; y < rows; ++y)
                Ops::template Centre<width>(out + y * outStride, raw + y * kMaxWidth);
            break;
        }
        case Step::None:
            break;
    }
}

// Rows of whole samples through `row` (a copy or an average), four rows per step.
template <int width, class Row>
void CopyRows(uint8_t* dst, const uint8_t* src, int32_t rows, int32_t dstStride, int32_t srcStride, Row row) {
    for (int y = 0; y < rows; y += 4, dst += 4 * dstStride, src += 4 * srcStride) {
        row(dst, src);
        row(dst + dstStride, src + srcStride);
        row(dst + 2 * dstStride, src + 2 * srcStride);
        row(dst + 3 * dstStride, src + 3 * srcStride);
    }
}

// The sub-sample positions. A single step without averaging writes straight into dst; otherwise the steps
// go through block buffers. Kept out of line so that the whole-sample path does not set up their frame.
template <int width, class Ops>
[[gnu::noinline]] void PredictSubSample(uint8_t* dst, const uint8_t* src, int32_t rows, int32_t dstStride,
                                        int32_t srcStride, Recipe recipe, int32_t average) {
    const bool single = recipe.second.step == Step::None;
    if (single && !average) {
        RunStep<width, Ops>(recipe.first, src, rows, srcStride, dst, dstStride);
        return;
    }
    alignas(16) uint8_t first[kMaxRows * kMaxWidth], second[kMaxRows * kMaxWidth];
    RunStep<width, Ops>(recipe.first, src, rows, srcStride, first, kMaxWidth);
    if (!single) RunStep<width, Ops>(recipe.second, src, rows, srcStride, second, kMaxWidth);
    for (int y = 0; y < rows; ++y) {
        uint8_t* out = dst + y * dstStride;
        uint8_t* a = first + y * kMaxWidth;
        if (!single && average) Ops::template Average<width>(a, a, second + y * kMaxWidth);
        if (average)
            Ops::template Average<width>(out, out, a);
        else
            Ops::template Average<width>(out, a, second + y * kMaxWidth);
    }
}

// The whole-sample position, the most frequent, is copied or averaged straight from the reference, four rows
// per step (blocks have 4, 8 or 16 rows).
template <int width, class Ops>
void Predict(uint8_t* dst, const uint8_t* src, int32_t rows, int32_t dstStride, int32_t srcStride,
             int32_t xFrac, int32_t yFrac, int32_t average) {
    if (((xFrac | yFrac) & 3) != 0)
        return PredictSubSample<width, Ops>(dst, src, rows, dstStride, srcStride,
                                            kRecipes[yFrac & 3][xFrac & 3], average);
    if (average)
        CopyRows<width>(dst, src, rows, dstStride, srcStride,
                        [](uint8_t* out, const uint8_t* in) { Ops::template Average<width>(out, out, in); });
    else
        CopyRows<width>(dst, src, rows, dstStride, srcStride,
                        [](uint8_t* out, const uint8_t* in) { Ops::template Copy<width>(out, in); });
}

}  // namespace luma_mc
