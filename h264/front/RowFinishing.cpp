#include "h264/front/RowFinishing.h"

#include <array>
#include <cassert>
#include <cstring>
#include <tuple>

#include "h264/front/RefPicManager.h"
#include "h264/front/SliceDriver.h"

RowFinisher::RowFinisher(const DspKernels& kernels, DecodingContext& context, int32_t inputKind, int32_t mode,
                         PictureProgress& progress, bool extendRows, bool splitFields)
    : context_(context),
      inputKind_(inputKind),
      mode_(mode),
      progress_(progress),
      filter_(DeblockKernelsFor(kernels.features)),
      mbaffFilter_(DeblockKernelsFor(kernels.features)),
      extendRows_(extendRows),
      splitFields_(extendRows && splitFields) {}

RowFinisher::RowFinisher(Beside, const DspKernels& kernels, DecodingContext& context, int32_t inputKind,
                         int32_t mode, PictureProgress& decodedRows)
    : RowFinisher(kernels, context, inputKind, mode, decodedRows, false) {
    beside_ = true;
}

void RowFinisher::StopFinishing() {
    inOrder_ = false;
    nextMb_ = -1;
    if (!extendRows_ && !(beside_ && handedOver_)) return;
    const std::lock_guard lock(filtering_);
    // The pictures that read these rows go on waiting until the decoding ends: then the picture is
    // abandoned. The filtering beside has nobody else waiting.
    if (extendRows_) {
        filteringStopped_ = true;
    } else {
        progress_.Abandon();
    }
}

void RowFinisher::RowOrOrderChanges(int32_t mbAddr) {
    if (!inOrder_) return;
    if (mbAddr != nextMb_) return StopFinishing();
    if (mbAddr == 0) {
        // The picture's macroblock state exists from its first macroblock on.
        inOrder_ =
            !context_.slice.header.field_pic_flag && DescribeForDeblocking(context_, inputKind_, picture_);
        if (!inOrder_) {
            nextMb_ = -1;
            return;
        }
        picture_.mode = mode_;
        mbaff_ = context_.slice.header.MbaffFrameFlag != 0;
        rowMbs_ = picture_.picWidthInMbs * (mbaff_ ? 2 : 1);
        rows_ = picture_.picHeightInMbs / (mbaff_ ? 2 : 1);
        rowEnd_ = rowMbs_;
    }
    ++nextMb_;
    if (nextMb_ != rowEnd_) return;
    rowEnd_ += rowMbs_;
    const int32_t row = mbAddr / rowMbs_;
    if (beside_) {
        if (!handedOver_ && helperArrived_.load(std::memory_order_acquire)) HandOver(deblockedRows_);
        if (!handedOver_ && row > 0) DeblockRow(row - 1);
        progress_.Publish(row);
        return;
    }
    if (extendRows_) {
        reconstructedRows_.store(row + 1, std::memory_order_release);
        NoteRowEvent();
        // A thread waiting for rows filters them, this one going on reconstructing; else this one filters,
        // unless the other is still at it (the rest is left for the next row).
        if (waiting_.load(std::memory_order_acquire) > 0) return;
        if (const std::unique_lock lock(filtering_, std::try_to_lock); lock) FilterReconstructed();
        return;
    }
    if (row == 0) return;
    DeblockRow(row - 1);
    if (row < 2) return;
    progress_.Publish(row - 2);
}

void RowFinisher::FilterReconstructed() {
    // Row r is filtered once row r + 1 is reconstructed (its intra prediction has read row r unfiltered), and
    // final once row r + 1 is filtered. An abandoned picture, or one whose rows are no longer finished,
    // publishes nothing more.
    if (filteringStopped_ || progress_.Abandoned()) return;
    const int32_t reconstructed = reconstructedRows_.load(std::memory_order_acquire);
    while (deblockedRows_ < reconstructed - 1)
        DeblockRow(deblockedRows_);
    if (extendedRows_ >= deblockedRows_ - 1) return;
    while (extendedRows_ < deblockedRows_ - 1)
        ExtendRow(extendedRows_);
    progress_.Publish(extendedRows_ - 1);
    NoteRowEvent();
}

void RowFinisher::NoteRowEvent() {
    rowEvents_.fetch_add(1, std::memory_order_release);
    rowEvents_.notify_all();
}

bool RowFinisher::FilterUntilFinal(int32_t row) {
    assert(extendRows_);
    for (;;) {
        // Read before looking, so that nothing that happens after the look is missed by the wait.
        const uint32_t seen = rowEvents_.load(std::memory_order_acquire);
        if (progress_.Abandoned()) return false;
        if (progress_.Finished() >= row) return true;
        {
            const std::lock_guard lock(filtering_);
            FilterReconstructed();
        }
        if (progress_.Abandoned()) return false;
        if (progress_.Finished() >= row) return true;
        waiting_.fetch_add(1, std::memory_order_acq_rel);
        rowEvents_.wait(seen, std::memory_order_acquire);
        waiting_.fetch_sub(1, std::memory_order_acq_rel);
    }
}

