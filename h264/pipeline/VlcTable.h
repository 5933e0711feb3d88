// A lookup table for one variable-length code: the first level is indexed by the next `width` bits; a
// prefix that leads to longer codes links to a second-level array in the same entry vector.
#pragma once

#include <cstdint>
#include <vector>

#include "h264/front/syntax/BitReader.h"
#include "h264/pipeline/CavlcTables.h"

struct VlcEntry {
    // A code that ends here: the symbol and the bits it takes. A link: symbol is the index of the
    // second-level array, length minus its width. No code: symbol -1, length 0.
    int16_t symbol = -1;
    int16_t length = 0;
};

class VlcTable {
  public:
    VlcTable() = default;
    VlcTable(const VlcSource& source, int width);

    // The symbol whose code starts `bits` (the next bit in bit 31, at least 16 valid) and its code length;
    // symbol -1 for bits that start no code.
    VlcEntry Lookup(uint32_t bits) const {
        const VlcEntry first = entries_[bits >> (32 - width_)];
        if (first.length >= 0) return first;
        const VlcEntry second =
            entries_[static_cast<uint32_t>(first.symbol) + ((bits << width_) >> (32 + first.length))];
        return {second.symbol, static_cast<int16_t>(width_ + second.length)};
    }

    // The next symbol, consuming its code; -1 for bits that start no code (the reader may then have moved).
    int Decode(BitReader& reader) const {
        const VlcEntry entry = Lookup(reader.window);
        GetBits(entry.length, reader);
        return entry.symbol;
    }

    int width() const { return width_; }
    const std::vector<VlcEntry>& entries() const { return entries_; }

  private:
    void FillLevel(const VlcSource& source, int begin, int width, uint32_t prefix, int consumed);

    int width_ = 0;
    std::vector<VlcEntry> entries_;
};
