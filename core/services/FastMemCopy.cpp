/*
 * Copies memory by a route chosen from the cached SIMD level, the size and the alignment of both
 * pointers, and fills runs with a repeated pixel. FastMemCopy asks ChooseFastCopy for the route,
 * and StreamCopy depends on that answer because its loads and stores fault on addresses that are
 * not 16-byte aligned. Both block copiers leave the tail to CopyBytes. FillPixelRun does not look
 * at the level.
 */
#include "core/services/FastMemCopy.h"

#include <cstring>

#include "core/services/CpuLevel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#define VISTRELLE_HAS_SSE2_INTRINSICS 1
#endif

namespace {

bool IsAligned(const void* pointer, uintptr_t alignment) {
    return reinterpret_cast<uintptr_t>(pointer) % alignment == 0;
}

void CopyBytes(unsigned char* destination, const unsigned char* source, size_t n) {
    for (size_t i = 0; i < n; ++i)
        destination[i] = source[i];
}

#ifdef VISTRELLE_HAS_SSE2_INTRINSICS
constexpr size_t kStreamBlock = 128;

// 128-byte blocks as eight aligned loads and eight non-temporal stores; whole frames and planes do not
// evict the cache, and the fence orders the stores before any later use.
void StreamCopy(unsigned char* destination, const unsigned char* source, size_t n) {
    // For n = 300 this is 2 blocks: 256 bytes are streamed and CopyBytes moves the other 44.
    const size_t blocks = n / kStreamBlock;
    for (size_t b = 0; b < blocks; ++b) {
        const auto* from = reinterpret_cast<const __m128i*>(source + b * kStreamBlock);
        auto* to = reinterpret_cast<__m128i*>(destination + b * kStreamBlock);
        // Asks for the next block early. A prefetch does not fault, so the last pass may name an
        // address past the end of the source.
        _mm_prefetch(reinterpret_cast<const char*>(from) + kStreamBlock, _MM_HINT_NTA);
        __m128i lanes[8];
        for (int i = 0; i < 8; ++i)
            lanes[i] = _mm_load_si128(from + i);
        for (int i = 0; i < 8; ++i)
            _mm_stream_si128(to + i, lanes[i]);
    }
    const size_t done = blocks * kStreamBlock;
    CopyBytes(destination + done, source + done, n - done);
    _mm_sfence();
}
#endif

constexpr size_t kWordBlock = 64;

// 64-byte blocks of eight 8-byte moves (the MMX level's copy, in general-purpose registers on 64-bit).
void WordCopy(unsigned char* destination, const unsigned char* source, size_t n) {
    const size_t blocks = n / kWordBlock;
    for (size_t b = 0; b < blocks; ++b) {
        const unsigned char* from = source + b * kWordBlock;
        unsigned char* to = destination + b * kWordBlock;
        for (int i = 0; i < 8; ++i) {
            uint64_t word;
            // Going through memcpy avoids the aliasing and alignment rules that a cast to
            // uint64_t* would bring in.
            std::memcpy(&word, from + 8 * i, 8);
            std::memcpy(to + 8 * i, &word, 8);
        }
    }
    const size_t done = blocks * kWordBlock;
    CopyBytes(destination + done, source + done, n - done);
}

}  // namespace

FastCopyKind ChooseFastCopy(int simdLevel, const void* destination, const void* source, size_t n) {
#ifdef VISTRELLE_HAS_SSE2_INTRINSICS
    if (simdLevel == kSimdLevelSse2 && n >= kStreamBlock && IsAligned(destination, 16) &&
        IsAligned(source, 16)) {
        return FastCopyKind::Streaming;
    }
#endif
    // Only level 2 gets here with a chance of Words. A level 1 copy that is too small or
    // misaligned for streaming goes to Plain, even if it is 8-byte aligned.
    if (simdLevel == kSimdLevelMmx && n >= kWordBlock && IsAligned(destination, 8) && IsAligned(source, 8)) {
        return FastCopyKind::Words;
    }
    return FastCopyKind::Plain;
}

void FastMemCopy(void* destination, const void* source, size_t n) {
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    // Without the SSE2 intrinsics both the Streaming choice and its case are compiled out, so
    // level 1 takes the default branch.
    switch (ChooseFastCopy(CachedCpuSimdLevel(), destination, source, n)) {
#ifdef VISTRELLE_HAS_SSE2_INTRINSICS
        case FastCopyKind::Streaming:
            StreamCopy(to, from, n);
            return;
#endif
        case FastCopyKind::Words:
            WordCopy(to, from, n);
            return;
        default:
            // memcpy requires valid pointers even for a count of 0, so an empty copy with null
            // pointers must not reach it.
            if (n > 0) std::memcpy(to, from, n);
            return;
    }
}

void FillPixelRun(int bytesPerPixel, int byteCount, void* destination, uint64_t value) {
    // A negative count has to stop here, since the cast to size_t below would turn it into a huge
    // length.
    if (byteCount <= 0) return;
    auto* out = static_cast<unsigned char*>(destination);
    const auto n = static_cast<size_t>(byteCount);
    if (bytesPerPixel <= 1) {
        std::memset(out, static_cast<unsigned char>(value), n);
    } else if (bytesPerPixel == 2) {
        if (n < 2) return;
        const auto pixel = static_cast<uint16_t>(value);
        // Two pixels side by side in one 32-bit word: 0x1234 becomes 0x12341234.
        const uint32_t pair = pixel | (static_cast<uint32_t>(pixel) << 16);
        const size_t words = n / 4;
        for (size_t i = 0; i < words; ++i)
            std::memcpy(out + 4 * i, &pair, 4);
        // The pairs cover multiples of 4 bytes, and this adds the one pixel that may remain. For n
        // = 7, one pair fills bytes 0 to 3, the pixel goes to bytes 4 and 5, and byte 6 stays
        // untouched.
        if (n & 2) std::memcpy(out + 4 * words, &pixel, 2);
    } else if (bytesPerPixel == 3) {
        // The low byte goes first, so 0x112233 is stored as 33 22 11.
        const unsigned char bytes[3] = {static_cast<unsigned char>(value),
                                        static_cast<unsigned char>(value >> 8),
                                        static_cast<unsigned char>(value >> 16)};
        // The bound leaves out a partial pixel: n = 8 writes 6 bytes.
        for (size_t i = 0; i + 3 <= n; i += 3)
            std::memcpy(out + i, bytes, 3);
    } else if (bytesPerPixel == 4) {
        const auto pixel = static_cast<uint32_t>(value);
        for (size_t i = 0; i + 4 <= n; i += 4)
            std::memcpy(out + i, &pixel, 4);
    } else {
        // The step is 8 for every width above 4, not bytesPerPixel, so n = 20 writes 16 bytes.
        for (size_t i = 0; i + 8 <= n; i += 8)
            std::memcpy(out + i, &value, 8);
    }
}
