// The per-macroblock steps that the CAVLC readers of frame and MBAFF slices share, inline in both: the skip
// run and the loading of the neighbours' coefficient counts run on every macroblock. Included only by the
// readers' own files.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "h264/front/syntax/BitReader.h"
#include "h264/front/syntax/SliceContext.h"
#include "h264/pipeline/H264SyntaxReaderCavlc.h"
#include "h264/pipeline/MbContext.h"
#include "h264/pipeline/MbInfo.h"

namespace cavlc_steps {

// Large enough for every legal value, small enough to stay positive as an int32.
inline constexpr uint32_t kMaxCodeRead = 1u << 20;

inline int32_t ReadBoundedUE(BitReader& reader) {
    return static_cast<int32_t>(std::min(ReadUE(reader), kMaxCodeRead));
}

// Where the neighbours' saved counts go in the cache.
struct CountCopy {
    int8_t cell, entry;
};
inline constexpr std::array<CountCopy, 8> kFromAbove = {
    {{4, 4}, {5, 5}, {6, 6}, {7, 3}, {1, 9}, {2, 8}, {25, 12}, {26, 11}}};
// Left of luma rows 0-3, of Cb rows 0-1 and of Cr rows 0-1; the saved entries of the right chroma columns.
inline constexpr std::array<int8_t, 4> kLeftCountCells = {11, 19, 27, 35};
inline constexpr std::array<int8_t, 2> kLeftCbCells = {8, 16}, kLeftCrCells = {32, 40};
inline constexpr int kCbRightColumn = 7, kCrRightColumn = 10;

// A missing neighbour reads a row of kCountNotAvailable: one pointer choice per neighbour, not a branch per
// count.
inline constexpr SavedCounts kNotAvailable = [] {
    SavedCounts row{};
    row.fill(kCountNotAvailable);
    return row;
}();

}  // namespace cavlc_steps

inline int H264SyntaxReader_cavlc::CountSkip(MbContext& context, MbInfo& mb, BitReader& reader) {
    if (context.slice->header.slice_type == kSliceI) return 0;
    if (skipRun_ == -1)
        skipRun_ = std::min(cavlc_steps::ReadBoundedUE(reader), context.slice->geometry.PicSizeInMbs);
    const int32_t run = skipRun_;
    skipRun_ = run - 1;
    if (run == 0) return 0;
    mb.kind = kMbSkipOrDirect;
    return 1;
}

inline void H264SyntaxReader_cavlc::LoadNeighbourCounts(MbContext& context, int savedEntriesOfSkipped) {
    using namespace cavlc_steps;
    if (skipRun_ != -1) {  // a skipped macroblock reads no residual: its neighbours will see no coefficients
        std::fill_n(SavedOf(context, context.work.CurrMbAddr).begin(), savedEntriesOfSkipped, int8_t{0});
        return;
    }
    // Neighbours lie before the current macroblock: asking for its counts makes the table reach them.
    SavedOf(context, context.work.CurrMbAddr);
    const SavedCounts* const saved = saved_.data();
    const auto countsOf = [&](const NeighbourBlock& block) -> const SavedCounts& {
        return block.mbAddr < 0 ? kNotAvailable : saved[block.mbAddr];
    };
    const SavedCounts& above = countsOf(context.aboveBlock);
    for (const CountCopy& copy : kFromAbove)
        counts_[static_cast<std::size_t>(copy.cell)] = above[static_cast<std::size_t>(copy.entry)];
    for (std::size_t r = 0; r < 4; ++r)
        counts_[static_cast<std::size_t>(kLeftCountCells[r])] =
            countsOf(context.leftBlocks[r])[static_cast<std::size_t>(context.leftBlocks[r].row)];
    // Chroma rows 0 and 1 lie beside luma rows 0 and 2; the left macroblock's upper or lower chroma counts
    // serve them by the luma row they meet there.
    for (std::size_t k = 0; k < 2; ++k) {
        const NeighbourBlock& block = context.leftBlocks[2 * k];
        const std::size_t lower = block.row >= 2 ? 1 : 0;
        const SavedCounts& left = countsOf(block);
        counts_[static_cast<std::size_t>(kLeftCbCells[k])] = left[kCbRightColumn + lower];
        counts_[static_cast<std::size_t>(kLeftCrCells[k])] = left[kCrRightColumn + lower];
    }
}
