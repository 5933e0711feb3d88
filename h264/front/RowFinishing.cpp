#include "h264/front/RowFinishing.h"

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

void RowFinisher::MacroblockDone(int32_t mbAddr) {
    if (!inOrder_) return;
    if (mbAddr != nextMb_) {
        inOrder_ = false;
        return;
    }
    if (mbAddr == 0) {
        // The picture's macroblock state exists from its first macroblock on.
        inOrder_ =
            !context_.slice.header.field_pic_flag && DescribeForDeblocking(context_, inputKind_, picture_);
        if (!inOrder_) return;
        picture_.mode = mode_;
        mbaff_ = context_.slice.header.MbaffFrameFlag != 0;
        rowMbs_ = picture_.picWidthInMbs * (mbaff_ ? 2 : 1);
        rows_ = picture_.picHeightInMbs / (mbaff_ ? 2 : 1);
    }
    ++nextMb_;
    if (nextMb_ % rowMbs_ != 0) return;
    const int32_t row = mbAddr / rowMbs_;
    if (row == 0) return;
    DeblockRow(row - 1);
    if (row < 2) return;
    if (extendRows_) ExtendRow(row - 2);
    progress_.Publish(row - 2);
}

void RowFinisher::Keep(uint8_t* at, size_t size) {
    kept_.push_back({at, keptBytes_.size(), size});
    keptBytes_.insert(keptBytes_.end(), at, at + size);
}

// ExtendPictureBorders's margins (24 luma and 16 chroma columns beside, 20 luma and 8 chroma rows above) for
// the samples of one row; then the row's part of the field views.
void RowFinisher::ExtendRow(int32_t row) {
    assert(row == extendedRows_);
    extendedRows_ = row + 1;
    DecodedPicture& picture = *context_.picture;
    struct PlaneRows {
        const RowTable<uint8_t>& rows;
        int32_t width, height, side, above;
    };
    const int32_t lumaHeight = RowHeight(mbaff_);
    const int32_t chromaHeight = picture.ChromaHeight / rows_;
    for (const PlaneRows& plane : {PlaneRows{picture.Luma, picture.Width, lumaHeight, 24, 20},
                                   PlaneRows{picture.Cb, picture.ChromaWidth, chromaHeight, 16, 8},
                                   PlaneRows{picture.Cr, picture.ChromaWidth, chromaHeight, 16, 8}}) {
        const size_t side = static_cast<size_t>(plane.side);
        for (int32_t r = row * plane.height; r < (row + 1) * plane.height; ++r) {
            uint8_t* samples = plane.rows[r];
            Keep(samples - side, side);
            Keep(samples + plane.width, side);
            std::memset(samples - side, samples[0], side);
            std::memset(samples + plane.width, samples[plane.width - 1], side);
        }
        if (row != 0) continue;
        const size_t span = static_cast<size_t>(plane.width) + 2 * side;
        for (int32_t r = 1; r <= plane.above; ++r) {
            Keep(plane.rows[-r] - side, span);
            std::memcpy(plane.rows[-r] - side, plane.rows[0] - side, span);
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
    for (const Kept& kept : kept_)
        std::memcpy(kept.at, keptBytes_.data() + kept.offset, kept.size);
    kept_.clear();
    keptBytes_.clear();
}

void RowFinisher::DeblockRow(int32_t row) {
    assert(row == deblockedRows_);
    loop_filter& filter = mbaff_ ? static_cast<loop_filter&>(mbaffFilter_) : filter_;
    for (int32_t mbAddr = row * rowMbs_; mbAddr < (row + 1) * rowMbs_; ++mbAddr)
        filter.FilterMacroblock(picture_, static_cast<uint32_t>(mbAddr));
    deblockedRows_ = row + 1;
}

void RowFinisher::FinishRest() {
    assert(inOrder_ && nextMb_ == rowMbs_ * rows_);
    while (deblockedRows_ < rows_)
        DeblockRow(deblockedRows_);
    if (!extendRows_) {
        ExtendPictureBorders(*context_.picture);
    } else {
        // Rows published already are being read beside: only the rest and the margin below are written.
        while (extendedRows_ < rows_)
            ExtendRow(extendedRows_);
        ExtendBelow();
    }
    progress_.Publish(rows_ - 1);
}
