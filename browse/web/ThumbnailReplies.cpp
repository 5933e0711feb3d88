/*
 * Stores answers by key, in order of use, and trims them from the front. A reader takes Generation
 * before it starts and passes it to Keep, which compares it under the same lock that Forget holds
 * while raising it. An answer can therefore not slip in between the change and the clearing.
 */
#include "browse/web/ThumbnailReplies.h"

#include <algorithm>
#include <iterator>

std::uint64_t ThumbnailReplies::Generation() const {
    std::lock_guard guard(lock);
    return generation;
}

std::optional<ThumbnailReplies::Jpeg> ThumbnailReplies::Find(const Key& key) {
    std::lock_guard guard(lock);
    const auto found =
        std::find_if(entries.rbegin(), entries.rend(), [&](const Entry& e) { return e.key == key; });
    if (found == entries.rend()) {
        return std::nullopt;
    }
    Jpeg jpeg = found->jpeg;
    std::rotate(std::prev(found.base()), found.base(), entries.end());  // now the most recent
    return jpeg;
}

void ThumbnailReplies::Keep(const Key& key, std::uint64_t readGeneration, Jpeg jpeg) {
    Entry kept{key, std::move(jpeg)};
    // A null JPEG counts as 0 bytes, so only the entry limit bounds the kept 404 answers.
    if (SizeOf(kept) > maxBytes || maxEntries == 0) {
        return;
    }
    std::lock_guard guard(lock);
    if (readGeneration != generation) {
        return;  // read before a change: its answer may be stale
    }
    const auto same =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == key; });
    // The old answer leaves together with its bytes, so a key has at most one entry and the total
    // stays exact.
    if (same != entries.end()) {
        bytes -= SizeOf(*same);
        entries.erase(same);
    }
    bytes += SizeOf(kept);
    entries.push_back(std::move(kept));
    while (entries.size() > maxEntries || bytes > maxBytes) {
        bytes -= SizeOf(entries.front());
        entries.erase(entries.begin());
    }
}

void ThumbnailReplies::Forget() {
    std::lock_guard guard(lock);
    ++generation;
    entries.clear();
    bytes = 0;
}

std::size_t ThumbnailReplies::Entries() const {
    std::lock_guard guard(lock);
    return entries.size();
}
