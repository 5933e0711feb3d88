// The macroblock layer of the hardware path as the decoder object sees it: after a slice header it parses
// the slice's macroblocks on the host (CABAC or CAVLC), writes their command records and residual into the
// submitter's batches and counts them. The decoder object owns one; a decoder without one parses headers
// only, so its pictures never complete and end as damaged.
#pragma once

#include <cstdint>

#include "h264/front/syntax/ParamSets.h"
#include "h264/front/syntax/SliceHeader.h"
#include "h264/hw/HwParamSets.h"

struct BitReader;
struct DequantTables;
struct HwSliceParams;
struct HwSurface;
class HwRefLists;
class HwSubmitter;
class HwSurfacePool;
class H264MbToSliceGroup;

// Everything one slice's macroblocks are parsed with.
struct HwSliceContext {
    BitReader& reader;  // at the first bit of slice_data()
    const SliceHeader& header;
    const SeqParamSet& sps;
    const PicParamSet& pps;
    const HwGeometry& geometry;
    int32_t structure;       // 0 frame, 1 top field, 2 bottom field
    bool mbaff;              // an MBAFF frame
    int32_t PicHeightInMbs;  // of the picture structure
    int32_t CurrMbAddr;      // first_mb_in_slice, doubled in MBAFF frames
    int32_t sliceIndex;      // 0 to kMaxHwSlices - 1
    HwSliceParams& params;
    HwSurface& surface;
    HwSurfacePool& pool;
    const HwRefLists& lists;
    const H264MbToSliceGroup* groups;  // null with one slice group
    const DequantTables& dequant;
    HwSubmitter& submitter;
    int32_t& decodedMbs;  // macroblocks decoded in the picture; the layer adds its own
};

class HwMacroblockLayer {
  public:
    virtual ~HwMacroblockLayer() = default;
    // A sequence became active: per-picture arrays are sized for it.
    virtual void OnSequenceActivated(const HwGeometry& /*geometry*/) {}
    // A picture starts (its first slice follows).
    virtual void OnPictureStarted(const HwSliceContext& /*first*/) {}
    // Parses the slice's macroblocks; 0, or non-zero when the slice data is damaged (the picture stays open).
    virtual int DecodeSlice(HwSliceContext& slice) = 0;
};
