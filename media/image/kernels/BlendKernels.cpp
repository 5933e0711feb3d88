// Portable and SSE2 forms of the fade kernels.
#include "media/image/kernels/BlendKernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>

#include "media/image/kernels/PixelMath.h"

namespace {

// Fades the B, G and R channels of a rectangle toward or from white or black, with one strength
// for the whole rectangle. Each kernel is a template instantiated per fade, so the direction is
// fixed at compile time and both forms share one signature. The tables at the end pick a form by
// SIMD level, and the SSE2 entry itself falls back to the portable loop for rectangles it cannot
// take four pixels at a time.
enum class Fade { TowardWhite, TowardBlack, FromWhite, FromBlack };

// Unsigned 32-bit arithmetic is wide enough for 255 * 65536. Channel 100 at strength 32768 gives
// 177 toward white, 49 toward black, 177 from white and 50 from black.
template <Fade kFade>
uint8_t FadeChannel(uint32_t c, uint32_t s) {
    switch (kFade) {
        case Fade::TowardWhite:
            return uint8_t(c + (((255 - c) * s) >> 16));
        case Fade::TowardBlack:
            // The cap keeps 65535 - s from wrapping below zero when s is 65536.
            return uint8_t((c * (65535 - std::min(s, 65535u))) >> 16);
        case Fade::FromWhite:
            // Adding 65535 rounds the subtracted part up: 155 * 32768 / 65536 is 77.5 and becomes
            // 78, so the result is 255 - 78 = 177.
            return uint8_t(255 - (((255 - c) * s + 65535) >> 16));
        case Fade::FromBlack:
            return uint8_t((c * s) >> 16);
    }
    return 0;
}

// B, G and R only; the fourth byte of 32-bit pixels is kept.
template <Fade kFade>
void FadePortable(const uint8_t* source, uint8_t* target, int width, int height, int targetSkip,
                  int sourceSkip, uint32_t strength, int bitsPerPixel) {
    const int step = bitsPerPixel == 32 ? 4 : 3;
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x, source += step, target += step) {
            for (int c = 0; c < 3; ++c)
                target[c] = FadeChannel<kFade>(source[c], strength);
        }
        // The pointers already stand just past the row's pixels; five 3-byte pixels in a 16-byte
        // stride leave a skip of 1.
        source += sourceSkip;
        target += targetSkip;
    }
}

// Four 32-bit pixels per step, X treated as a fourth channel whose "white" is 0.
template <Fade kFade>
__m128i FadeLanes(__m128i c16, __m128i s, __m128i inverse, __m128i k) {
    switch (kFade) {
        case Fade::TowardWhite:
            // The two products are truncated separately, so a result can be lower than the
            // portable one: 127 + 49 = 176 for channel 100 at 32768, where FadeChannel gives 177.
            return _mm_add_epi16(_mm_mulhi_epu16(k, s), _mm_mulhi_epu16(c16, inverse));
        case Fade::TowardBlack:
            return _mm_mulhi_epu16(c16, inverse);
        case Fade::FromWhite:
            return _mm_add_epi16(_mm_mulhi_epu16(c16, s), _mm_mulhi_epu16(k, inverse));
        case Fade::FromBlack:
            return _mm_mulhi_epu16(c16, s);
    }
    return c16;
}

template <Fade kFade, bool kAligned>
void FadeSse2Rows(const uint8_t* source, uint8_t* target, int width, int height, int targetSkip,
                  int sourceSkip, uint32_t strength) {
    // A 16-bit lane cannot hold 65536, which would wrap to 0, so full strength is capped at 65535.
    const uint32_t s = std::min(strength, 65535u);
    const __m128i vs = _mm_set1_epi16(int16_t(uint16_t(s)));
    const __m128i inverse = _mm_set1_epi16(int16_t(uint16_t(65535 - s)));
    // _mm_set_epi16 lists the highest lane first, so the zeros fall on lanes 3 and 7, the fourth
    // byte of each pixel.
    const __m128i k = _mm_set_epi16(0, 255, 255, 255, 0, 255, 255, 255);
    const __m128i zero = _mm_setzero_si128();
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; x += 4, source += 16, target += 16) {
            const __m128i px = kAligned ? _mm_load_si128(reinterpret_cast<const __m128i*>(source))
                                        : _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
            const __m128i lo = FadeLanes<kFade>(_mm_unpacklo_epi8(px, zero), vs, inverse, k);
            const __m128i hi = FadeLanes<kFade>(_mm_unpackhi_epi8(px, zero), vs, inverse, k);
            const __m128i out = _mm_packus_epi16(lo, hi);
            if (kAligned) {
                _mm_store_si128(reinterpret_cast<__m128i*>(target), out);
            } else {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(target), out);
            }
        }
        source += sourceSkip;
        target += targetSkip;
    }
}

template <Fade kFade>
void FadeSse2(const uint8_t* source, uint8_t* target, int width, int height, int targetSkip, int sourceSkip,
              uint32_t strength, int bitsPerPixel) {
    // Widths that are not a multiple of 4, and 3-byte pixels, go to the portable form.
    if (width % 4 != 0 || bitsPerPixel != 32) {
        FadePortable<kFade>(source, target, width, height, targetSkip, sourceSkip, strength, bitsPerPixel);
        return;
    }
    // Aligned loads and stores fault on other addresses. With no skips, rows of 4n pixels advance
    // by 16n bytes, so both pointers stay aligned throughout.
    if (IsAligned16(source) && IsAligned16(target) && targetSkip == 0 && sourceSkip == 0) {
        FadeSse2Rows<kFade, true>(source, target, width, height, targetSkip, sourceSkip, strength);
    } else {
        FadeSse2Rows<kFade, false>(source, target, width, height, targetSkip, sourceSkip, strength);
    }
}

}  // namespace

const BlendKernel g_blendTowardWhite[3] = {FadePortable<Fade::TowardWhite>, FadeSse2<Fade::TowardWhite>,
                                           FadePortable<Fade::TowardWhite>};
const BlendKernel g_blendTowardBlack[3] = {FadePortable<Fade::TowardBlack>, FadeSse2<Fade::TowardBlack>,
                                           FadePortable<Fade::TowardBlack>};
const BlendKernel g_blendFromWhite[3] = {FadePortable<Fade::FromWhite>, FadeSse2<Fade::FromWhite>,
                                         FadePortable<Fade::FromWhite>};
const BlendKernel g_blendFromBlack[3] = {FadePortable<Fade::FromBlack>, FadeSse2<Fade::FromBlack>,
                                         FadePortable<Fade::FromBlack>};
