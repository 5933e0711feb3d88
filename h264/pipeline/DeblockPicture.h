// What the deblocking filter reads and writes of a completely decoded frame or field picture: the
// macroblocks' decoded state, the picture-wide deblocking settings, the sample planes and the motion arrays.
// The end-of-picture step fills it from its slice context and its picture.
#pragma once

#include <cstdint>

#include "h264/pipeline/MbInfo.h"
#include "h264/pipeline/PictureMotion.h"

// The picture's deblocking mode, from the types of its slices.
enum DeblockMode : int32_t { kDeblockP = 0, kDeblockB = 1, kDeblockIntra = 2 };

struct DeblockPicture {
    const MbInfo* mbInfo = nullptr;  // per macroblock address
    int32_t picWidthInMbs = 0, picHeightInMbs = 0;
    int32_t fieldPic = 0;
    int32_t chromaQpIndexOffset = 0;        // Cb's, of the active picture parameter set
    int32_t secondChromaQpIndexOffset = 0;  // Cr's
    int32_t mode = kDeblockIntra;
    // Per macroblock, 0 normally; for direct macroblocks 1 when their motion is uniform over the macroblock,
    // 2 when uniform within each 8x8 quadrant. Null reads as 0 everywhere.
    const int32_t* directShape = nullptr;
    int32_t direct8x8Inference = 0;  // direct motion is uniform within each 8x8 block
    int32_t firstMb = 0;             // the first macroblock to filter
    int32_t nalRefIdc = 0;
    int32_t inputKind = 0;  // the kind value that came with the access unit
    // Row 0 of each plane of the picture (of the field) and the byte step between its rows, doubled for a
    // field.
    uint8_t* luma = nullptr;
    uint8_t* cb = nullptr;
    uint8_t* cr = nullptr;
    int32_t lumaPitch = 0, chromaPitch = 0;
    uint8_t* mbType = nullptr;  // kind byte per macroblock; a P_Skip macroblock becomes 1 (16x16)
    PictureMotion motion;       // rows of the picture (of the field)
};
