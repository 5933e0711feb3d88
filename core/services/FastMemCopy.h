// Memory routines of the image blocks that build on the SIMD level.
#pragma once
#include <cstddef>
#include <cstdint>

// Copies n bytes like memcpy (the ranges must not overlap). At the SSE2 level large 16-byte aligned copies
// stream past the cache; at the MMX level 8-byte aligned copies move 8 bytes at a time.
void FastMemCopy(void* destination, const void* source, size_t n);

// The copy FastMemCopy makes at a SIMD level for these pointers and size.
enum class FastCopyKind {
    Plain,      // an ordinary copy
    Streaming,  // SSE2: 128-byte blocks with non-temporal stores, then single bytes
    Words,      // MMX level: 64-byte blocks of 8-byte moves, then single bytes
};
FastCopyKind ChooseFastCopy(int simdLevel, const void* destination, const void* source, size_t n);

// Fills `byteCount` bytes with a repeated pixel value of `bytesPerPixel` bytes (1 to 8; the low bytes of
// `value`, little-endian). Only whole pixels are written (for 2 bytes per pixel, n / 2 pixels; above 4,
// whole 8-byte values).
void FillPixelRun(int bytesPerPixel, int byteCount, void* destination, uint64_t value);
