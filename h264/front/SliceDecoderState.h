// What one slice context keeps for decoding the macroblocks of its slices: the macroblock state and syntax
// reader of the pipeline, the dequantisation tables of the active sets, the weights and the direct-mode
// factors of the current slice, and the picture's per-macroblock direct shapes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "h264/front/DirectMotion.h"
#include "h264/front/InterPrediction.h"
#include "h264/front/PictureDestinations.h"
#include "h264/front/PictureMotionRows.h"
#include "h264/pipeline/DequantTables.h"
#include "h264/pipeline/H264MbToSliceGroup.h"
#include "h264/pipeline/H264SyntaxReader.h"
#include "h264/pipeline/MbContext.h"

struct SliceDecoderState {
    MbContext mb;
    DequantTables dequant{};
    DequantWeights dequantWeights;  // what dequant holds
    std::unique_ptr<H264SyntaxReader> reader;
    int32_t readerIsCabac = 0;                      // the reader decodes entropy_coding_mode_flag 1 slices
    std::unique_ptr<PictureMotionRows> motionRows;  // of the picture in progress
    const DecodedPicture* motionPicture = nullptr;
    SliceWeights weights;
    PictureDestinations destinations;  // of the picture in progress, set per slice
    InterScratch scratch{};
    std::array<std::array<int32_t, 33>, 2> refPicIds{};  // RefPicId of each entry of RefPicList0 and 1
    std::array<int32_t, 33> scaleFactors{};              // temporal direct, per RefPicList0 entry
    DirectSlice direct;                                  // what direct prediction reads of the slice
    std::vector<int32_t> directShape;                    // per macroblock address
    H264MbToSliceGroup sliceGroups;                      // of the active sets when they have slice groups
    const PicParamSet* sliceGroupsPps = nullptr;         // the set the map was built for
    int32_t pictureCounter = -1;                         // decode counter of the picture the state is for
    bool readerMbaff = false;                            // the reader is the one of MBAFF frames
    // MBAFF slices: RefPicId of the field lists 2-5 (lists 0 and 1 of top, then of bottom field
    // macroblocks), their temporal-direct factors (top, bottom) and the slice's num_ref_idx_active.
    std::array<std::array<int32_t, 33>, 4> fieldRefPicIds{};
    std::array<std::array<int32_t, 33>, 2> fieldScaleFactors{};
    std::array<int32_t, 2> frameActive{};
    std::array<SliceWeights, 2> fieldWeights;  // implicit weights of top and of bottom field macroblocks
    DecodedPicture mbaffFieldSize;             // the dimensions of a field of the MBAFF frame in progress
};
