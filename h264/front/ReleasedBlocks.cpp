/*
 * Holds released memory mappings of one length at a time, so that a later request for that length
 * can be met without a new mapping. Keep stores a mapping within a byte bound, Take hands out the
 * one stored last or null, and a different length in either call empties the store. Mappings to
 * drop are swapped into a local list under the mutex and unmapped after it is released.
 */
#include "h264/front/ReleasedBlocks.h"

#include <sys/mman.h>

#include <cstdio>
#include <new>
#include <utility>

namespace {

void UnmapAll(const std::vector<void*>& mappings, size_t length) {
    for (void* mapping : mappings)
        munmap(mapping, length);
}

}  // namespace

ReleasedBlocks::ReleasedBlocks(size_t boundBytes, MemoryShortFn memoryShort)
    : boundBytes_(boundBytes), memoryShort_(memoryShort) {}

ReleasedBlocks::~ReleasedBlocks() {
    Clear();
}

void* ReleasedBlocks::Take(size_t length) {
    std::vector<void*> stale;
    size_t staleLength = 0;
    {
        std::lock_guard lock(mutex_);
        if (keptLength_ == length && !kept_.empty()) {
            void* mapping = kept_.back();
            kept_.pop_back();
            return mapping;
        }
        stale.swap(kept_);
        staleLength = keptLength_;
    }
    // Unmapped outside the lock: other threads' decoders need not wait for the system.
    UnmapAll(stale, staleLength);
    return nullptr;
}

void ReleasedBlocks::Keep(void* mapping, size_t length) {
    // Read before the lock: it reads a file of the system.
    const bool memoryShort = memoryShort_();
    std::vector<void*> stale;
    size_t staleLength = 0;
    {
        std::lock_guard lock(mutex_);
        // The length changes only once the list is empty, so one keptLength_ holds for every
        // entry; munmap and KeptBytes rely on that.
        if (memoryShort || keptLength_ != length) {
            stale.swap(kept_);
            staleLength = keptLength_;
            keptLength_ = length;
        }
        // With a bound of 8 MB and blocks of 3 MB, two are kept; a third would make 9 MB and is
        // unmapped.
        if (!memoryShort && (kept_.size() + 1) * length <= boundBytes_) {
            try {
                kept_.push_back(mapping);
                // Null marks that the list now owns the mapping; otherwise it is unmapped at the
                // end.
                mapping = nullptr;
            } catch (const std::bad_alloc&) {
                // Not kept, then: unmapped below.
            }
        }
    }
    UnmapAll(stale, staleLength);
    if (mapping) munmap(mapping, length);
}

void ReleasedBlocks::Clear() {
    std::vector<void*> stale;
    size_t staleLength = 0;
    {
        std::lock_guard lock(mutex_);
        stale.swap(kept_);
        staleLength = keptLength_;
    }
    UnmapAll(stale, staleLength);
}

size_t ReleasedBlocks::KeptBytes() const {
    std::lock_guard lock(mutex_);
    return kept_.size() * keptLength_;
}

size_t ReleasedBlocks::KeptCount() const {
    std::lock_guard lock(mutex_);
    return kept_.size();
}

bool SystemMemoryShort() {
    std::FILE* file = std::fopen("/proc/meminfo", "r");
    if (!file) return true;
    unsigned long long total = 0, available = 0;
    char line[128];
    while (std::fgets(line, sizeof line, file) && (total == 0 || available == 0)) {
        // A line that does not match leaves the value unchanged, so both patterns can be tried on
        // each line.
        std::sscanf(line, "MemTotal: %llu", &total);
        std::sscanf(line, "MemAvailable: %llu", &available);
    }
    std::fclose(file);
    // A value that was not found counts as short, so nothing is kept on a guess.
    return total == 0 || available < total / 8;
}
