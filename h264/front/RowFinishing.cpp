#include "h264/front/RowFinishing.h"

#include <cassert>

#include "h264/front/SliceDriver.h"

RowFinisher::RowFinisher(const DspKernels& kernels, DecodingContext& context, int32_t inputKind, int32_t mode,
                         PictureProgress& progress)
    : context_(context),
      inputKind_(inputKind),
      mode_(mode),
      progress_(progress),
      filter_(DeblockKernelsFor(kernels.features)) {}

void RowFinisher::MacroblockDone(int32_t mbAddr) {
    if (!inOrder_) return;
    if (mbAddr != nextMb_) {
        inOrder_ = false;
        return;
    }
    if (mbAddr == 0) {
        // The picture's macroblock state exists from its first macroblock on.
        inOrder_ = !context_.slice.header.MbaffFrameFlag && !context_.slice.header.field_pic_flag &&
                   DescribeForDeblocking(context_, inputKind_, picture_);
        if (!inOrder_) return;
        picture_.mode = mode_;
    }
    ++nextMb_;
    const int32_t width = picture_.picWidthInMbs;
    if (nextMb_ % width != 0) return;
    const int32_t row = mbAddr / width;
    if (row == 0) return;
    DeblockRow(row - 1);
    if (row >= 2) progress_.Publish(row - 2);
}

void RowFinisher::DeblockRow(int32_t row) {
    assert(row == deblockedRows_);
    const int32_t width = picture_.picWidthInMbs;
    for (int32_t mbAddr = row * width; mbAddr < (row + 1) * width; ++mbAddr)
        filter_.FilterMacroblock(picture_, static_cast<uint32_t>(mbAddr));
    deblockedRows_ = row + 1;
}

void RowFinisher::FinishRest() {
    assert(inOrder_ && nextMb_ == picture_.picWidthInMbs * picture_.picHeightInMbs);
    while (deblockedRows_ < picture_.picHeightInMbs)
        DeblockRow(deblockedRows_);
    progress_.Publish(picture_.picHeightInMbs - 1);
}
