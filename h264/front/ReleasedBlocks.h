// Mappings of picture blocks that decoders gave back, kept for the next decoder that asks for the same
// length: a fresh mapping costs the system a page fault and a page-table update per page it backs (and one
// per 2 MiB where huge pages back it), and unmapping it costs again; a kept one only has to be zeroed by the
// decoder. One length at a time (the stores of one picture size), bounded in bytes, nothing kept while the
// system is short of memory. Shared by every thread of the process.
#pragma once
#include <cstddef>
#include <mutex>
#include <vector>

class ReleasedBlocks {
  public:
    // Whether the system is short of memory now (then nothing is kept).
    using MemoryShortFn = bool (*)();

    ReleasedBlocks(size_t boundBytes, MemoryShortFn memoryShort);
    ~ReleasedBlocks();
    ReleasedBlocks(const ReleasedBlocks&) = delete;
    ReleasedBlocks& operator=(const ReleasedBlocks&) = delete;

    // A kept mapping of exactly `length` bytes, holding what its last user wrote; null when none is kept.
    // Asking for another length than the kept one unmaps them all: the decoders of that size are gone.
    void* Take(size_t length);
    // Takes over a mapping of `length` bytes: kept when it fits the bound and memory is not short, else
    // unmapped (with everything kept when memory is short). Kept mappings of another length are unmapped.
    void Keep(void* mapping, size_t length);
    // Unmaps everything kept.
    void Clear();

    size_t KeptBytes() const;
    size_t KeptCount() const;

  private:
    const size_t boundBytes_;
    const MemoryShortFn memoryShort_;
    mutable std::mutex mutex_;
    std::vector<void*> kept_;  // each keptLength_ bytes
    size_t keptLength_ = 0;
};

// The system is short of memory: less than an eighth of it is available (or that cannot be read).
bool SystemMemoryShort();
