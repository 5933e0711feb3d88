// The thumbnail replies the server gave, by what they answered (route and place id), so that a repeated
// request is answered on the I/O thread without a read on the UI thread. What the routes read is UI state
// (the grid's focus and lists, the map's markers, the library's thumbnails); the UI side calls Forget
// whenever that can change, which drops every entry and starts a new generation. A read keeps its answer
// only under the generation it began in: an answer read before a change is never kept after it. The oldest
// entries go when the entries or their bytes exceed the limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ThumbnailReplies {
  public:
    // Route and place id, as PendingThumbnailReads::Key.
    using Key = std::pair<int, std::int64_t>;
    // The JPEG, shared with the replies that send it; null when the route had no picture (a 404).
    using Jpeg = std::shared_ptr<const std::string>;

    explicit ThumbnailReplies(std::size_t maxEntries = 256, std::size_t maxBytes = 4 * 1024 * 1024)
        : maxEntries(maxEntries), maxBytes(maxBytes) {}

    // The generation a read starting now belongs to. Any thread.
    std::uint64_t Generation() const;
    // The kept answer for the key, if any (the outer nothing: none kept). Any thread.
    std::optional<Jpeg> Find(const Key& key);
    // Keeps the answer of a read begun in `generation`; dropped when Forget was called since.
    void Keep(const Key& key, std::uint64_t generation, Jpeg jpeg);
    // What the routes read may have changed: every answer goes, and reads under way keep nothing.
    void Forget();

    std::size_t Entries() const;

  private:
    struct Entry {
        Key key;
        Jpeg jpeg;
    };
    static std::size_t SizeOf(const Entry& entry) { return entry.jpeg ? entry.jpeg->size() : 0; }

    const std::size_t maxEntries;
    const std::size_t maxBytes;
    mutable std::mutex lock;
    std::uint64_t generation = 0;
    std::vector<Entry> entries;  // the most recently used last
    std::size_t bytes = 0;
};