void RowFinisher::Abandon() {
    {
        // Not while another thread filters: its publishing would undo the abandoning.
        const std::lock_guard lock(filtering_);
        progress_.Abandon();
    }
    NoteRowEvent();
}

namespace {

// Keeps the `kSide` columns beside each of rows first..end-1 at `kept` (left, then right), then fills them
// with the edge samples; returns where the next kept bytes go.
template <std::size_t kSide>
uint8_t* ExtendSides(const RowTable<uint8_t>& rows, int32_t width, int32_t first, int32_t end,
                     uint8_t* kept) {
    for (int32_t r = first; r < end; ++r) {
        uint8_t* samples = rows[r];
        std::memcpy(kept, samples - kSide, kSide);
        std::memcpy(kept + kSide, samples + width, kSide);
        kept += 2 * kSide;
        std::memset(samples - kSide, samples[0], kSide);
        std::memset(samples + width, samples[width - 1], kSide);
    }
    return kept;
}

template <std::size_t kSide>
const uint8_t* RestoreSides(const RowTable<uint8_t>& rows, int32_t width, int32_t first, int32_t end,
                            const uint8_t* kept) {
    for (int32_t r = first; r < end; ++r) {
        std::memcpy(rows[r] - kSide, kept, kSide);
        std::memcpy(rows[r] + width, kept + kSide, kSide);
        kept += 2 * kSide;
    }
    return kept;
}

// The margin rows above each plane: luma (24 columns beside, 20 rows), then Cb and Cr (16 and 8).
struct PlaneAbove {
    const RowTable<uint8_t>& rows;
    std::size_t span;
    int32_t side, above;
};

std::array<PlaneAbove, 3> PlanesAbove(const DecodedPicture& picture) {
    const auto span = [](int32_t width, int32_t side) { return static_cast<std::size_t>(width + 2 * side); };
    return {PlaneAbove{picture.Luma, span(picture.Width, 24), 24, 20},
            PlaneAbove{picture.Cb, span(picture.ChromaWidth, 16), 16, 8},
            PlaneAbove{picture.Cr, span(picture.ChromaWidth, 16), 16, 8}};
}

}  // namespace

std::size_t RowFinisher::KeptAboveBytes() const {
    std::size_t bytes = 0;
    for (const PlaneAbove& plane : PlanesAbove(*extended_))
        bytes += plane.span * static_cast<std::size_t>(plane.above);
    return bytes;
}

std::size_t RowFinisher::KeptRowBytes() const {
    const DecodedPicture& picture = *extended_;
    return static_cast<std::size_t>(RowHeight(mbaff_) * 2 * 24 + 2 * (picture.ChromaHeight / rows_) * 2 * 16);
}

// ExtendPictureBorders's margins (24 luma and 16 chroma columns beside, 20 luma and 8 chroma rows above) for
// the samples of one row, keeping what they held; then the row's part of the field views.
void RowFinisher::ExtendRow(int32_t row) {
    assert(row == extendedRows_);
    extendedRows_ = row + 1;
    if (!kept_) {
        extended_ = context_.picture;
        kept_ = std::make_unique_for_overwrite<uint8_t[]>(KeptAboveBytes() + rows_ * KeptRowBytes());
    }
    DecodedPicture& picture = *extended_;
    const std::size_t aboveBytes = KeptAboveBytes(), rowBytes = KeptRowBytes();
    uint8_t* kept = kept_.get() + aboveBytes + static_cast<std::size_t>(row) * rowBytes;
    const int32_t lumaHeight = RowHeight(mbaff_);
    const int32_t chromaHeight = picture.ChromaHeight / rows_;
    kept = ExtendSides<24>(picture.Luma, picture.Width, row * lumaHeight, (row + 1) * lumaHeight, kept);
    kept =
        ExtendSides<16>(picture.Cb, picture.ChromaWidth, row * chromaHeight, (row + 1) * chromaHeight, kept);
    ExtendSides<16>(picture.Cr, picture.ChromaWidth, row * chromaHeight, (row + 1) * chromaHeight, kept);
    if (row == 0) {
        uint8_t* above = kept_.get();
        for (const PlaneAbove& plane : PlanesAbove(picture))
            for (int32_t r = 1; r <= plane.above; ++r) {
                std::memcpy(above, plane.rows[-r] - plane.side, plane.span);
                above += plane.span;
                std::memcpy(plane.rows[-r] - plane.side, plane.rows[0] - plane.side, plane.span);
            }
    }
    if (splitFields_) SplitFrameRows(picture, row * lumaHeight, (row + 1) * lumaHeight);
}

