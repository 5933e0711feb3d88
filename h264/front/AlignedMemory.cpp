#include "h264/front/AlignedMemory.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "h264/front/ReleasedBlocks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

thread_local int64_t allocationsAllowed = -1;  // -1: no limit

// Picture planes from this size on are mapped on their own, starting on a huge-page boundary.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kPage = 4096;
// Before the block: a mapped block's length (its first bytes) and, in the byte just below the block, the
// distance down to the start of what malloc gave (16 at most) or 0 for a mapped block.
constexpr size_t kMappedHeader = 64;

// Whether the system gives this process transparent huge pages where it asks for them: without them a
// block of its own would fault page by page like a heap block, and gain nothing over it.
bool ReadHugePagesUsable() {
    if (prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0) == 1) return false;
    std::FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!file) return false;
    char modes[128] = {};
    const bool read = std::fgets(modes, sizeof modes, file) != nullptr;
    std::fclose(file);
    return read && std::strstr(modes, "[never]") == nullptr;
}

// Mapped blocks given back, for the next decoder of the same picture size: at most 128 MiB (a sixteenth of
// the memory on smaller systems); a 1080p decoder fills 9 to 14 stores of 4.9 MiB.
ReleasedBlocks& KeptMappings() {
    // Never destroyed: decoders that static objects hold give their blocks back after exit has begun.
    alignas(ReleasedBlocks) static unsigned char storage[sizeof(ReleasedBlocks)];
    static ReleasedBlocks* const kept = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const size_t memory = pages > 0 ? static_cast<size_t>(pages) * kPage : 0;
        return new (storage) ReleasedBlocks(std::min(size_t{128} << 20, memory / 16), &SystemMemoryShort);
    }();
    return *kept;
}

// A fresh mapping of `length` bytes on a huge-page boundary, asked to be backed by huge pages: a picture
// plane then takes one page fault per 2 MiB instead of one per 4 KiB on its first touch, and the system
// zeroes it as it maps it. Null when the system refuses the mapping.
uint8_t* MapAligned(size_t length) {
    const size_t reserved = length + kHugePage;
    void* mapped = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    // Only the aligned part is kept: what lies before and after it goes back at once.
    const uintptr_t first = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t start = (first + kHugePage - 1) & ~(kHugePage - 1);
    if (start > first) munmap(mapped, start - first);
    if (first + reserved > start + length)
        munmap(reinterpret_cast<void*>(start + length), first + reserved - (start + length));
    auto* block = reinterpret_cast<uint8_t*>(start);
    // Without transparent huge pages the mapping still works with small pages.
    madvise(block, length, MADV_HUGEPAGE);
    return block;
}

// Zeroes a page-aligned mapping with stores that bypass the caches: a decoder writes a picture store over
// long after taking it, and megabytes of zeros pulled through the caches would push out the pictures it
// predicts from.
void ZeroPastCaches(uint8_t* mapping, size_t length) {
    assert(length % 64 == 0);  // whole lines: a mapping is whole pages
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    auto* line = reinterpret_cast<__m128i*>(mapping);
    for (size_t i = 0; i < length / sizeof(__m128i); i += 4) {
        _mm_stream_si128(line + i, zero);
        _mm_stream_si128(line + i + 1, zero);
        _mm_stream_si128(line + i + 2, zero);
        _mm_stream_si128(line + i + 3, zero);
    }
    _mm_sfence();
#else
    std::memset(mapping, 0, length);
#endif
}

// A zero-filled block of `bytes` after a header of kMappedHeader bytes, in a mapping of its own: one another
// decoder gave back, zeroed again here so that a picture store starts as a fresh one would (a damaged
// stream's missing macroblocks read it), else a fresh one.
uint8_t* MapHugeBlock(size_t bytes) {
    const size_t length = (bytes + kMappedHeader + kPage - 1) & ~(kPage - 1);
    auto* block = static_cast<uint8_t*>(KeptMappings().Take(length));
    if (block) {
        ZeroPastCaches(block, length);
    } else if (!(block = MapAligned(length))) {
        return nullptr;
    }
    *reinterpret_cast<size_t*>(block) = length;
    block[kMappedHeader - 1] = 0;
    return block + kMappedHeader;
}

}  // namespace

AllocationFailureScope::AllocationFailureScope(int64_t allowed) : saved_(allocationsAllowed) {
    allocationsAllowed = allowed;
}

AllocationFailureScope::~AllocationFailureScope() {
    allocationsAllowed = saved_;
}

bool DecoderHugePagesUsable() {
    static const bool usable = ReadHugePagesUsable();
    return usable;
}

void* DecoderBlockAlloc(size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX - kHugePage - kMappedHeader - kPage) return nullptr;
    if (allocationsAllowed == 0) return nullptr;
    if (allocationsAllowed > 0) --allocationsAllowed;
    if (bytes >= kHugePage && DecoderHugePagesUsable()) return MapHugeBlock(bytes);
    // calloc rather than malloc and memset: a large block comes zeroed from the system, so its pages are
    // only touched when the decoder writes them (picture stores never used cost nothing).
    auto* start = static_cast<uint8_t*>(std::calloc(1, bytes + 16));
    if (!start) return nullptr;
    // The next 16-byte boundary above the start (at least one byte up), the distance kept just below it.
    const size_t distance = 16 - (reinterpret_cast<uintptr_t>(start) & 15);
    uint8_t* aligned = start + distance;
    aligned[-1] = static_cast<uint8_t>(distance);
    return aligned;
}

size_t DecoderBlocksKeptBytes() {
    return KeptMappings().KeptBytes();
}

void DecoderBlockFree(void* block) {
    if (!block) return;
    auto* aligned = static_cast<uint8_t*>(block);
    if (aligned[-1] == 0) {
        uint8_t* mapped = aligned - kMappedHeader;
        KeptMappings().Keep(mapped, *reinterpret_cast<const size_t*>(mapped));
        return;
    }
    std::free(aligned - aligned[-1]);
}

namespace {

// A plane's row stride and its rows with margins; false when they do not fit an int.
bool PlaneShape(int rows, int width, int margin, int64_t& stride, int64_t& allRows) {
    if (rows <= 0 || width <= 0 || margin < 0) return false;
    stride = int64_t{width} + 2 * int64_t{margin};
    allRows = int64_t{rows} + 2 * int64_t{margin} + 16;
    return stride <= INT32_MAX && allRows <= INT32_MAX;
}

}  // namespace

size_t Plane::Bytes(int rows, int width, int margin) {
    int64_t stride = 0, allRows = 0;
    if (!PlaneShape(rows, width, margin, stride, allRows)) return 0;
    return BlockCarver::Rounded(static_cast<size_t>(stride * allRows));
}

bool Plane::Allocate(int rows, int width, int margin, BlockCarver* carver) {
    int64_t stride = 0, allRows = 0;
    if (!PlaneShape(rows, width, margin, stride, allRows)) return false;
    const size_t bytes = static_cast<size_t>(stride * allRows);
    uint8_t* samples = CarveOrAllocate(bytes, carver, block_);
    if (!samples || !rows_.Allocate(-(margin + 8), static_cast<int>(allRows))) return false;
    for (int r = rows_.First(); r < rows_.End(); ++r) {
        rows_.Row(r) = samples + (r - rows_.First()) * stride + margin;
    }
    stride_ = static_cast<int>(stride);
    return true;
}
