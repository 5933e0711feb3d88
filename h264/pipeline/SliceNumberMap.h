// Which slice of the current picture decoded each macroblock (each macroblock pair in MBAFF frames): two
// macroblocks are neighbours for prediction only when their cells hold the same number. A guard row above
// the picture and a guard cell in front of every row hold 0, which no slice gets, so the left, above,
// above-left and above-right cells of any macroblock can be read without a bounds test (the above-right cell
// of the last column is the next row's guard cell).
#pragma once

#include <cstdint>
#include <vector>

class SliceNumberMap {
  public:
    // Room for columns x rows cells, all 0.
    void Resize(int32_t columns, int32_t rows);
    // A picture starts. Slice numbers run on from one picture to the next, so a neighbour that a later slice
    // of this picture decodes (arbitrary slice order, slice groups) still holds a number of an earlier
    // picture and never matches: the cells need no clearing per picture.
    void StartPicture() {}
    // Numbers the next slice; never 0, never a number a cell holds already (the cells are cleared when the
    // numbers would wrap).
    uint32_t StartSlice();
    uint32_t Current() const { return current_; }
    int32_t Columns() const { return columns_; }

    // Column and row of raster index `index` (a macroblock address, a pair's index in MBAFF frames), by a
    // multiplication: a division each macroblock would wait for it. Exact for every index of a picture that
    // Resize allowed.
    struct Position {
        int32_t x, y;
    };
    Position PositionOf(int32_t index) const {
        const auto y = static_cast<int32_t>((static_cast<uint64_t>(index) * rowReciprocal_) >> 32);
        return {index - y * columns_, y};
    }

    // Index of cell (x, y); the neighbours are at the offsets below.
    int64_t Cell(int32_t x, int32_t y) const { return (int64_t{y} + 1) * (columns_ + 1) + x + 1; }
    int64_t CellOf(int32_t index) const {
        const Position at = PositionOf(index);
        return Cell(at.x, at.y);
    }
    int64_t LeftOffset() const { return -1; }
    int64_t AboveOffset() const { return -(int64_t{columns_} + 1); }
    int64_t AboveLeftOffset() const { return -(int64_t{columns_} + 2); }
    int64_t AboveRightOffset() const { return -int64_t{columns_}; }

    void Mark(int64_t cell) { cells_[cell] = current_; }
    bool InCurrentSlice(int64_t cell) const { return cells_[cell] == current_; }

  private:
    std::vector<uint32_t> cells_;
    int32_t columns_ = 0;
    uint64_t rowReciprocal_ = 0;  // 2^32 / columns, rounded up
    uint32_t current_ = 0;
};
