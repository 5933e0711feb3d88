// The SSE2 8x8 inverse DCT: the transform as a matrix product with 14-bit cosine constants, computed for all
// eight columns at once by pairwise multiply-add, with a transpose between the two passes. It approximates
// the plain member (which rounds differently at every stage) to within one in each sample. The decimating
// members use the plain members' constants and shifts, eight columns at a time, with their intermediate
// values saturated to 16 bits.
#include <emmintrin.h>

#include <algorithm>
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

// One term of a decimating kernel: two input rows interleaved and multiplied pairwise by two constants.
struct PairTerm {
    int a, b;
    short ca, cb;
};

// Sum of the terms for all eight lanes, shifted right without a rounding bias and saturated to 16 bits.
template <int Shift, std::size_t Count>
__m128i Combine(const __m128i in[8], const std::array<PairTerm, Count>& terms) {
    __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
    for (const PairTerm& t : terms) {
        const __m128i weights = _mm_set_epi16(t.cb, t.ca, t.cb, t.ca, t.cb, t.ca, t.cb, t.ca);
        lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(in[t.a], in[t.b]), weights));
        hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(in[t.a], in[t.b]), weights));
    }
    return _mm_packs_epi32(_mm_srai_epi32(lo, Shift), _mm_srai_epi32(hi, Shift));
}

// The four outputs of the half kernel (means of sample pairs; frequency 4 has weight 0).
const std::array<std::array<PairTerm, 4>, 4> kHalfTerms = {{
    {{{0, 1, 16384, 20995}, {2, 3, 15137, 7373}, {4, 5, 0, -4926}, {6, 7, -6270, -4176}}},
    {{{0, 1, 16384, 8697}, {2, 3, -15137, -17799}, {4, 5, 0, 11893}, {6, 7, 6270, -1730}}},
    {{{0, 1, 16384, -8697}, {2, 3, -15137, 17799}, {4, 5, 0, -11893}, {6, 7, 6270, 1730}}},
    {{{0, 1, 16384, -20995}, {2, 3, 15137, -7373}, {4, 5, 0, 4926}, {6, 7, -6270, 4176}}},
}};

// The two outputs of the quarter kernel: 32768 c0 +- D, with 32768 c0 as two terms of 16384 c0.
const std::array<std::array<PairTerm, 3>, 2> kQuarterTerms = {{
    {{{0, 1, 16384, 29692}, {0, 3, 16384, -10426}, {5, 7, 6967, -5906}}},
    {{{0, 1, 16384, -29692}, {0, 3, 16384, 10426}, {5, 7, -6967, 5906}}},
}};

// Columns, then rows through a transpose; the n x n result goes to the first n x n values of the block.
template <int FirstShift, int SecondShift, std::size_t N, std::size_t Count>
void DecimatingIdct(std::int16_t* block, const std::array<std::array<PairTerm, Count>, N>& terms) {
    __m128i rows[8], table[8];
    for (int i = 0; i < 8; ++i) {
        rows[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(block + 8 * i));
        table[i] = _mm_setzero_si128();
    }
    for (std::size_t k = 0; k < N; ++k)
        table[k] = Combine<FirstShift>(rows, terms[k]);
    Transpose(table);
    __m128i out[8];
    for (int i = 0; i < 8; ++i)
        out[i] = _mm_setzero_si128();
    for (std::size_t k = 0; k < N; ++k)
        out[k] = Combine<SecondShift>(table, terms[k]);
    Transpose(out);
    alignas(16) std::int16_t result[8][8];
    for (int i = 0; i < 8; ++i)
        _mm_store_si128(reinterpret_cast<__m128i*>(result[i]), out[i]);
    for (std::size_t r = 0; r < N; ++r)
        for (std::size_t c = 0; c < N; ++c)
            block[N * r + c] = result[r][c];
}

}  // namespace

void IdctHalfSse2(std::int16_t* block) {
    DecimatingIdct<12, 19>(block, kHalfTerms);
}

void IdctQuarterSse2(std::int16_t* block) {
    DecimatingIdct<13, 20>(block, kQuarterTerms);
}

void Idct8x8Sse2(std::int16_t* block) {
    // A block with only its DC value: every sample is what both passes make of it (the same value, computed
    // once).
    __m128i ac = _mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(block)),
                               _mm_set_epi16(-1, -1, -1, -1, -1, -1, -1, 0));
    for (int i = 1; i < 8; ++i)
        ac = _mm_or_si128(ac, _mm_load_si128(reinterpret_cast<const __m128i*>(block + 8 * i)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(ac, _mm_setzero_si128())) == 0xFFFF) {
        const int first = std::clamp((5793 * block[0] + 2048) >> 12, -32768, 32767);
        const auto value = static_cast<short>(std::clamp((5793 * first + 32768) >> 16, -256, 255));
        const __m128i fill = _mm_set1_epi16(value);
        for (int i = 0; i < 8; ++i)
            _mm_store_si128(reinterpret_cast<__m128i*>(block + 8 * i), fill);
        return;
    }
    const IdctConstants& c = Constants();
    __m128i rows[8], pass[8];
    for (int i = 0; i < 8; ++i)
        rows[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(block + 8 * i));
    // Columns first, keeping four fractional bits (the accuracy limits for 8x8 inverse DCTs are not met with
    // two; the coefficients of any picture leave room for four in 16 bits, and a crafted block saturates),
    // then the rows through a transpose.
    ColumnPass<10>(rows, pass, c);
    Transpose(pass);
    ColumnPass<18>(pass, rows, c);
    Transpose(rows);
    const __m128i low = _mm_set1_epi16(-256), high = _mm_set1_epi16(255);
    for (int i = 0; i < 8; ++i)
        _mm_store_si128(reinterpret_cast<__m128i*>(block + 8 * i),
                        _mm_min_epi16(_mm_max_epi16(rows[i], low), high));
}

}  // namespace mpeg
