#include "h264/front/AlignedMemory.h"

#include <cstdlib>

namespace {

thread_local int64_t allocationsAllowed = -1;  // -1: no limit

}  // namespace

AllocationFailureScope::AllocationFailureScope(int64_t allowed) : saved_(allocationsAllowed) {
    allocationsAllowed = allowed;
}

AllocationFailureScope::~AllocationFailureScope() {
    allocationsAllowed = saved_;
}

void* DecoderBlockAlloc(size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX - 16) return nullptr;
    if (allocationsAllowed == 0) return nullptr;
    if (allocationsAllowed > 0) --allocationsAllowed;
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

void DecoderBlockFree(void* block) {
    if (!block) return;
    auto* aligned = static_cast<uint8_t*>(block);
    std::free(aligned - aligned[-1]);
}

bool Plane::Allocate(int rows, int width, int margin) {
    if (rows <= 0 || width <= 0 || margin < 0) return false;
    const int64_t stride = int64_t{width} + 2 * int64_t{margin};
    const int64_t allRows = int64_t{rows} + 2 * int64_t{margin} + 16;
    if (stride > INT32_MAX || allRows > INT32_MAX) return false;
    block_ = AllocAlignedArray<uint8_t>(static_cast<size_t>(stride * allRows));
    if (!block_ || !rows_.Allocate(-(margin + 8), static_cast<int>(allRows))) return false;
    for (int r = rows_.First(); r < rows_.End(); ++r) {
        rows_.Row(r) = block_.get() + (r - rows_.First()) * stride + margin;
    }
    stride_ = static_cast<int>(stride);
    return true;
}
