#include "h264/pipeline/SliceNumberMap.h"

#include <algorithm>
#include <limits>

void SliceNumberMap::Resize(int32_t columns, int32_t rows) {
    columns_ = columns;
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
