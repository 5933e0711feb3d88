// Row-by-row finishing of a reference frame while a picture worker decodes it: once row k is reconstructed,
// row k-1 is deblocked (the intra prediction of row k has read it unfiltered), which makes row k-2 final;
// that row is published to the picture's progress record. Filtering in this order gives the samples of the
// whole-picture filter: filtering a row touches only its own samples and the bottom ones of the row above.
#pragma once
#include <cstdint>

#include "h264/front/CpuFeatures.h"
#include "h264/front/DecodingContext.h"
#include "h264/front/PictureProgress.h"
#include "h264/pipeline/DeblockPicture.h"
#include "h264/pipeline/LoopFilter.h"

class RowFinisher {
  public:
    // `mode` is the filter mode of the whole picture (its slices' summary), known before it is decoded.
    // Frames without MBAFF and slice groups only.
    RowFinisher(const DspKernels& kernels, DecodingContext& context, int32_t inputKind, int32_t mode,
                PictureProgress& progress);

    // Called by the slice driver after each macroblock is reconstructed, in decode order. A macroblock out
    // of raster order (a missing or repeated slice) stops the finishing: the rows done then may differ from
    // what the whole-picture filter gives, so the picture must be decoded again (InOrder false).
    void MacroblockDone(int32_t mbAddr);
    bool InOrder() const { return inOrder_; }
    // Whether any samples were filtered (else the picture is as the plain decoding leaves it).
    bool Filtered() const { return deblockedRows_ > 0; }
    int32_t Mode() const { return mode_; }
    // Every macroblock decoded in order and the whole picture's mode as expected: deblocks the rows left and
    // publishes the whole picture.
    void FinishRest();

  private:
    void DeblockRow(int32_t row);

    DecodingContext& context_;
    int32_t inputKind_, mode_;
    PictureProgress& progress_;
    loop_filter_nonMbaff filter_;
    DeblockPicture picture_;
    int32_t nextMb_ = 0;
    int32_t deblockedRows_ = 0;
    bool inOrder_ = true;
};
