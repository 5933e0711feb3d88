// SSE2 forms of the inverse transforms. The row pass runs on columns held in registers (lanes = rows); a
// transpose turns its output into rows for the column pass, whose lanes are then the samples of one output
// row. The final rounding is ((h >> 1) + 16) >> 5, which equals (h + 32) >> 6 without leaving 16 bits, so
// these forms agree with the plain ones for every input.
#include "h264/pipeline/InverseTransforms.h"

#if defined(VISTRELLE_H264_SSE2)
#include <emmintrin.h>

#include <cstring>

#include "h264/pipeline/Transpose8x8Sse2.h"

namespace {

// The copy through memcpy puts no alignment demand on the picture pointer. The remaining 12 bytes
// of the register are zero.
__m128i Load32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

void Store32(uint8_t* p, __m128i v) {
    const int32_t word = _mm_cvtsi128_si32(v);
    std::memcpy(p, &word, 4);
}

// For h = 32767, h + 32 would overflow a 16-bit lane; here 16383 + 16 = 16399 and 16399 >> 5 =
// 512, the same as (32767 + 32) >> 6.
__m128i Round6(__m128i h) {
    return _mm_srai_epi16(_mm_add_epi16(_mm_srai_epi16(h, 1), _mm_set1_epi16(16)), 5);
}

// dst row (width 4 or 8 samples) + residual lanes, clipped.
__m128i AddClip(__m128i samples, __m128i residual) {
    // Samples are widened to 16 bits so that the sum with a residual of at most 512 in magnitude
    // cannot overflow. The pack then saturates: 250 + 20 becomes 255 and 5 - 9 becomes 0. Its
    // upper eight bytes are filler that the callers do not store.
    const __m128i wide = _mm_unpacklo_epi8(samples, _mm_setzero_si128());
    return _mm_packus_epi16(_mm_add_epi16(wide, residual), residual);
}

// 4-point transform over four vectors (lanes in the low 64 bits).
void Transform4(__m128i& d0, __m128i& d1, __m128i& d2, __m128i& d3) {
    // The additions wrap at 16 bits like the plain form. They act on all eight lanes, which lets
    // the pair kernel use this function for two blocks at once. All four e values are taken before
    // d0..d3 are overwritten.
    const __m128i e0 = _mm_add_epi16(d0, d2), e1 = _mm_sub_epi16(d0, d2);
    const __m128i e2 = _mm_sub_epi16(_mm_srai_epi16(d1, 1), d3),
                  e3 = _mm_add_epi16(d1, _mm_srai_epi16(d3, 1));
    d0 = _mm_add_epi16(e0, e3);
    d1 = _mm_add_epi16(e1, e2);
    d2 = _mm_sub_epi16(e1, e2);
    d3 = _mm_sub_epi16(e0, e3);
}

// Transposes four vectors of four 16-bit lanes; the results are in the low 64 bits.
void Transpose4(__m128i& r0, __m128i& r1, __m128i& r2, __m128i& r3) {
    const __m128i a = _mm_unpacklo_epi16(r0, r1), b = _mm_unpacklo_epi16(r2, r3);
    // After the two interleaving steps lo holds output vectors 0 and 1 and hi holds 2 and 3; the
    // byte shifts bring the odd ones down to the low half.
    const __m128i lo = _mm_unpacklo_epi32(a, b), hi = _mm_unpackhi_epi32(a, b);
    r0 = lo;
    r1 = _mm_srli_si128(lo, 8);
    r2 = hi;
    r3 = _mm_srli_si128(hi, 8);
}

// Transposes the two 4x4 blocks held in the low and the high halves of four vectors, each in its half.
void TransposeTwo4(__m128i& r0, __m128i& r1, __m128i& r2, __m128i& r3) {
    const __m128i aLeft = _mm_unpacklo_epi16(r0, r1), bLeft = _mm_unpacklo_epi16(r2, r3);
    const __m128i aRight = _mm_unpackhi_epi16(r0, r1), bRight = _mm_unpackhi_epi16(r2, r3);
    const __m128i loLeft = _mm_unpacklo_epi32(aLeft, bLeft), hiLeft = _mm_unpackhi_epi32(aLeft, bLeft);
    const __m128i loRight = _mm_unpacklo_epi32(aRight, bRight), hiRight = _mm_unpackhi_epi32(aRight, bRight);
    // Up to here the left and right blocks were transposed separately. Joining equal rows puts the
    // left block back in lanes 0-3 and the right one in lanes 4-7.
    r0 = _mm_unpacklo_epi64(loLeft, loRight);
    r1 = _mm_unpackhi_epi64(loLeft, loRight);
    r2 = _mm_unpacklo_epi64(hiLeft, hiRight);
    r3 = _mm_unpackhi_epi64(hiLeft, hiRight);
}

// An arithmetic shift rounds towards minus infinity, so -3 becomes -2, just as >> does in the
// plain form; a logical shift would break negative coefficients.
__m128i Half(__m128i v) {
    return _mm_srai_epi16(v, 1);
}
__m128i Quarter(__m128i v) {
    return _mm_srai_epi16(v, 2);
}

void Transform8(__m128i* d) {
    const __m128i g0 = _mm_add_epi16(d[0], d[4]);
    // The terms are in a different order from the plain form, but 16-bit wrapping addition gives
    // the same result in any order. Only the halving has to be applied to d[7] by itself.
    const __m128i g1 = _mm_sub_epi16(_mm_sub_epi16(_mm_sub_epi16(d[5], d[3]), d[7]), Half(d[7]));
    const __m128i g2 = _mm_sub_epi16(d[0], d[4]);
    const __m128i g3 = _mm_sub_epi16(_mm_sub_epi16(_mm_add_epi16(d[1], d[7]), d[3]), Half(d[3]));
    const __m128i g4 = _mm_sub_epi16(Half(d[2]), d[6]);
    const __m128i g5 = _mm_add_epi16(_mm_add_epi16(_mm_sub_epi16(d[7], d[1]), d[5]), Half(d[5]));
    const __m128i g6 = _mm_add_epi16(d[2], Half(d[6]));
    const __m128i g7 = _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(d[3], d[5]), d[1]), Half(d[1]));
    const __m128i h0 = _mm_add_epi16(g0, g6), h1 = _mm_add_epi16(g1, Quarter(g7));
    const __m128i h2 = _mm_add_epi16(g2, g4), h3 = _mm_add_epi16(g3, Quarter(g5));
    const __m128i h4 = _mm_sub_epi16(g2, g4), h5 = _mm_sub_epi16(Quarter(g3), g5);
    const __m128i h6 = _mm_sub_epi16(g0, g6), h7 = _mm_sub_epi16(g7, Quarter(g1));
    // Writing back in place is possible because every g and h is already computed from the old
    // inputs.
    d[0] = _mm_add_epi16(h0, h7);
    d[1] = _mm_add_epi16(h2, h5);
    d[2] = _mm_add_epi16(h4, h3);
    d[3] = _mm_add_epi16(h6, h1);
    d[4] = _mm_sub_epi16(h6, h1);
    d[5] = _mm_sub_epi16(h4, h3);
    d[6] = _mm_sub_epi16(h2, h5);
    d[7] = _mm_sub_epi16(h0, h7);
}

}  // namespace

