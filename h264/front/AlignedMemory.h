// Aligned allocation of the decoder (16-byte boundaries, zero-filled) and the two-dimensional arrays built on
// it: every row of an array lies in one block and is reached through a table of row pointers, so a view (a
// field of a frame) can address the rows of another array without copying them.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

// A zero-filled block of at least `bytes` bytes starting on a 16-byte boundary, freed with DecoderBlockFree
// from that address alone; null when the size is 0, overflows or the memory is not there. Blocks of 2 MiB
// and more (picture stores) are mappings of their own that ask for transparent huge pages where the system
// gives them (DecoderHugePagesUsable); freed, they are kept for the next block of the same length, which
// takes one zeroed again instead of a fresh mapping (see ReleasedBlocks.h).
void* DecoderBlockAlloc(size_t bytes);
bool DecoderHugePagesUsable();
void DecoderBlockFree(void* block);
// The bytes of the freed mappings kept now.
size_t DecoderBlocksKeptBytes();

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

// Hands out consecutive pieces, each on a 16-byte boundary, of one block it does not own: the planes and
// motion arrays of a picture in one mapping, so that huge pages back them all.
class BlockCarver {
  public:
    static constexpr size_t kAlign = 16;
    static size_t Rounded(size_t bytes) { return (bytes + kAlign - 1) & ~(kAlign - 1); }

    BlockCarver(void* block, size_t bytes) : next_(static_cast<uint8_t*>(block)), left_(block ? bytes : 0) {}
    // The next piece of `count` values of T; null when the block has no room left for it.
    template <class T>
    T* Take(size_t count) {
        if (count > SIZE_MAX / sizeof(T) || count * sizeof(T) > left_) return nullptr;
        const size_t bytes = std::min(Rounded(count * sizeof(T)), left_);
        T* piece = reinterpret_cast<T*>(next_);
        next_ += bytes;
        left_ -= bytes;
        return piece;
    }

  private:
    uint8_t* next_;
    size_t left_;
};

// `count` values from the carver when there is one, else from a block of their own kept in `owned`.
template <class T>
T* CarveOrAllocate(size_t count, BlockCarver* carver, AlignedArray<T>& owned) {
    if (carver) return carver->Take<T>(count);
    owned = AllocAlignedArray<T>(count);
    return owned.get();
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
// With a carver, the elements are a piece of the carver's block instead.
template <class T>
class Array2D {
  public:
    static size_t Bytes(int rows, int perRow) {
        return BlockCarver::Rounded(static_cast<size_t>(rows) * static_cast<size_t>(perRow) * sizeof(T));
    }
    bool Allocate(int rows, int perRow, BlockCarver* carver = nullptr) {
        if (rows <= 0 || perRow <= 0) return false;
        const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(perRow);
        T* elements = CarveOrAllocate(count, carver, block_);
        if (!elements || !rows_.Allocate(0, rows)) return false;
        for (int r = 0; r < rows; ++r)
            rows_.Row(r) = elements + static_cast<size_t>(r) * perRow;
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
// With a carver, the samples are a piece of the carver's block instead.
class Plane {
  public:
    // The bytes of such a plane (0 when its size is out of range).
    static size_t Bytes(int rows, int width, int margin);
    bool Allocate(int rows, int width, int margin, BlockCarver* carver = nullptr);
    uint8_t* operator[](int r) const { return rows_[r]; }
    const RowTable<uint8_t>& Rows() const { return rows_; }
    int Stride() const { return stride_; }

  private:
    AlignedArray<uint8_t> block_;
    RowTable<uint8_t> rows_;
    int stride_ = 0;
};
