// SSE2 and MMX-class forms of the YUV conversion kernels. The MMX-class forms keep the group sizes and the
// arithmetic of 64-bit MMX code but are written with SSE2 intrinsics on the low 64 bits of a register: x86-64
// compilers handle MMX intrinsics poorly (no automatic EMMS), and every x86-64 processor has SSE2.
#include <emmintrin.h>

#include <algorithm>
#include <cstddef>

#include "media/image/kernels/PixelMath.h"
#include "media/image/kernels/YuvConvert.h"

namespace {

// Turns separate luma and chroma planes into BGR pixels or packed luma-chroma rows, four to
// sixteen pixels a step. The colour paths widen bytes to 16-bit lanes, turn chroma into
// per-channel terms, add luma and let an unsigned-saturating pack clamp to 0-255. Where chroma is
// halved, the terms are computed once and duplicated for neighbouring pixels, and the BGRX forms
// also share them between two rows. The colour kernels run whole SIMD steps first and hand the
// rest of a row to scalar helpers at the same offsets. No state is kept between calls.
const __m128i kZero = _mm_setzero_si128();

inline __m128i Load4(const uint8_t* p) {
    return _mm_cvtsi32_si128(int(LoadU32(p)));
}
// Reads eight bytes and no more, from any address, so the last full step of a half-width chroma
// row does not touch the bytes after it.
inline __m128i Load8(const uint8_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
inline __m128i Load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store16(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
inline void Store8(uint8_t* p, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

// Only the low eight bytes survive. Each becomes a lane of 0 to 255, which leaves headroom for the
// signed sums that follow.
inline __m128i Widen(__m128i bytes) {
    return _mm_unpacklo_epi8(bytes, kZero);
}
// Maps samples 0..255 to -128..127, so neutral chroma 128 adds nothing. Lanes that Load4 left at
// zero become -128, so a caller that loaded four samples must drop the upper four lanes.
inline __m128i Centre(__m128i words) {
    return _mm_sub_epi16(words, _mm_set1_epi16(128));
}

// Chroma contributions of the equations, one 16-bit lane per chroma sample.
struct ChromaTerms {
    // Full-range terms are whole pixel levels, while video-range terms are 64ths with the luma
    // offset already inside. A set must therefore go to the pixel function of the same range.
    __m128i b, g, r;
};

// High-multiply set: B = Y + 2U' - h(U',14942), G = Y + h(U',-22554) - V' + h(V',18734), R = Y + V' +
// h(V',26345).
inline ChromaTerms HighMultiplyTerms(__m128i cb, __m128i cr) {
    // The true factors, about 1.772, -0.714 and 1.402, do not fit a signed 16-bit multiplier over
    // 65536, so the whole part is done by adding or subtracting the sample and only the rest by
    // mulhi. For U' = 100 the blue term is 200 - floor(22.8) = 178.
    return {_mm_sub_epi16(_mm_add_epi16(cb, cb), _mm_mulhi_epi16(cb, _mm_set1_epi16(14942))),
            _mm_add_epi16(_mm_sub_epi16(_mm_mulhi_epi16(cb, _mm_set1_epi16(-22554)), cr),
                          _mm_mulhi_epi16(cr, _mm_set1_epi16(18734))),
            _mm_add_epi16(cr, _mm_mulhi_epi16(cr, _mm_set1_epi16(26345)))};
}

// The 16-bit set, (65536 Y + k U' + ...) >> 16, rewritten exactly as Y plus the floor of the chroma part.
inline ChromaTerms SixteenBitTerms(__m128i cb, __m128i cr) {
    // Each 32-bit constant holds the U' multiplier -22554 in its low half and the V' multiplier
    // 18734 in its high half, matching the interleaved lanes. Adding both products before the
    // shift floors once, not twice: U' = 1, V' = 2 gives a green term of -2 here and -3 in
    // HighMultiplyTerms.
    const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(cb, cr), _mm_set1_epi32(int(0x492E0000u | 0xA7E6u)));
    const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(cb, cr), _mm_set1_epi32(int(0x492E0000u | 0xA7E6u)));
    const __m128i g = _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16));
    // Multiplying by -14942 floors the negative product, where HighMultiplyTerms subtracts a
    // floored positive one. For U' = 1 blue is 2 - 1 = 1 here but 2 there, so the two sets are not
    // interchangeable bit for bit.
    return {_mm_add_epi16(_mm_add_epi16(cb, cb), _mm_mulhi_epi16(cb, _mm_set1_epi16(-14942))),
            _mm_sub_epi16(g, cr), _mm_add_epi16(cr, _mm_mulhi_epi16(cr, _mm_set1_epi16(26345)))};
}