void InverseHadamard4x4LumaDcSse2(int16_t* block) {
    __m128i c[4];
    for (int x = 0; x < 4; ++x)
        c[x] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(block + 4 * x));
    // Along each row (over the column vectors), then along each column after a transpose.
    for (int pass = 0; pass < 2; ++pass) {
        const __m128i s01 = _mm_add_epi16(c[0], c[1]), d01 = _mm_sub_epi16(c[0], c[1]);
        const __m128i s23 = _mm_add_epi16(c[2], c[3]), d23 = _mm_sub_epi16(c[2], c[3]);
        c[0] = _mm_add_epi16(s01, s23);
        c[1] = _mm_sub_epi16(s01, s23);
        c[2] = _mm_sub_epi16(d01, d23);
        c[3] = _mm_add_epi16(d01, d23);
        // Before this, c[x] is a column with rows as lanes; afterwards c[y] is a row. The second
        // pass then combines rows, and its results are already output rows, so no transpose
        // follows it.
        if (pass == 0) Transpose4(c[0], c[1], c[2], c[3]);
    }
    for (int y = 0; y < 4; ++y)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(block + 4 * y), c[y]);
}

void InverseTransformAdd4x4Sse2(uint8_t* dst, int32_t stride, int16_t* block) {
    __m128i d[4];
    for (int x = 0; x < 4; ++x)
        d[x] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(block + 4 * x));
    Transform4(d[0], d[1], d[2], d[3]);
    Transpose4(d[0], d[1], d[2], d[3]);
    Transform4(d[0], d[1], d[2], d[3]);
    // Only four samples per row are loaded and stored, so the picture to the right of the block is
    // left alone.
    for (int y = 0; y < 4; ++y)
        Store32(dst + y * stride, AddClip(Load32(dst + y * stride), Round6(d[y])));
    const __m128i zero = _mm_setzero_si128();
    // Two unaligned stores of 16 bytes clear all 16 coefficients, as the next use of the block
    // expects zeros.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8), zero);
}

