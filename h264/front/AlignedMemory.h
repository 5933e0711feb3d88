// Aligned allocation of the decoder (16-byte boundaries, zero-filled) and the two-dimensional arrays built on
// it: every row of an array lies in one block and is reached through a table of row pointers, so a view (a
// field of a frame) can address the rows of another array without copying them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

// A zero-filled block of at least `bytes` bytes starting on a 16-byte boundary, freed with DecoderBlockFree
// from that address alone; null when the size is 0, overflows or the memory is not there. Blocks of 2 MiB
// and more (picture planes) are mappings of their own that ask for transparent huge pages.
void* DecoderBlockAlloc(size_t bytes);
void DecoderBlockFree(void* block);

// For tests of the failure paths: while a scope lives, the aligned allocations of its thread after the first
// `allowed` ones fail.
class AllocationFailureScope {
  public:
    explicit AllocationFailureScope(int64_t allowed);
    ~AllocationFailureScope();
    AllocationFailureScope(const AllocationFailureScope&) = delete;
    AllocationFailureScope& operator=(const AllocationFailureScope&) = delete;

  private:
    int64_t saved_;
};

struct AlignedDeleter {
    void operator()(void* block) const { DecoderBlockFree(block); }
};

// An aligned zeroed array of trivial values; empty when the allocation failed.
template <class T>
using AlignedArray = std::unique_ptr<T[], AlignedDeleter>;

template <class T>
AlignedArray<T> AllocAlignedArray(size_t count) {
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    return AlignedArray<T>(static_cast<T*>(DecoderBlockAlloc(count * sizeof(T))));
}

// Row pointers reaching from row `first` (negative for margins) to row first + count - 1.
template <class T>
class RowTable {
  public:
    bool Allocate(int first, int count) {
        if (count <= 0) return false;
        table_ = AllocAlignedArray<T*>(static_cast<size_t>(count));
        first_ = first;
        count_ = table_ ? count : 0;
        return table_ != nullptr;
    }
    T*& Row(int r) { return table_[r - first_]; }
    T* operator[](int r) const { return table_[r - first_]; }
    int First() const { return first_; }
    int End() const { return first_ + count_; }
    explicit operator bool() const { return table_ != nullptr; }

  private:
    AlignedArray<T*> table_;
    int first_ = 0;
    int count_ = 0;
};

// Alloc2D: rows x perRow elements in one zeroed block; row i starts at row 0 + i x perRow.
template <class T>
class Array2D {
  public:
    bool Allocate(int rows, int perRow) {
        if (rows <= 0 || perRow <= 0) return false;
        block_ = AllocAlignedArray<T>(static_cast<size_t>(rows) * static_cast<size_t>(perRow));
        if (!block_ || !rows_.Allocate(0, rows)) return false;
        for (int r = 0; r < rows; ++r)
            rows_.Row(r) = block_.get() + static_cast<size_t>(r) * perRow;
        perRow_ = perRow;
        return true;
    }
    T* operator[](int r) const { return rows_[r]; }
    int Rows() const { return rows_.End(); }
    int PerRow() const { return perRow_; }

  private:
    AlignedArray<T> block_;
    RowTable<T> rows_;
    int perRow_ = 0;
};

// AllocPlane: `rows` picture rows of `width` samples with `margin` columns on each side and margin + 8 rows
// above and below; row pointers point at the first picture sample of their row, rows -(margin + 8) to
// rows + margin + 7 are valid.
class Plane {
  public:
    bool Allocate(int rows, int width, int margin);
    uint8_t* operator[](int r) const { return rows_[r]; }
    const RowTable<uint8_t>& Rows() const { return rows_; }
    int Stride() const { return stride_; }

  private:
    AlignedArray<uint8_t> block_;
    RowTable<uint8_t> rows_;
    int stride_ = 0;
};