// Video-range set, pre-shift, with the luma offset -74 x 16 folded in: 129 U' - 1184, -25 U' - 52 V' - 1184,
// 102 V' - 1184 (each fits 16 bits).
inline ChromaTerms VideoTerms(__m128i cb, __m128i cr) {
    // With neutral chroma, luma 16 gives 74 x 16 - 1184 = 0, and luma 235 gives 16206, which is
    // 253 after the shift by 6.
    const __m128i bias = _mm_set1_epi16(-74 * 16);
    return {_mm_add_epi16(_mm_mullo_epi16(cb, _mm_set1_epi16(129)), bias),
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(cb, _mm_set1_epi16(-25)),
                                        _mm_mullo_epi16(cr, _mm_set1_epi16(-52))),
                          bias),
            _mm_add_epi16(_mm_mullo_epi16(cr, _mm_set1_epi16(102)), bias)};
}

// The same video-range terms from raw chroma bytes placed in the high byte of each lane (s = 256 x sample):
// mulhi_epu16(s, 256 k) is exactly k x sample, and the centring and luma offset are folded into one
// constant. Sums wrap modulo 2^16 but end inside the 16-bit range, so the terms equal VideoTerms'.
// Compilers keep mulhi as one instruction, while mullo by a constant becomes long shift-and-add chains.
inline ChromaTerms VideoTermsFromHighBytes(__m128i uHigh, __m128i vHigh) {
    // 256 x 129 exceeds the signed range, but the cast keeps the bit pattern and mulhi_epu16 reads
    // it as unsigned. The factor k must stay below 256.
    auto times = [](__m128i high, int k) { return _mm_mulhi_epu16(high, _mm_set1_epi16(int16_t(256 * k))); };
    const int bias = -74 * 16;
    // Worked for U = 255: 129 x 255 = 32895 is negative as a signed lane, yet adding -17696 wraps
    // back to 15199, the same as 129 x 127 - 1184. The additions must stay wrapping, since
    // saturating ones would spoil this.
    return {_mm_add_epi16(times(uHigh, 129), _mm_set1_epi16(int16_t(bias - 129 * 128))),
            _mm_sub_epi16(_mm_set1_epi16(int16_t(bias + 25 * 128 + 52 * 128)),
                          _mm_add_epi16(times(uHigh, 25), times(vHigh, 52))),
            _mm_add_epi16(times(vHigh, 102), _mm_set1_epi16(int16_t(bias - 102 * 128)))};
}

// 74 x luma for luma bytes in the high byte of each lane.
inline __m128i VideoLumaFromHighBytes(__m128i lumaHigh) {
    return _mm_mulhi_epu16(lumaHigh, _mm_set1_epi16(int16_t(74 * 256)));
}

// Halved chroma covers two pixels a sample, so terms 0 to 3 become lanes 0,0,1,1,2,2,3,3 and line
// up with the first eight luma lanes. DuplicateHi does the same for pixels 8 to 15.
inline ChromaTerms DuplicateLo(const ChromaTerms& t) {
    return {_mm_unpacklo_epi16(t.b, t.b), _mm_unpacklo_epi16(t.g, t.g), _mm_unpacklo_epi16(t.r, t.r)};
}
inline ChromaTerms DuplicateHi(const ChromaTerms& t) {
    return {_mm_unpackhi_epi16(t.b, t.b), _mm_unpackhi_epi16(t.g, t.g), _mm_unpackhi_epi16(t.r, t.r)};
}