void InverseTransformAdd4x4PairSse2(uint8_t* dst, int32_t stride, int16_t* left, int16_t* right) {
    __m128i d[4];
    // Column x of the left block goes to lanes 0-3 and that of the right block to lanes 4-7. The
    // two never mix, since the transform works lane by lane and the transpose stays within each
    // half.
    for (int x = 0; x < 4; ++x)
        d[x] = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(left + 4 * x)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(right + 4 * x)));
    Transform4(d[0], d[1], d[2], d[3]);
    TransposeTwo4(d[0], d[1], d[2], d[3]);
    Transform4(d[0], d[1], d[2], d[3]);
    for (int y = 0; y < 4; ++y) {
        uint8_t* row = dst + y * stride;
        // The eight lanes now match the eight samples of one picture row: the left block covers
        // the first four, the right block the next four.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row),
                         AddClip(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row)), Round6(d[y])));
    }
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(left), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(left + 8), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(right), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(right + 8), zero);
}

void InverseTransformAdd8x8Sse2(uint8_t* dst, int32_t stride, int16_t* block) {
    __m128i d[8];
    // The aligned load needs block on a 16-byte boundary and can fault otherwise. A column is 8 x
    // 2 = 16 bytes, so when the first is aligned the rest are too; the clearing stores below rely
    // on the same rule.
    for (int x = 0; x < 8; ++x)
        d[x] = _mm_load_si128(reinterpret_cast<const __m128i*>(block + 8 * x));
    Transform8(d);
    // Both passes combine whole registers, so the data must be turned between them; the second
    // pass then leaves one picture row in each register.
    Transpose8x8(d);
    Transform8(d);
    for (int y = 0; y < 8; ++y) {
        uint8_t* row = dst + y * stride;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row),
                         AddClip(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row)), Round6(d[y])));
    }
    const __m128i zero = _mm_setzero_si128();
    for (int x = 0; x < 8; ++x)
        _mm_store_si128(reinterpret_cast<__m128i*>(block + 8 * x), zero);
}

void DcOnlyAdd4x4Sse2(uint8_t* dst, int32_t stride, int16_t* block) {
    const int32_t dc = (block[0] + 32) >> 6;  // 32 bits: -512 .. 512
    // The range above fits 16 bits, so the cast loses nothing. The same value goes to every lane,
    // and AddClip saturates each sample separately.
    const __m128i add = _mm_set1_epi16(static_cast<int16_t>(dc));
    for (int y = 0; y < 4; ++y)
        Store32(dst + y * stride, AddClip(Load32(dst + y * stride), add));
    // The other 15 coefficients are zero by the caller's choice of this kernel, so only this one
    // needs clearing.
    block[0] = 0;
}

#endif
