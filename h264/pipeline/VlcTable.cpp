/*
 * Turns a list of codes into a lookup table of at most two levels. The constructor fills the first
 * level, and FillLevel calls itself for each prefix that longer codes share. A second-level array
 * is made wide enough for the longest code under its prefix, so it holds no links and Lookup needs
 * to follow only one.
 */
#include "h264/pipeline/VlcTable.h"

#include <algorithm>
#include <cstddef>

VlcTable::VlcTable(const VlcSource& source, int width) : width_(width) {
    entries_.reserve(std::size_t{1} << width);
    entries_.resize(std::size_t{1} << width);
    FillLevel(source, 0, width, 0, 0);
}

// Fills the 2^width entries at `begin` for the codes whose first `consumed` bits are `prefix`, then builds
// the arrays that its links lead to.
void VlcTable::FillLevel(const VlcSource& source, int begin, int width, uint32_t prefix, int consumed) {
    const uint32_t mask = (1u << width) - 1;
    std::fill_n(entries_.begin() + begin, std::size_t{1} << width, VlcEntry{});
    for (int symbol = 0; symbol < source.count; ++symbol) {
        const int length = source.length[symbol];
        // Skips codes that ended in an earlier level and symbols of length 0, and keeps the shift
        // below from going negative.
        if (length <= consumed) continue;
        const uint32_t code = source.code[symbol];
        if ((code >> (length - consumed)) != prefix) continue;
        const int rest = length - consumed;
        if (rest <= width) {
            // A short code owns every index that begins with it: with width 4, the code 01 fills
            // entries 4 to 7.
            const uint32_t first = (code << (width - rest)) & mask;
            for (uint32_t i = 0; i < (1u << (width - rest)); ++i)
                entries_[static_cast<std::size_t>(begin) + first + i] = {static_cast<int16_t>(symbol),
                                                                         static_cast<int16_t>(rest)};
        } else {
            VlcEntry& link = entries_[static_cast<std::size_t>(begin) + ((code >> (rest - width)) & mask)];
            // Codes sharing a prefix may differ in length, so the link keeps the largest width
            // needed so far, as a negative length.
            const int linkWidth = std::max(link.length < 0 ? -link.length : 0, rest - width);
            link = {0, static_cast<int16_t>(-linkWidth)};
        }
    }
    // Runs after all codes are seen, since only then are the link widths final.
    for (uint32_t j = 0; j <= mask; ++j) {
        VlcEntry& link = entries_[static_cast<std::size_t>(begin) + j];
        if (link.length >= 0) continue;
        const int linkWidth = -link.length;
        const auto next = static_cast<int>(entries_.size());
        // Must be set before the resize, which may move the entries and leave `link` dangling.
        link.symbol = static_cast<int16_t>(next);
        entries_.resize(entries_.size() + (std::size_t{1} << linkWidth));
        FillLevel(source, next, linkWidth, (prefix << width) | j, consumed + width);
    }
}
