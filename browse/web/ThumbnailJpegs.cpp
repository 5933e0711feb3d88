/*
 * Keeps encoded thumbnails under a key made of the picture's own pixels. Encode builds the key,
 * searches under the lock, encodes without it on a miss, and hands the result to Keep, which takes
 * the lock again and trims the store. Both keep the entries ordered from least to most recently
 * used, and the byte total covers keys as well as JPEGs.
 */
#include "browse/web/ThumbnailJpegs.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "browse/web/WebRoutes.h"
#include "media/image/ImgBlock.h"

namespace {

// Depth, size and each row's pixels (without the stride's padding); empty for a block that cannot be read
// or whose depth is not plain RGB (an 8-bit block's picture depends on its palette too).
std::string KeyOf(CImgBlock* block) {
    if (!block || (block->bitsPerPixel != 24 && block->bitsPerPixel != 32) || block->width <= 0 ||
        block->height <= 0 || block->stride <= 0) {
        return {};
    }
    const BlockLock locked(block);
    if (!locked) {
        return {};
    }
    const std::size_t rowBytes = static_cast<std::size_t>(block->width) * block->BytesPerPixel();
    // A row longer than the stride would make the copy below run into the next row, and past the
    // pixels on the last one.
    if (rowBytes > static_cast<std::size_t>(block->stride)) {
        return {};
    }
    std::string key = std::to_string(block->bitsPerPixel) + ' ' + std::to_string(block->width) + ' ' +
                      std::to_string(block->height) + '\n';
    key.reserve(key.size() + rowBytes * static_cast<std::size_t>(block->height));
    for (int y = 0; y < block->height; ++y) {
        key.append(
            reinterpret_cast<const char*>(locked.pixels()) + static_cast<std::ptrdiff_t>(y) * block->stride,
            rowBytes);
    }
    return key;
}

}  // namespace

std::optional<std::string> ThumbnailJpegs::Encode(CImgBlock* block) {
    std::string key = KeyOf(block);
    // A block without a key is still encoded, but neither looked up nor kept.
    if (key.empty()) {
        return EncodeThumbnail(block);
    }
    // The hash only makes mismatches cheap; the full key decides.
    const std::uint64_t hash = std::hash<std::string_view>{}(key);
    {
        std::lock_guard guard(lock);
        const auto found = std::find_if(entries.rbegin(), entries.rend(),
                                        [&](const Entry& e) { return e.hash == hash && e.key == key; });
        if (found != entries.rend()) {
            std::string jpeg = found->jpeg;
            // The reverse iterator's base is one past the found entry, so this moves that entry to
            // the end: with A B C and a hit on B the order becomes A C B. The JPEG is copied first
            // because the rotation moves the entries.
            std::rotate(std::prev(found.base()), found.base(), entries.end());  // now the most recent
            return jpeg;
        }
    }
    std::optional<std::string> jpeg = EncodeThumbnail(block);
    if (jpeg) {
        Keep(hash, std::move(key), *jpeg);
    }
    return jpeg;
}

std::size_t ThumbnailJpegs::Entries() const {
    std::lock_guard guard(lock);
    return entries.size();
}

void ThumbnailJpegs::Keep(std::uint64_t hash, std::string key, const std::string& jpeg) {
    const std::size_t size = key.size() + jpeg.size();
    // Such an entry would push out all the others and then itself.
    if (size > maxBytes) {
        return;
    }
    std::lock_guard guard(lock);
    if (std::any_of(entries.begin(), entries.end(),
                    [&](const Entry& e) { return e.hash == hash && e.key == key; })) {
        return;  // another thread encoded the same picture meanwhile
    }
    entries.push_back(Entry{hash, std::move(key), jpeg});
    bytes += size;
    while (entries.size() > maxEntries || bytes > maxBytes) {
        bytes -= entries.front().key.size() + entries.front().jpeg.size();
        entries.erase(entries.begin());
    }
}
