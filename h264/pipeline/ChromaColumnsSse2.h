// The four samples p1 p0 q0 q1 of eight lines across a vertical chroma edge, transposed into bytes and back,
// for the SSE2 and AVX2 chroma edge filters. Static: a file compiled for another instruction set keeps its
// own copy, so no copy can stand in for another at link time.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// p1 in bytes 0-7 and p0 in bytes 8-15 of pSide, q0 and q1 likewise in qSide (byte = line).
struct ChromaColumns {
    __m128i pSide, qSide;
};

static inline ChromaColumns LoadChromaColumns(const uint8_t* q0, ptrdiff_t lineStep) {
    // Lines 0-3 and 4-7 in two registers, transposed into lanes.
    int32_t rows[8];
    for (int line = 0; line < 8; ++line)
        std::memcpy(&rows[line], q0 + line * lineStep - 2, 4);
    const __m128i low = _mm_set_epi32(rows[3], rows[2], rows[1], rows[0]);
    const __m128i high = _mm_set_epi32(rows[7], rows[6], rows[5], rows[4]);
    const __m128i t0 = _mm_unpacklo_epi8(low, high), t1 = _mm_unpackhi_epi8(low, high);
    const __m128i u0 = _mm_unpacklo_epi8(t0, t1), u1 = _mm_unpackhi_epi8(t0, t1);
    return {_mm_unpacklo_epi8(u0, u1), _mm_unpackhi_epi8(u0, u1)};
}

// p0 and q0 of the eight lines back beside the edge, from their bytes (p0 in bytes 0-7, q0 in 8-15).
static inline void StoreChromaColumns(uint8_t* q0, ptrdiff_t lineStep, __m128i bytes) {
    // p0 q0 of each line as one 16-bit value.
    const __m128i pairs = _mm_unpacklo_epi8(bytes, _mm_srli_si128(bytes, 8));
    alignas(16) uint16_t lines[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lines), pairs);
    for (int line = 0; line < 8; ++line)
        std::memcpy(q0 + line * lineStep - 1, &lines[line], 2);
}
