#include "h264/pipeline/SliceNumberMap.h"

#include <algorithm>
#include <cassert>
#include <limits>

void SliceNumberMap::Resize(int32_t columns, int32_t rows) {
    // index * rowReciprocal_ / 2^32 is off from index / columns by less than index * (columns - 1) / 2^32 /
    // columns, which stays below the 1 / columns that would change the row while index * (columns - 1) is
    // below 2^32.
    assert(columns > 0 && rows >= 0 && int64_t{rows} * columns * (columns - 1) < (int64_t{1} << 32));
    columns_ = columns;
    rowReciprocal_ =
        ((uint64_t{1} << 32) + static_cast<uint64_t>(columns) - 1) / static_cast<uint64_t>(columns);
    cells_.assign(static_cast<size_t>(int64_t{rows} + 1) * static_cast<size_t>(int64_t{columns} + 1), 0);
    current_ = 0;
}

uint32_t SliceNumberMap::StartSlice() {
    if (current_ == std::numeric_limits<uint32_t>::max()) {
        std::fill(cells_.begin(), cells_.end(), 0u);
        current_ = 0;
    }
    return ++current_;
}
