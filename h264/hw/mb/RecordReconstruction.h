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

// The picture a record's entry names: its surface index and bottom-field bit, for a macroblock that lies in
// a frame (currentParity 0: the entry names a frame) or in a top or bottom field (1 or 2: a field picture,
// or a field macroblock of an MBAFF frame; the entry names a field); null when there is none.
using SurfaceResolver = std::function<const DecodedPicture*(int surface, int bottomField, int currentParity)>;

// One plane's share of a batch as one execution hands it over: the records stream (luma or chroma, of the
// intra or the motion batch) and the matching residual stream.
struct PlaneBatch {
    std::span<const uint8_t> records, residual;
};

// Reconstructs the `macroblocks` macroblocks of the plane batch into `picture`, each at the position its
// records give, walking the streams by the record counts and coded bits the records carry. The first
// record's flag byte tells the kind (intra or motion, luma or chroma). 0, or -1 when the streams end early
// or hold bytes beyond the macroblocks, a record disagrees with the kind or holds a code outside the
// vocabulary, a macroblock lies outside the picture or an entry names no picture. A field macroblock of an
// MBAFF frame (flag bit 4) works in its field's rows of the pair (bit 5 bottom).
int ReconstructPlaneBatch(const DspKernels& kernels, const PlaneBatch& batch, uint32_t macroblocks,
                          DecodedPicture& picture, const SurfaceResolver& surfaces, InterScratch& scratch);

}  // namespace h264_hw