// Eight 16-bit B, G, R lanes in, eight BGRX pixels (X = 0) out as two registers.
inline void PackBgrx(__m128i b, __m128i g, __m128i r, __m128i& px0, __m128i& px1) {
    // This pack is the clamp: negative lanes become 0 and lanes above 255 become 255. Packing a
    // register with itself only fills the unused upper half.
    const __m128i b8 = _mm_packus_epi16(b, b);
    const __m128i g8 = _mm_packus_epi16(g, g);
    const __m128i r8 = _mm_packus_epi16(r, r);
    const __m128i bg = _mm_unpacklo_epi8(b8, g8);
    const __m128i rx = _mm_unpacklo_epi8(r8, kZero);
    // Interleaving the BG words with the RX words yields the byte order B, G, R, 0 in memory, with
    // pixels 0-3 in px0 and 4-7 in px1.
    px0 = _mm_unpacklo_epi16(bg, rx);
    px1 = _mm_unpackhi_epi16(bg, rx);
}

// Luma (8 lanes) plus precomputed chroma terms, full range: plain 16-bit sums.
inline void FullRangePixels(__m128i luma, const ChromaTerms& t, __m128i& px0, __m128i& px1) {
    PackBgrx(_mm_add_epi16(luma, t.b), _mm_add_epi16(luma, t.g), _mm_add_epi16(luma, t.r), px0, px1);
}

// Video range: 74 Y plus the biased terms with signed saturation, then >> 6. Sums that saturate are far
// above 255 after the shift, so the clamp gives the exact result.
inline __m128i VideoLuma(__m128i luma) {
    return _mm_mullo_epi16(luma, _mm_set1_epi16(74));
}
inline __m128i VideoChannel(__m128i l, __m128i term) {
    // Saturation matters for bright colours: luma 255 with U = 255 gives 18870 + 15199 = 34069,
    // held at 32767, then 511 after the shift and 255 after the pack. A wrapping add would go
    // negative and end as 0.
    return _mm_srai_epi16(_mm_adds_epi16(l, term), 6);
}

inline void VideoRangePixels(__m128i luma, const ChromaTerms& t, __m128i& px0, __m128i& px1) {
    const __m128i l = VideoLuma(luma);
    PackBgrx(VideoChannel(l, t.b), VideoChannel(l, t.g), VideoChannel(l, t.r), px0, px1);
}

// Sixteen pixels of one row from sixteen luma bytes and the chroma terms of pixels 0-7 and 8-15.
template <bool kVideo>
inline void Convert16Pixels(__m128i luma, const ChromaTerms& lo, const ChromaTerms& hi, uint8_t* out) {
    __m128i l0, l1, b8, g8, r8;
    if constexpr (kVideo) {
        // Unpacking with zero first puts each luma byte in the high half of its lane, as the
        // high-byte multiply expects. The full-range branch needs plain values and so swaps the
        // operands.
        l0 = VideoLumaFromHighBytes(_mm_unpacklo_epi8(kZero, luma));
        l1 = VideoLumaFromHighBytes(_mm_unpackhi_epi8(kZero, luma));
        // Both halves go into one pack, so each channel ends as sixteen bytes in pixel order and
        // no pack has a wasted half, unlike PackBgrx.
        b8 = _mm_packus_epi16(VideoChannel(l0, lo.b), VideoChannel(l1, hi.b));
        g8 = _mm_packus_epi16(VideoChannel(l0, lo.g), VideoChannel(l1, hi.g));
        r8 = _mm_packus_epi16(VideoChannel(l0, lo.r), VideoChannel(l1, hi.r));
    } else {
        l0 = _mm_unpacklo_epi8(luma, kZero);
        l1 = _mm_unpackhi_epi8(luma, kZero);
        b8 = _mm_packus_epi16(_mm_add_epi16(l0, lo.b), _mm_add_epi16(l1, hi.b));
        g8 = _mm_packus_epi16(_mm_add_epi16(l0, lo.g), _mm_add_epi16(l1, hi.g));
        r8 = _mm_packus_epi16(_mm_add_epi16(l0, lo.r), _mm_add_epi16(l1, hi.r));
    }
    const __m128i bgLo = _mm_unpacklo_epi8(b8, g8), bgHi = _mm_unpackhi_epi8(b8, g8);
    const __m128i rxLo = _mm_unpacklo_epi8(r8, kZero), rxHi = _mm_unpackhi_epi8(r8, kZero);
    Store16(out, _mm_unpacklo_epi16(bgLo, rxLo));
    Store16(out + 16, _mm_unpackhi_epi16(bgLo, rxLo));
    Store16(out + 32, _mm_unpacklo_epi16(bgHi, rxHi));
    Store16(out + 48, _mm_unpackhi_epi16(bgHi, rxHi));
}

