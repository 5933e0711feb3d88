/*
 * Writes a macroblock's transformed blocks into the picture planes, either added to the samples
 * already there or stored alone around a level of 128. PlaceOfBlock turns a block number into an
 * address and a row step, and both adders share it. The SSE2 adder covers full-size blocks and
 * hands reduced scales to the plain one. The clearing functions zero the coefficient storage.
 */
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "playback/mpeg/MpegKernels.h"

namespace mpeg {
namespace {

// Where block i of a macroblock lands: its first sample and the distance between its rows.
struct BlockPlace {
    std::uint8_t* first;
    int rowStep;
};

// Blocks 0 to 3 are the luma quadrants, 4 and 5 the chroma planes at half the position. With n = 8
// in a frame picture, block 3 starts 8 columns right and 8 rows down; with dctType set it starts
// one row down and covers alternate rows.
BlockPlace PlaceOfBlock(const BlockAddRequest& r, int i) {
    const int n = 8 >> r.scaleShift;
    if (i < 4) {
        const int width = r.sizes.lumaWidth;
        const int column = (i & 1) * n;
        const int rowOffset = ((i >> 1) & 1) * n;
        std::uint8_t* plane = r.target.plane[0];
        if (!r.framePicture)
            return {plane + static_cast<std::ptrdiff_t>(r.y + rowOffset) * 2 * width + r.x + column,
                    2 * width};
        if (r.dctType)
            return {plane + static_cast<std::ptrdiff_t>(r.y + ((i >> 1) & 1)) * width + r.x + column,
                    2 * width};
        return {plane + static_cast<std::ptrdiff_t>(r.y + rowOffset) * width + r.x + column, width};
    }
    const int width = r.sizes.chromaWidth;
    std::uint8_t* plane = r.target.plane[(i & 1) ? 2 : 1];
    const int step = r.framePicture ? width : 2 * width;
    return {plane + static_cast<std::ptrdiff_t>(r.y / 2) * step + r.x / 2, step};
}

}  // namespace

void AddBlock(const BlockAddRequest& r) {
    const int n = 8 >> r.scaleShift;
    for (int i = 0; i < r.blockCount && i < 6; ++i) {
        if (!((r.pattern >> (5 - i)) & 1)) continue;
        const BlockPlace place = PlaceOfBlock(r, i);
        const std::int16_t* values = r.blocks + 64 * i;
        for (int row = 0; row < n; ++row) {
            std::uint8_t* target = place.first + static_cast<std::ptrdiff_t>(row) * place.rowStep;
            for (int col = 0; col < n; ++col) {
                // A reduced block is packed, its n x n values lying together as the decimating
                // transforms leave them, so rows are n apart, not 8.
                const int v = values[row * n + col];
                target[col] =
                    static_cast<std::uint8_t>(std::clamp(r.add ? target[col] + v : v + 128, 0, 255));
            }
        }
    }
}

void AddBlockSse2(const BlockAddRequest& r) {
    if (r.scaleShift != 0) {
        AddBlock(r);
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(128);
    for (int i = 0; i < r.blockCount && i < 6; ++i) {
        if (!((r.pattern >> (5 - i)) & 1)) continue;
        const BlockPlace place = PlaceOfBlock(r, i);
        const std::int16_t* values = r.blocks + 64 * i;
        for (int row = 0; row < 8; ++row) {
            std::uint8_t* target = place.first + static_cast<std::ptrdiff_t>(row) * place.rowStep;
            // This aligned load needs `blocks` on a 16-byte boundary; the target may have any
            // alignment.
            const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(values + 8 * row));
            const __m128i base =
                r.add ? _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(target)), zero)
                      : bias;
            // Saturation does the plain member's clamping: 250 + 20 = 270 packs to 255, and a
            // negative sum to 0.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(target),
                             _mm_packus_epi16(_mm_adds_epi16(base, v), zero));
        }
    }
}

void ClearBlocks(std::int16_t* blocks, int count) {
    std::fill(blocks, blocks + 64 * count, std::int16_t{0});
}

// Eight aligned stores of eight values clear one block, so `blocks` must lie on a 16-byte
// boundary.
void ClearBlocksSse2(std::int16_t* blocks, int count) {
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < 8 * count; ++i)
        _mm_store_si128(reinterpret_cast<__m128i*>(blocks) + i, zero);
}

}  // namespace mpeg
