#include "h264/pipeline/SliceNumberMap.h"

#include <algorithm>

void SliceNumberMap::Resize(int32_t columns, int32_t rows) {
    columns_ = columns;
    cells_.assign(static_cast<size_t>(int64_t{rows} + 1) * static_cast<size_t>(int64_t{columns} + 1), 0);
    current_ = 0;
}

void SliceNumberMap::Clear() {
    std::fill(cells_.begin(), cells_.end(), 0u);
    current_ = 0;
}

uint32_t SliceNumberMap::StartSlice() {
    // 32-bit numbers: a picture has at most one slice per macroblock, so numbers never repeat within it.
    if (++current_ == 0) current_ = 1;
    return current_;
}