// Four BGRX pixels to twelve B,G,R bytes.
inline void StoreBgr24x4(uint8_t* out, __m128i px) {
    const __m128i m = _mm_and_si128(px, _mm_set1_epi32(0x00FFFFFF));
    // Within each 64-bit half, the second pixel moves down one byte over the cleared X, leaving
    // six colour bytes followed by two zero bytes.
    const __m128i pairs =
        _mm_or_si128(_mm_and_si128(m, _mm_set1_epi64x(0x0000000000FFFFFFLL)),
                     _mm_and_si128(_mm_srli_epi64(m, 8), _mm_set1_epi64x(0x0000FFFFFF000000LL)));
    // The upper six bytes sit at offset 8 and must follow the lower six, so they move down by two.
    // The masks keep bytes 0-5 from the first operand and 6-11 from the second.
    const __m128i packed = _mm_or_si128(
        _mm_and_si128(pairs, _mm_set_epi32(0, 0, 0x0000FFFF, -1)),
        _mm_and_si128(_mm_srli_si128(pairs, 2), _mm_set_epi32(0, int(0xFFFFFFFF), int(0xFFFF0000u), 0)));
    // Storing 8 + 4 bytes writes exactly twelve. A 16-byte store would run four bytes past the
    // group, and past the row at its end.
    Store8(out, packed);
    StoreU32(out + 8, uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(packed, 8))));
}

// 13-bit rounded set, four pixels with full chroma, X = 0.
inline __m128i ThirteenBitPixels(__m128i luma, __m128i cb, __m128i cr) {
    // Only the low four lanes of each input are used. Pairing luma with U', and V' with a constant
    // 1, lets two multiply-adds sum three products and the rounding term in 32 bits.
    const __m128i yu = _mm_unpacklo_epi16(luma, cb);
    const __m128i v1 = _mm_unpacklo_epi16(cr, _mm_set1_epi16(1));
    auto pair = [](int16_t a, int16_t b) {
        // The first factor lands in the low half and meets the first lane of each pair. Going
        // through uint16_t stops the sign bits of a negative first factor from spilling into the
        // second.
        return _mm_set1_epi32(int(uint32_t(uint16_t(a)) | (uint32_t(uint16_t(b)) << 16)));
    };
    // 8192 is 1.0 in this scale and 4096 is one half, so the shift rounds to nearest. For Y = 100,
    // U' = 50: 819200 + 725800 + 4096 = 1549096, and >> 13 gives 189.
    const __m128i b = _mm_srai_epi32(
        _mm_add_epi32(_mm_madd_epi16(yu, pair(8192, 14516)), _mm_madd_epi16(v1, pair(0, 4096))), 13);
    const __m128i g = _mm_srai_epi32(
        _mm_add_epi32(_mm_madd_epi16(yu, pair(8192, -2819)), _mm_madd_epi16(v1, pair(-5850, 4096))), 13);
    const __m128i r = _mm_srai_epi32(
        _mm_add_epi32(_mm_madd_epi16(yu, pair(8192, 0)), _mm_madd_epi16(v1, pair(11485, 4096))), 13);
    __m128i px0, px1;
    // Each channel has only four results, so the pack doubles them and px1 merely repeats px0.
    PackBgrx(_mm_packs_epi32(b, b), _mm_packs_epi32(g, g), _mm_packs_epi32(r, r), px0, px1);
    return px0;
}

}  // namespace

