// The Haar decomposition of the signature. Both forms run the same operations in the same order, so the
// signature does not depend on which one the CPU level picks.
#include <emmintrin.h>

#include <cstddef>

#include "media/signature/ColourSignature.h"

namespace {

constexpr double kHaarFactor = 0.7071;

// One line of 128 values, `step` apart: seven halving passes, sums to the front, scaled differences behind.
void DecomposeLine(double* line, ptrdiff_t step) {
    double differences[kSignatureSide / 2];
    double c = 1.0;
    for (int h = kSignatureSide; h >= 2; h /= 2) {
        c *= kHaarFactor;
        const int half = h / 2;
        for (int k = 0; k < half; ++k) {
            const double a = line[2 * k * step];
            const double b = line[(2 * k + 1) * step];
            differences[k] = (a - b) * c;
            line[k * step] = a + b;
        }
        for (int k = 0; k < half; ++k)
            line[(half + k) * step] = differences[k];
    }
    line[0] *= c;
}

// Two adjacent columns at once: each __m128d holds the same row of both.
void DecomposeColumnPair(double* top) {
    constexpr ptrdiff_t step = kSignatureSide;
    __m128d differences[kSignatureSide / 2];
    double c = 1.0;
    for (int h = kSignatureSide; h >= 2; h /= 2) {
        c *= kHaarFactor;
        const __m128d factor = _mm_set1_pd(c);
        const int half = h / 2;
        for (int k = 0; k < half; ++k) {
            const __m128d a = _mm_loadu_pd(top + 2 * k * step);
            const __m128d b = _mm_loadu_pd(top + (2 * k + 1) * step);
            differences[k] = _mm_mul_pd(_mm_sub_pd(a, b), factor);
            _mm_storeu_pd(top + k * step, _mm_add_pd(a, b));
        }
        for (int k = 0; k < half; ++k)
            _mm_storeu_pd(top + (half + k) * step, differences[k]);
    }
    _mm_storeu_pd(top, _mm_mul_pd(_mm_loadu_pd(top), _mm_set1_pd(c)));
}

}  // namespace

void HaarDecompose128(double* values) {
    for (int row = 0; row < kSignatureSide; ++row)
        DecomposeLine(values + row * kSignatureSide, 1);
    for (int column = 0; column < kSignatureSide; ++column)
        DecomposeLine(values + column, kSignatureSide);
}

void HaarDecompose128Sse2(double* values) {
    for (int row = 0; row < kSignatureSide; ++row)
        DecomposeLine(values + row * kSignatureSide, 1);
    for (int column = 0; column < kSignatureSide; column += 2)
        DecomposeColumnPair(values + column);
}
