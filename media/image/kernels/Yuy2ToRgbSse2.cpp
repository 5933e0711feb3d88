// SSE2 form of the YUY2 row to BGRX converter, eight pixels (four pairs) a step, bit for bit the portable
// arithmetic. Every video frame shown on a window goes through it.
//
// Each channel is (19077 (Y - 16) + 8192 + k1 s + k2 t) >> 14 with s, t the pixel's chroma sums: 2U - 256
// for the first pixel of a pair, U + U_next - 256 for the second (likewise V), which halves the portable
// constants (33050 U' = 16525 x 2U'). Halved, every constant fits 16 bits, so pmaddwd forms the exact 32-bit
// sums; the -256 of the sums and the luma offset fold into one bias per channel.
#include <emmintrin.h>

#include "media/image/kernels/Yuy2Kernels.h"

namespace yuy2kernels {
namespace {

// Two 16-bit factors side by side, for pmaddwd against (low, high) lane pairs.
inline __m128i FactorPair(int low, int high) {
    return _mm_set1_epi32(int(uint32_t(uint16_t(low)) | (uint32_t(uint16_t(high)) << 16)));
}

constexpr int kLuma = 19077;
constexpr int kBlueU = 16525, kGreenU = -3209, kGreenV = -6660, kRedV = 13075;
constexpr int kCommonBias = 8192 - 16 * kLuma;

// Four pixels: luma as (Y, 0) lane pairs and the chroma sums as (s, t) lane pairs. Returns 32-bit B, G, R.
struct Channels32 {
    __m128i b, g, r;
};
inline Channels32 FourPixels(__m128i luma, __m128i sums) {
    const __m128i l = _mm_madd_epi16(luma, FactorPair(kLuma, 0));
    auto channel = [&](int ku, int kv) {
        const __m128i chroma = _mm_madd_epi16(sums, FactorPair(ku, kv));
        const __m128i bias = _mm_set1_epi32(kCommonBias - 256 * (ku + kv));
        return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(l, chroma), bias), 14);
    };
    return {channel(kBlueU, 0), channel(kGreenU, kGreenV), channel(0, kRedV)};
}

// Pairs 0-3 at q, with pair 4 read for the chroma of pair 3's second pixel; 32 bytes of BGRX out.
inline void EightPixels(const uint8_t* q, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 4));
    const __m128i luma = _mm_and_si128(raw, _mm_set1_epi16(0x00FF));
    // U0 V0 U1 V1 ... of pairs 0-3, and of pairs 1-4.
    const __m128i chroma = _mm_srli_epi16(raw, 8);
    const __m128i nextChroma = _mm_srli_epi16(next, 8);
    const __m128i own = _mm_add_epi16(chroma, chroma);
    const __m128i shared = _mm_add_epi16(chroma, nextChroma);
    // One (s, t) pair per pixel: the first pixel of pair k takes own[k], the second shared[k].
    const Channels32 lo = FourPixels(_mm_unpacklo_epi16(luma, zero), _mm_unpacklo_epi32(own, shared));
    const Channels32 hi = FourPixels(_mm_unpackhi_epi16(luma, zero), _mm_unpackhi_epi32(own, shared));
    // Signed 16-bit packs, then unsigned 8-bit packs: the clamp to 0..255.
    const __m128i bg = _mm_packus_epi16(_mm_packs_epi32(lo.b, hi.b), _mm_packs_epi32(lo.g, hi.g));
    const __m128i rx = _mm_packus_epi16(_mm_packs_epi32(lo.r, hi.r), zero);
    const __m128i bgPixels = _mm_unpacklo_epi8(bg, _mm_srli_si128(bg, 8));
    const __m128i rxPixels = _mm_unpacklo_epi8(rx, zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(bgPixels, rxPixels));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(bgPixels, rxPixels));
}

}  // namespace

void Yuy2RowToRgbSse2(const uint8_t* yuy2, int width, uint8_t* out, int bytesPerPixel) {
    if (bytesPerPixel != 4) {
        Yuy2RowToRgbPortable(yuy2, width, out, bytesPerPixel);
        return;
    }
    // A step needs the whole pair after its four: it stops five whole pairs before the end of the row.
    const int wholePairs = width / 2;
    int pair = 0;
    for (; pair + 5 <= wholePairs; pair += 4)
        EightPixels(yuy2 + 4 * pair, out + 8 * pair);
    Yuy2PairsToRgb(yuy2, width, out, bytesPerPixel, pair);
}

}  // namespace yuy2kernels
