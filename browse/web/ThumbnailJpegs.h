// The JPEGs of recent thumbnails, by their pixels. The map pages ask for the same marker pictures again and
// again as the map moves, and encoding is most of the cost of a thumbnail reply. An entry is used only for a
// block of the same size, depth and pixel bytes, so a hit is the JPEG that encoding would give; the oldest
// entries go when the entries or their bytes exceed the limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CImgBlock;

class ThumbnailJpegs {
  public:
    explicit ThumbnailJpegs(std::size_t maxEntries = 256, std::size_t maxBytes = 8 * 1024 * 1024)
        : maxEntries(maxEntries), maxBytes(maxBytes) {}

    // The block's JPEG (quality 90), from an entry or encoded and kept; nothing when encoding fails. Any
    // thread; the encoding runs outside the lock.
    std::optional<std::string> Encode(CImgBlock* block);

    std::size_t Entries() const;

  private:
    struct Entry {
        std::uint64_t hash;
        std::string key;  // depth, size and pixel rows
        std::string jpeg;
    };

    void Keep(std::uint64_t hash, std::string key, const std::string& jpeg);

    const std::size_t maxEntries;
    const std::size_t maxBytes;
    mutable std::mutex lock;
    std::vector<Entry> entries;  // the most recently used last
    std::size_t bytes = 0;
};
