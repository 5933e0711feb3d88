/*
 * Blends one pixel block into another in place and outlines rectangles on a block. The cross-fade
 * settles the factor, the depths and the common size, locks both blocks, and then hands single
 * rows or one contiguous run to a scalar or an SSE2 kernel. The kernels check nothing themselves,
 * so they depend on that preparation. The outline clips its rectangle first and remembers which
 * sides were cut, so that a cut side does not reappear along the block's edge.
 */
#include "media/text/BlockFrames.h"

#include <emmintrin.h>

#include <algorithm>

#include "core/services/CpuLevel.h"
#include "platform/ui/WinUser.h"

void CrossFadeRowPlain(uint8_t* destination, const uint8_t* source, int pixels, int bytesPerPixel,
                       int factor) {
    for (int i = 0; i < pixels; ++i, destination += bytesPerPixel, source += bytesPerPixel) {
        for (int c = 0; c < 3; ++c) {
            const int d = destination[c];
            // At factor 0x8000 a destination of 100 and a source of 200 give 100 + (100 * 32768 >>
            // 16) = 150. The difference may be negative, so darkening relies on an arithmetic
            // right shift.
            destination[c] = static_cast<uint8_t>(d + (((source[c] - d) * factor) >> 16));
        }
    }
}

void CrossFadeRunSse2(uint8_t* destination, const uint8_t* source, int bytes, int factor) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i sourceWeight = _mm_set1_epi16(static_cast<short>(factor));
    // The two weights add up to 65535 and each product drops its fraction separately: two bytes of
    // 200 at factor 0x8000 give 100 + 99 = 199. The sum thus stays within a byte and the final
    // pack never saturates.
    const __m128i destinationWeight = _mm_set1_epi16(static_cast<short>(65535 - factor));
    // Only whole groups of 16 bytes are blended and a shorter rest stays unchanged, which is why
    // the caller insists on widths that are a multiple of four 32-bit pixels.
    for (int i = 0; i + 16 <= bytes; i += 16) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination + i));
        const __m128i low = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(s, zero), sourceWeight),
                                          _mm_mulhi_epu16(_mm_unpacklo_epi8(d, zero), destinationWeight));
        const __m128i high = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(s, zero), sourceWeight),
                                           _mm_mulhi_epu16(_mm_unpackhi_epi8(d, zero), destinationWeight));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), _mm_packus_epi16(low, high));
    }
}

void CrossFadeBlocks(CImgBlock* destination, CImgBlock* source, int factor) {
    if (!destination || !source) return;
    // Handled before the depth check; it also keeps the factor at 0xFFFE or less for the kernels,
    // whose weights are 16 bits wide.
    if (factor >= 0xFFFF) {
        CopyBlockPixels(destination, source);
        return;
    }
    factor = std::max(factor, 0);
    const int bits = destination->bitsPerPixel;
    if ((bits != 24 && bits != 32) || source->bitsPerPixel != bits) return;
    const int width = std::min(destination->width, source->width);
    const int height = std::min(destination->height, source->height);
    BlockLock d(destination);
    BlockLock s(source);
    if (!d || !s) return;
    const int bytes = bits / 8;
    if (bits == 32 && width % 4 == 0 && CachedCpuSimdLevel() == kSimdLevelSse2) {
        const int rowBytes = width * 4;
        // Blocks without padding between rows blend as one run. Loads are unaligned either way: a view into
        // another block need not start on a 16-byte boundary.
        if (destination->stride == rowBytes && source->stride == rowBytes) {
            CrossFadeRunSse2(d.pixels(), s.pixels(), rowBytes * height, factor);
            return;
        }
        for (int row = 0; row < height; ++row) {
            CrossFadeRunSse2(d.pixels() + ptrdiff_t(row) * destination->stride,
                             s.pixels() + ptrdiff_t(row) * source->stride, rowBytes, factor);
        }
        return;
    }
    for (int row = 0; row < height; ++row) {
        CrossFadeRowPlain(d.pixels() + ptrdiff_t(row) * destination->stride,
                          s.pixels() + ptrdiff_t(row) * source->stride, width, bytes, factor);
    }
}

void DrawRectFrame(const RECT* rectangle, CImgBlock* block, uint32_t colorRef) {
    if (!block) return;
    const int bits = block->bitsPerPixel;
    if (bits != 24 && bits != 32) return;
    RECT r = rectangle ? *rectangle : RECT{0, 0, block->width, block->height};
    if (rectangle) {
        if (r.bottom < 0 || r.right < 0 || r.right <= r.left || r.bottom <= r.top || IsRectEmpty(&r)) return;
    }
    // A side stays true only while its edge lies inside the block. For {-5, 10, 50, 40} on a 100 x
    // 100 block, left becomes 0 and is not drawn, while the other three sides are.
    bool left = true, right = true, top = true, bottom = true;
    if (r.left < 0) r.left = 0, left = false;
    if (r.right > block->width) r.right = block->width, right = false;
    if (r.top < 0) r.top = 0, top = false;
    if (r.bottom > block->height) r.bottom = block->height, bottom = false;
    const int width = r.right - r.left, height = r.bottom - r.top;
    // Comes out as 1, or as 0 or less when clipping left nothing: a left edge of 120 on a block
    // 100 wide gives a width of -20.
    const int thickness = std::min({1, width, height});
    if (thickness <= 0) return;

    BlockLock lock(block);
    if (!lock) return;
    const int bytes = bits / 8;
    const uint8_t colour[4] = {static_cast<uint8_t>(colorRef >> 16), static_cast<uint8_t>(colorRef >> 8),
                               static_cast<uint8_t>(colorRef), 0};
    auto put = [&](int x, int y) {
        uint8_t* p = lock.pixels() + ptrdiff_t(y) * block->stride + ptrdiff_t(x) * bytes;
        for (int c = 0; c < bytes; ++c)
            p[c] = colour[c];
    };
    if (top)
        for (int x = r.left; x < r.right; ++x)
            put(x, r.top);
    if (bottom)
        for (int x = r.left; x < r.right; ++x)
            put(x, r.bottom - 1);
    // Rows already covered by the top or bottom line are skipped; where that line was cut off, the
    // vertical sides run to the block's edge.
    const int firstRow = r.top + (top ? 1 : 0), lastRow = r.bottom - 1 - (bottom ? 1 : 0);
    for (int y = firstRow; y <= lastRow; ++y) {
        if (left) put(r.left, y);
        if (right) put(r.right - 1, y);
    }
}
