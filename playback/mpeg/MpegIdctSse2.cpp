// The SSE2 8x8 inverse DCT: the transform as a matrix product with 14-bit cosine constants, computed for all
// eight columns at once by pairwise multiply-add, with a transpose between the two passes. It approximates
// the plain member (which rounds differently at every stage) to within one in each sample.
#include <emmintrin.h>

#include <array>
#include <cmath>

#include "playback/mpeg/MpegIdct.h"

namespace mpeg {
namespace {

// Pairs (C[k][j], C[k][j + 1]) of the 1-D inverse transform matrix x 2^14, j even, for pmaddwd.
struct IdctConstants {
    __m128i pairs[8][4];
    IdctConstants() {
        const double pi = std::acos(-1.0);
        for (int k = 0; k < 8; ++k)
            for (int j = 0; j < 8; j += 2) {
                auto weight = [&](int n) {
                    const double scale = n == 0 ? std::sqrt(0.5) : 1.0;
                    return static_cast<short>(
                        std::lround(16384.0 * 0.5 * scale * std::cos((2 * k + 1) * n * pi / 16)));
                };
                pairs[k][j / 2] = _mm_set_epi16(weight(j + 1), weight(j), weight(j + 1), weight(j),
                                                weight(j + 1), weight(j), weight(j + 1), weight(j));
            }
    }
};

const IdctConstants& Constants() {
    static const IdctConstants constants;
    return constants;
}

// One 1-D pass down the columns: out[k] = (sum_j C[k][j] in[j] + bias) >> shift, saturated to 16 bits.
template <int Shift>
inline void ColumnPass(const __m128i in[8], __m128i out[8], const IdctConstants& c) {
    __m128i lo[4], hi[4];
    for (int j = 0; j < 4; ++j) {
        lo[j] = _mm_unpacklo_epi16(in[2 * j], in[2 * j + 1]);
        hi[j] = _mm_unpackhi_epi16(in[2 * j], in[2 * j + 1]);
    }
    const __m128i bias = _mm_set1_epi32(1 << (Shift - 1));
    for (int k = 0; k < 8; ++k) {
        __m128i sumLo = bias, sumHi = bias;
        for (int j = 0; j < 4; ++j) {
            sumLo = _mm_add_epi32(sumLo, _mm_madd_epi16(lo[j], c.pairs[k][j]));
            sumHi = _mm_add_epi32(sumHi, _mm_madd_epi16(hi[j], c.pairs[k][j]));
        }
        out[k] = _mm_packs_epi32(_mm_srai_epi32(sumLo, Shift), _mm_srai_epi32(sumHi, Shift));
    }
}

inline void Transpose(__m128i r[8]) {
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}

}  // namespace

void Idct8x8Sse2(std::int16_t* block) {
    const IdctConstants& c = Constants();
    __m128i rows[8], pass[8];
    for (int i = 0; i < 8; ++i)
        rows[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(block + 8 * i));
    // Columns first (two fractional bits kept), then the rows through a transpose.
    ColumnPass<12>(rows, pass, c);
    Transpose(pass);
    ColumnPass<16>(pass, rows, c);
    Transpose(rows);
    const __m128i low = _mm_set1_epi16(-256), high = _mm_set1_epi16(255);
    for (int i = 0; i < 8; ++i)
        _mm_store_si128(reinterpret_cast<__m128i*>(block + 8 * i),
                        _mm_min_epi16(_mm_max_epi16(rows[i], low), high));
}

}  // namespace mpeg
