/*
 * Over-allocates each C heap block by 16 bytes, moves the pointer up to a 16-byte boundary and
 * records the distance, so AlignedFree and AlignedRealloc accept only pointers made here.
 */
#include "core/services/AlignedAlloc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kAlignment = 16;

// Never 0: an already aligned block advances by 16, which leaves room for the byte before the
// data.
unsigned AdvanceFor(const void* block) {
    return static_cast<unsigned>(kAlignment - reinterpret_cast<uintptr_t>(block) % kAlignment);
}

void* Advance(void* block) {
    const unsigned advance = AdvanceFor(block);
    auto* aligned = static_cast<unsigned char*>(block) + advance;
    aligned[-1] = static_cast<unsigned char>(advance);
    return aligned;
}

unsigned char* BlockOf(void* pointer, unsigned* advance) {
    auto* aligned = static_cast<unsigned char*>(pointer);
    *advance = aligned[-1];
    return aligned - *advance;
}

}  // namespace

void* AlignedAlloc(size_t n) {
    if (n >= kAlignedAllocLimit) return nullptr;
    void* block = std::malloc(n + kAlignment);
    return block ? Advance(block) : nullptr;
}

void* AlignedAllocZeroed(size_t n) {
    void* pointer = AlignedAlloc(n);
    if (pointer) std::memset(pointer, 0, n);
    return pointer;
}

void AlignedFree(void* pointer) {
    if (!pointer) return;
    unsigned advance = 0;
    std::free(BlockOf(pointer, &advance));
}

void* AlignedRealloc(void* pointer, size_t n) {
    if (!pointer) return AlignedAlloc(n);
    if (n >= kAlignedAllocLimit) return nullptr;
    // Read before realloc, which may release the old block.
    unsigned oldAdvance = 0;
    unsigned char* oldBlock = BlockOf(pointer, &oldAdvance);
    // The block keeps a full alignment's slack, so the data can be moved to the new block's boundary when
    // the heap placed the block differently.
    auto* block = static_cast<unsigned char*>(std::realloc(oldBlock, n + kAlignment));
    if (!block) return nullptr;
    const unsigned newAdvance = AdvanceFor(block);
    if (newAdvance != oldAdvance) std::memmove(block + newAdvance, block + oldAdvance, n);
    // Marks the block only after the move: going from advance 8 to 16, the mark at offset 15 would
    // overwrite data not yet moved.
    return Advance(block);
}
