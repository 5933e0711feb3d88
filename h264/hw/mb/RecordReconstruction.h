// The software accelerator's reconstruction of one macroblock from what the host hands over: its command
// records and its residual areas, read back from the byte layouts alone. Intra prediction, motion
// compensation and weighting run on the software decoder's kernels; the residual is added with clipping.
// No deblocking: the records carry no quantiser or filter settings.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "h264/front/CpuFeatures.h"
#include "h264/front/DecodedPicture.h"
#include "h264/front/InterPrediction.h"

namespace h264_hw {

// The picture a record's entry names: its surface index and bottom-field bit; null when there is none.
using SurfaceResolver = std::function<const DecodedPicture*(int surface, int bottomField)>;

// The bytes one macroblock takes of each stream of its batch.
struct MacroblockSpans {
    std::span<const uint8_t> lumaRecords, chromaRecords, lumaResidual, chromaResidual;
};

// Cuts the next macroblock off the front of a batch's four streams (advancing them), by the record counts
// and coded bits the records themselves carry. False when a stream ends before the macroblock does or the
// records contradict each other.
bool NextIntraMacroblock(MacroblockSpans& batch, MacroblockSpans& mb);
bool NextMotionMacroblock(MacroblockSpans& batch, MacroblockSpans& mb);

// Reconstructs the macroblock into `picture` at the position its records give. 0, or -1 when a record
// holds a code outside the vocabulary or lies outside the picture.
int ReconstructIntraMacroblock(const DspKernels& kernels, const MacroblockSpans& mb, DecodedPicture& picture);
// -1 also when an entry names no picture.
int ReconstructMotionMacroblock(const DspKernels& kernels, const MacroblockSpans& mb, DecodedPicture& picture,
                                const SurfaceResolver& surfaces, InterScratch& scratch);

}  // namespace h264_hw