// ExtendPictureBorders's margin below the picture: 20 luma rows and 9 chroma rows.
void RowFinisher::ExtendBelow() {
    DecodedPicture& picture = *context_.picture;
    for (const auto& [rows, width, height, side, below] :
         {std::tuple<const RowTable<uint8_t>&, int32_t, int32_t, int32_t, int32_t>{
              picture.Luma, picture.Width, picture.Height, 24, 20},
          {picture.Cb, picture.ChromaWidth, picture.ChromaHeight, 16, 9},
          {picture.Cr, picture.ChromaWidth, picture.ChromaHeight, 16, 9}}) {
        const size_t span = static_cast<size_t>(width + 2 * side);
        for (int32_t r = 0; r < below; ++r)
            std::memcpy(rows[height + r] - side, rows[height - 1] - side, span);
    }
}

void RowFinisher::RestoreMargins() {
    if (!kept_) return;
    const DecodedPicture& picture = *extended_;
    const uint8_t* kept = kept_.get() + KeptAboveBytes();
    const int32_t lumaHeight = RowHeight(mbaff_);
    const int32_t chromaHeight = picture.ChromaHeight / rows_;
    for (int32_t row = 0; row < extendedRows_; ++row) {
        kept = RestoreSides<24>(picture.Luma, picture.Width, row * lumaHeight, (row + 1) * lumaHeight, kept);
        kept = RestoreSides<16>(picture.Cb, picture.ChromaWidth, row * chromaHeight, (row + 1) * chromaHeight,
                                kept);
        kept = RestoreSides<16>(picture.Cr, picture.ChromaWidth, row * chromaHeight, (row + 1) * chromaHeight,
                                kept);
    }
    const uint8_t* above = kept_.get();
    for (const PlaneAbove& plane : PlanesAbove(picture))
        for (int32_t r = 1; r <= plane.above; ++r) {
            std::memcpy(plane.rows[-r] - plane.side, above, plane.span);
            above += plane.span;
        }
    kept_.reset();
}

void RowFinisher::DeblockRow(int32_t row) {
    assert(row == deblockedRows_);
    loop_filter& filter = mbaff_ ? static_cast<loop_filter&>(mbaffFilter_) : filter_;
    filter.FilterMacroblocks(picture_, static_cast<uint32_t>(row * rowMbs_),
                             static_cast<uint32_t>((row + 1) * rowMbs_));
    deblockedRows_ = row + 1;
}

void RowFinisher::HandOver(int32_t firstRowLeft) {
    handedOver_ = true;
    handOver_.store(firstRowLeft, std::memory_order_release);
    handOver_.notify_one();
}

void RowFinisher::EndDecoding(bool intact) {
    assert(beside_);
    const bool whole = intact && inOrder_ && rows_ > 0 && nextMb_ == rowMbs_ * rows_;
    if (!handedOver_) {
        if (whole) {
            while (deblockedRows_ < rows_)
                DeblockRow(deblockedRows_);
            ExtendPictureBorders(*context_.picture);
            complete_ = true;
        }
        HandOver(kFilteredHere);
    } else if (whole) {
        progress_.Publish(rows_);
    } else {
        progress_.Abandon();
    }
}

void RowFinisher::FilterBeside() {
    assert(beside_);
    helperArrived_.store(true, std::memory_order_release);
    int32_t from = kNotHandedOver;
    while ((from = handOver_.load(std::memory_order_acquire)) == kNotHandedOver)
        handOver_.wait(kNotHandedOver, std::memory_order_acquire);
    if (from == kFilteredHere) return;
    // Row r is filtered once row r + 1 is reconstructed: its intra prediction has read row r unfiltered.
    for (int32_t row = from;; ++row) {
        if (!progress_.WaitFor(row + 1)) return;
        // Not while the decoding thread writes macroblocks again (StopFinishing).
        const std::lock_guard lock(filtering_);
        if (progress_.Abandoned()) return;
        DeblockRow(row);
        if (row + 1 == rows_) break;
    }
    ExtendPictureBorders(*context_.picture);
    complete_ = true;
}

void RowFinisher::FinishRest() {
    assert(inOrder_ && nextMb_ == rowMbs_ * rows_);
    if (!extendRows_) {
        while (deblockedRows_ < rows_)
            DeblockRow(deblockedRows_);
        ExtendPictureBorders(*context_.picture);
        progress_.Publish(rows_ - 1);
        return;
    }
    const std::lock_guard lock(filtering_);
    while (deblockedRows_ < rows_)
        DeblockRow(deblockedRows_);
    // Rows published already are being read beside: only the rest and the margin below are written.
    while (extendedRows_ < rows_)
        ExtendRow(extendedRows_);
    ExtendBelow();
    progress_.Publish(rows_ - 1);
    NoteRowEvent();
}
