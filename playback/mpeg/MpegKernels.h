// The reconstruction kernels of the MPEG-1/2 video decoder (prediction, block add, block clearing and the
// inverse DCTs) and the process-wide table that picks the plain or SIMD member of each by CPU level.
#pragma once

#include <array>
#include <cstdint>

#include "playback/mpeg/MpegIdct.h"

namespace mpeg {

// The three planes (Y, Cb, Cr) of a 4:2:0 frame store, and their sizes.
struct Planes {
    std::array<std::uint8_t*, 3> plane{};
};

struct PlaneSizes {
    int lumaWidth = 0;
    int lumaHeight = 0;
    int chromaWidth = 0;
    int chromaHeight = 0;
};

// One motion-compensated prediction of a w x h luma block (and its 4:2:0 chroma) at (x, y) from the source
// field into the target field. lx is the distance between the rows read for vertical interpolation and lx2
// the distance between the rows written; the vector (dx, dy) is in half samples. A vector that reaches
// outside the source plane is clamped so that every sample read lies inside it.
struct PredictionRequest {
    Planes source;
    int sourceField = 0;
    Planes target;
    int targetField = 0;
    int lx = 0;
    int lx2 = 0;
    int w = 0;
    int h = 0;
    int x = 0;
    int y = 0;
    int dx = 0;
    int dy = 0;
    bool average = false;
};

// Adding (or, for intra macroblocks, writing) the inverse-transformed blocks of one macroblock.
struct BlockAddRequest {
    const std::int16_t* blocks = nullptr;  // blockCount blocks of 64 values; n x n used at the start of each
    Planes target;
    PlaneSizes sizes;
    bool framePicture = true;
    int blockCount = 6;
    int x = 0;
    int y = 0;
    int dctType = 0;
    bool add = false;
    int scaleShift = 0;
    // The coded blocks (bit 5 - i for block i); the others are zero and leave the target as it is.
    int pattern = 0x3F;
};

using PredictionKernel = void (*)(const PredictionRequest& request, const PlaneSizes& sizes);
using BlockAddKernel = void (*)(const BlockAddRequest& request);
using ClearKernel = void (*)(std::int16_t* blocks, int count);

struct KernelTable {
    IdctKernel idct8x8;
    IdctKernel idctHalf;
    IdctKernel idctQuarter;
    ClearKernel clearBlocks;
    PredictionKernel formPrediction;
    BlockAddKernel addBlock;
};

void FormPrediction(const PredictionRequest& request, const PlaneSizes& sizes);
// The SSE2 member: 16-sample rows, and the 4- and 2-sample rows of reduced-scale decoding, as the plain
// member predicts them; 8-sample rows with byte averages, which round half-sample positions in both
// directions differently (see MpegPrediction.cpp). Single samples use the plain rows.
void FormPredictionSimd(const PredictionRequest& request, const PlaneSizes& sizes);
void AddBlock(const BlockAddRequest& request);
void AddBlockSse2(const BlockAddRequest& request);
void ClearBlocks(std::int16_t* blocks, int count);
void ClearBlocksSse2(std::int16_t* blocks, int count);

// The kernels of a SIMD level (0 plain, 1 SSE2, 2 MMX); an unknown level gets the plain ones.
const KernelTable& KernelsForLevel(int level);

}  // namespace mpeg