namespace yuvkernels {

// Takes one chroma sample for each pixel. Loads and stores are unaligned, which is why
// ConvertYuvRowToBgrx32Sse2 can fall back to it for any pointers.
void ConvertYuvRowToBgrx32Mmx(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, uint8_t* out) {
    int i = 0;
    for (; i + 4 <= width; i += 4) {
        Store16(out + 4 * i, ThirteenBitPixels(Widen(Load4(y + i)), Centre(Widen(Load4(u + i))),
                                               Centre(Widen(Load4(v + i)))));
    }
    // Finishes the 0 to 3 pixels left over, or the whole row when width is below 4. In the calls
    // here the first flag is true for 4-byte pixels and the second for chroma at full width.
    ConvertYuvRowToBgr(out + 4 * i, y + i, u + i, v + i, width - i, true, true);
}

void ConvertYuvRowToBgrx32Sse2(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width,
                               uint8_t* out) {
    // The aligned stores below fault on a misaligned out, and one misaligned pointer sends the
    // whole row to the other kernel. That one rounds in 13 bits, so results can differ by a level:
    // Y = 100, V' = 2 gives red 103 there and 102 here.
    if (!IsAligned16(y) || !IsAligned16(u) || !IsAligned16(v) || !IsAligned16(out)) {
        ConvertYuvRowToBgrx32Mmx(y, u, v, width, out);
        return;
    }
    int i = 0;
    for (; i + 8 <= width; i += 8) {
        const ChromaTerms t = HighMultiplyTerms(Centre(Widen(Load8(u + i))), Centre(Widen(Load8(v + i))));
        __m128i px0, px1;
        FullRangePixels(Widen(Load8(y + i)), t, px0, px1);
        _mm_store_si128(reinterpret_cast<__m128i*>(out + 4 * i), px0);
        _mm_store_si128(reinterpret_cast<__m128i*>(out + 4 * i + 16), px1);
    }
    ConvertYuvRowToBgr(out + 4 * i, y + i, u + i, v + i, width - i, true, true);
}

void ConvertYuvRowToBgr24Sse2(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, uint8_t* out) {
    int i = 0;
    for (; i + 8 <= width; i += 8) {
        const ChromaTerms t = HighMultiplyTerms(Centre(Widen(Load8(u + i))), Centre(Widen(Load8(v + i))));
        __m128i px0, px1;
        FullRangePixels(Widen(Load8(y + i)), t, px0, px1);
        // Eight pixels make two groups of twelve bytes, so each step fills exactly 24 bytes and
        // out needs no alignment.
        StoreBgr24x4(out + 3 * i, px0);
        StoreBgr24x4(out + 3 * i + 12, px1);
    }
    ConvertYuvRowToBgr(out + 3 * i, y + i, u + i, v + i, width - i, false, true);
}

void Yuv444ToBgrx32Sse2(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height,
                        uint8_t* target, int targetStride, int) {
    for (int r = 0; r < height; ++r) {
        // All three planes are tightly packed, with width as their stride, so the last parameter
        // goes unused. Row alignment is tested anew in each call: with aligned planes and a width
        // of 20, only every fourth source row starts on a 16-byte boundary.
        const ptrdiff_t offset = ptrdiff_t(r) * width;
        ConvertYuvRowToBgrx32Sse2(y + offset, u + offset, v + offset, width,
                                  target + ptrdiff_t(r) * targetStride);
    }
}

void Yuv444ToBgrx32Mmx(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height,
                       uint8_t* target, int targetStride, int) {
    for (int r = 0; r < height; ++r) {
        const ptrdiff_t offset = ptrdiff_t(r) * width;
        ConvertYuvRowToBgrx32Mmx(y + offset, u + offset, v + offset, width,
                                 target + ptrdiff_t(r) * targetStride);
    }
}

void Yuv444ToBgr24Sse2(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height,
                       uint8_t* target, int targetStride, int) {
    for (int r = 0; r < height; ++r) {
        const ptrdiff_t offset = ptrdiff_t(r) * width;
        ConvertYuvRowToBgr24Sse2(y + offset, u + offset, v + offset, width,
                                 target + ptrdiff_t(r) * targetStride);
    }
}

void Yuv420ToBgr24Sse2(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height,
                       uint8_t* target, int targetStride, int lumaStride) {
    for (int r = 0; r < height; ++r) {
        const uint8_t* yRow = y + ptrdiff_t(r) * lumaStride;
        // Rows are handled singly here, not in pairs, so the chroma row is looked up for each luma
        // row and an odd height needs no special case in this loop.
        const uint8_t* uRow = Yuv420ChromaRow(u, r, height, lumaStride);
        const uint8_t* vRow = Yuv420ChromaRow(v, r, height, lumaStride);
        uint8_t* outRow = target + ptrdiff_t(r) * targetStride;
        int i = 0;
        for (; i + 16 <= width; i += 16) {
            // Eight chroma samples serve sixteen pixels. The terms are computed once and then
            // split, the low four for pixels 0-7 and the high four for 8-15.
            const ChromaTerms t =
                HighMultiplyTerms(Centre(Widen(Load8(uRow + i / 2))), Centre(Widen(Load8(vRow + i / 2))));
            const __m128i luma = Load16(yRow + i);
            __m128i px0, px1, px2, px3;
            FullRangePixels(_mm_unpacklo_epi8(luma, kZero), DuplicateLo(t), px0, px1);
            FullRangePixels(_mm_unpackhi_epi8(luma, kZero), DuplicateHi(t), px2, px3);
            StoreBgr24x4(outRow + 3 * i, px0);
            StoreBgr24x4(outRow + 3 * i + 12, px1);
            StoreBgr24x4(outRow + 3 * i + 24, px2);
            StoreBgr24x4(outRow + 3 * i + 36, px3);
        }
        // The count is cut to an even number so that each chroma sample here has both its pixels.
        // With width 35 the loop does 32, this call does 2, and pixel 34 is left to the next call.
        ConvertYuvRowToBgr(outRow + 3 * i, yRow + i, uRow + i / 2, vRow + i / 2, (width & ~1) - i, false,
                           false);
        Yuv420Bgr24OddPixel(yRow, uRow, vRow, width, outRow);
    }
}

namespace {

// The chroma samples of one row pair that the SIMD steps leave go through the per-block form.
void Yuv420PairRemainder(const uint8_t* y0, const uint8_t* cu, const uint8_t* cv, int firstChroma,
                         int chromaCount, int lumaStride, uint8_t* out0, int targetStride, YuvRange range) {
    // A chroma index c stands for two luma columns and eight output bytes in each of two rows.
    // When firstChroma equals chromaCount nothing is done.
    for (int c = firstChroma; c < chromaCount; ++c) {
        Yuv420BlockToBgrx(y0 + 2 * c, y0 + lumaStride + 2 * c, cu[c], cv[c], out0 + 8 * c,
                          out0 + targetStride + 8 * c, 2, 2, range);
    }
}

}  // namespace

namespace {

template <bool kVideo>
void Yuv420ToBgrx32Sse2Rows(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height,
                            uint8_t* target, int targetStride, int lumaStride) {
    constexpr YuvRange range = kVideo ? YuvRange::Video : YuvRange::Full;
    const int chromaStride = lumaStride / 2;
    const int simdPixels = width & ~15;
    // Work goes by whole 2 x 2 blocks, so the function covers width & ~1 columns and height & ~1
    // rows.
    for (int pair = 0; pair < height / 2; ++pair) {
        const uint8_t* y0 = y + ptrdiff_t(2 * pair) * lumaStride;
        const uint8_t* y1 = y0 + lumaStride;
        const uint8_t* cu = u + ptrdiff_t(pair) * chromaStride;
        const uint8_t* cv = v + ptrdiff_t(pair) * chromaStride;
        uint8_t* out0 = target + ptrdiff_t(2 * pair) * targetStride;
        uint8_t* out1 = out0 + targetStride;
        for (int i = 0; i < simdPixels; i += 16) {
            ChromaTerms t;
            // Both forms leave terms in the scale that Convert16Pixels<kVideo> adds to its luma,
            // so the two branches must change together.
            if constexpr (kVideo) {
                t = VideoTermsFromHighBytes(_mm_unpacklo_epi8(kZero, Load8(cu + i / 2)),
                                            _mm_unpacklo_epi8(kZero, Load8(cv + i / 2)));
            } else {
                t = HighMultiplyTerms(Centre(Widen(Load8(cu + i / 2))), Centre(Widen(Load8(cv + i / 2))));
            }
            // The duplicated terms serve both luma rows of the pair, which saves a second round of
            // chroma multiplies.
            const ChromaTerms lo = DuplicateLo(t);
            const ChromaTerms hi = DuplicateHi(t);
            Convert16Pixels<kVideo>(Load16(y0 + i), lo, hi, out0 + 4 * i);
            Convert16Pixels<kVideo>(Load16(y1 + i), lo, hi, out1 + 4 * i);
        }
        Yuv420PairRemainder(y0, cu, cv, simdPixels / 2, width / 2, lumaStride, out0, targetStride, range);
    }
}

}  // namespace

void Yuv420ToBgrx32Sse2(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height,
                        uint8_t* target, int targetStride, int lumaStride, YuvRange range) {
    if (range == YuvRange::Video) {
        Yuv420ToBgrx32Sse2Rows<true>(y, u, v, width, height, target, targetStride, lumaStride);
    } else {
        Yuv420ToBgrx32Sse2Rows<false>(y, u, v, width, height, target, targetStride, lumaStride);
    }
}

void Yuv420ToBgrx32Mmx(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height,
                       uint8_t* target, int targetStride, int lumaStride, YuvRange range) {
    const int chromaStride = lumaStride / 2;
    // Whole groups of four chroma samples, or eight pixels. Width 22 has 11 samples: 8 go through
    // the steps and 3 blocks through the remainder.
    const int stepChroma = (width / 2) & ~3;
    for (int pair = 0; pair < height / 2; ++pair) {
        const uint8_t* y0 = y + ptrdiff_t(2 * pair) * lumaStride;
        const uint8_t* cu = u + ptrdiff_t(pair) * chromaStride;
        const uint8_t* cv = v + ptrdiff_t(pair) * chromaStride;
        uint8_t* out0 = target + ptrdiff_t(2 * pair) * targetStride;
        for (int c = 0; c < stepChroma; c += 4) {
            const __m128i cb = Centre(Widen(Load4(cu + c)));
            const __m128i cr = Centre(Widen(Load4(cv + c)));
            // Only four chroma samples were loaded, so DuplicateLo uses the valid lanes and drops
            // the rest. Full range takes the single-floor set, so green and blue can differ by one
            // from Yuv420ToBgrx32Sse2.
            const ChromaTerms t =
                DuplicateLo(range == YuvRange::Full ? SixteenBitTerms(cb, cr) : VideoTerms(cb, cr));
            for (int r = 0; r < 2; ++r) {
                const __m128i luma = Widen(Load8(y0 + ptrdiff_t(r) * lumaStride + 2 * c));
                __m128i px0, px1;
                if (range == YuvRange::Full) {
                    FullRangePixels(luma, t, px0, px1);
                } else {
                    VideoRangePixels(luma, t, px0, px1);
                }
                uint8_t* out = out0 + ptrdiff_t(r) * targetStride + 8 * c;
                Store16(out, px0);
                Store16(out + 16, px1);
            }
        }
        Yuv420PairRemainder(y0, cu, cv, stepChroma, width / 2, lumaStride, out0, targetStride, range);
    }
}

// Writes each row as the rounded-up average of source rows r - 1 and r. Source and target must not
// overlap, because source row r - 1 is read after target row r - 1 has been written.
void BlendAdjacentRowsMmx(uint8_t* target, const uint8_t* source, int width, int height, int stride) {
    const int groups = width & ~7;
    for (int r = 0; r < height; ++r) {
        const uint8_t* above = source + ptrdiff_t(r == 0 ? 0 : r - 1) * stride;
        // Row 0 has no row above, so it averages rows 0 and 1, just as row 1 does. With a height
        // of 1 both pointers are row 0 and the row is copied unchanged.
        const uint8_t* below = source + ptrdiff_t(r == 0 ? std::min(1, height - 1) : r) * stride;
        uint8_t* out = target + ptrdiff_t(r) * stride;
        int i = 0;
        for (; i < groups; i += 8)
            Store8(out + i, _mm_avg_epu8(Load8(above + i), Load8(below + i)));
        // The bytes past the last group of 8 are blended too, so every level gives the whole row.
        for (; i < width; ++i)
            out[i] = uint8_t((above[i] + below[i] + 1) >> 1);
    }
}

namespace {

// Sixteen pixels: Y0, avg(U0,U1), Y1, avg(V0,V1), ... with rounding up.
inline void PackYuy2x16(__m128i luma, __m128i cb, __m128i cr, uint8_t* out) {
    const __m128i lowMask = _mm_set1_epi16(0x00FF);
    // Masking picks the even samples and shifting the odd ones, so neighbours are averaged within
    // a lane: 10 and 13 give (10 + 13 + 1) >> 1 = 12.
    const __m128i uAvg = _mm_avg_epu16(_mm_and_si128(cb, lowMask), _mm_srli_epi16(cb, 8));
    const __m128i vAvg = _mm_avg_epu16(_mm_and_si128(cr, lowMask), _mm_srli_epi16(cr, 8));
    // An average never exceeds 255, so V fits the high byte beside U, and interleaving with luma
    // gives Y0, U, Y1, V.
    const __m128i chroma = _mm_or_si128(uAvg, _mm_slli_epi16(vAvg, 8));
    Store16(out, _mm_unpacklo_epi8(luma, chroma));
    Store16(out + 16, _mm_unpackhi_epi8(luma, chroma));
}

}  // namespace

void PackYuvRowToYuy2Sse2(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, uint8_t* out) {
    // Only the inputs are tested, as the output store is unaligned in either case. Both branches
    // produce the same bytes.
    const bool aligned = IsAligned16(y) && IsAligned16(u) && IsAligned16(v);
    int i = 0;
    for (; i + 16 <= width; i += 16) {
        if (aligned) {
            PackYuy2x16(_mm_load_si128(reinterpret_cast<const __m128i*>(y + i)),
                        _mm_load_si128(reinterpret_cast<const __m128i*>(u + i)),
                        _mm_load_si128(reinterpret_cast<const __m128i*>(v + i)), out + 2 * i);
        } else {
            PackYuy2x16(Load16(y + i), Load16(u + i), Load16(v + i), out + 2 * i);
        }
    }
    // Since i is a multiple of 16, the remainder starts on a pixel pair, at two output bytes a
    // pixel.
    PackYuvRowToYuy2Portable(y + i, u + i, v + i, width - i, out + 2 * i);
}

void PackYuvRowToYuy2Mmx(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, uint8_t* out) {
    int i = 0;
    for (; i + 16 <= width; i += 16) {
        // Two 8-byte halves per input row, as 64-bit registers would take them.
        const __m128i luma = _mm_unpacklo_epi64(Load8(y + i), Load8(y + i + 8));
        const __m128i cb = _mm_unpacklo_epi64(Load8(u + i), Load8(u + i + 8));
        const __m128i cr = _mm_unpacklo_epi64(Load8(v + i), Load8(v + i + 8));
        PackYuy2x16(luma, cb, cr, out + 2 * i);
    }
    PackYuvRowToYuy2Portable(y + i, u + i, v + i, width - i, out + 2 * i);
}

void DoubleChromaRowsMmx(const uint8_t* u, const uint8_t* v, uint8_t* uOut, uint8_t* vOut, int width) {
    const int samples = (width + 1) / 2;
    int i = 0;
    for (; i + 8 <= samples; i += 8) {
        const __m128i cb = Load8(u + i);
        const __m128i cr = Load8(v + i);
        // Interleaving a register with itself repeats each byte, so 10, 20 becomes 10, 10, 20, 20.
        Store16(uOut + 2 * i, _mm_unpacklo_epi8(cb, cb));
        Store16(vOut + 2 * i, _mm_unpacklo_epi8(cr, cr));
    }
    DoubleChromaRowsPortable(u + i, v + i, uOut + 2 * i, vOut + 2 * i, width - 2 * i);
}

void DoubleChromaRowsSse2(const uint8_t* u, const uint8_t* v, uint8_t* uOut, uint8_t* vOut, int width) {
    // The loop below has no remainder step: each pass takes 16 samples and writes 32 bytes a
    // plane, with aligned loads and stores. Width 48, or one misaligned pointer, therefore goes to
    // the 8-sample form.
    if (width % 32 != 0 || !IsAligned16(u) || !IsAligned16(v) || !IsAligned16(uOut) || !IsAligned16(vOut)) {
        DoubleChromaRowsMmx(u, v, uOut, vOut, width);
        return;
    }
    for (int i = 0; i < width / 2; i += 16) {
        const __m128i cb = _mm_load_si128(reinterpret_cast<const __m128i*>(u + i));
        const __m128i cr = _mm_load_si128(reinterpret_cast<const __m128i*>(v + i));
        _mm_store_si128(reinterpret_cast<__m128i*>(uOut + 2 * i), _mm_unpacklo_epi8(cb, cb));
        _mm_store_si128(reinterpret_cast<__m128i*>(uOut + 2 * i + 16), _mm_unpackhi_epi8(cb, cb));
        _mm_store_si128(reinterpret_cast<__m128i*>(vOut + 2 * i), _mm_unpacklo_epi8(cr, cr));
        _mm_store_si128(reinterpret_cast<__m128i*>(vOut + 2 * i + 16), _mm_unpackhi_epi8(cr, cr));
    }
}

}  // namespace yuvkernels
