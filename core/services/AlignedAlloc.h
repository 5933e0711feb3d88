// 16-byte aligned heap buffers for pixels, planes, palettes and slot tables. The byte just before each
// returned pointer holds the advance (1..16) from the underlying C heap block.
#pragma once
#include <cstddef>

// Requests of this many bytes or more are refused.
inline constexpr size_t kAlignedAllocLimit = 0x7FFFFFF0;

void* AlignedAlloc(size_t n);
void* AlignedAllocZeroed(size_t n);
void AlignedFree(void* pointer);
// Resizes the buffer, keeping its first min(old, n) bytes; the result is always 16-byte aligned. Gives null
// (and leaves the old buffer valid) when the request is too large or the heap refuses it.
void* AlignedRealloc(void* pointer, size_t n);
