// What one slice context keeps for parsing macroblocks: the macroblock being parsed, its neighbour caches,
// the picture-wide records that later macroblocks read (MbInfo, saved intra modes, the slice-number map) and
// the per-macroblock flags that the macroblock loop and the readers pass to each other.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "h264/pipeline/MbInfo.h"
#include "h264/pipeline/MbWorkArea.h"
#include "h264/pipeline/NeighbourCaches.h"
#include "h264/pipeline/PictureMotion.h"
#include "h264/pipeline/SliceNumberMap.h"

struct DequantTables;
struct SliceContext;
struct SliceGeometry;
struct PicParamSet;

// The intra modes of a macroblock that its right and lower neighbours read: entries 0-3 the right column
// (blkIdx 5, 7, 13, 15), entries 4-6 the first three of the bottom row (blkIdx 10, 11, 14).
using SavedIntraModes = std::array<int8_t, 8>;

// A neighbouring 4x4 block row: the macroblock it lies in (-1 when not available) and the row (0-3) in it.
struct NeighbourBlock {
    int32_t mbAddr = -1;
    int32_t row = 3;
};

struct MbContext {
    const SliceContext* slice = nullptr;  // header and geometry of the slice being parsed
    const PicParamSet* pps = nullptr;     // its picture parameter set
    MbWorkArea work;
    MotionCaches caches;
    std::vector<MbInfo> mbInfo;  // per macroblock address
    std::vector<SavedIntraModes> savedIntraModes;
    SliceNumberMap sliceNumbers;
    PictureMotion motion;
    const DequantTables* dequant = nullptr;  // the tables of the slice's parameter sets
    // Per list: the entries the reference list holds and the RefPicId of each (what a reference index
    // selects).
    std::array<int32_t, 2> refListSize = {};
    std::array<const int32_t*, 2> refPicIds = {};
    // Set up with the neighbour caches: the blocks left of the current 4x4 rows 0-3 and the row above (in
    // MBAFF frames as clause 6.4.12.2 chooses them), for the readers' own neighbour-dependent values.
    std::array<NeighbourBlock, 4> leftBlocks = {};
    NeighbourBlock aboveBlock;
    int32_t p8x8ref0 = 0;             // the current P_8x8 macroblock reads no list-0 reference indices
    int32_t transform8x8Allowed = 0;  // transform_size_8x8_flag may follow the coded_block_pattern
    int32_t error = 0;                // a value met in this slice could not be used
};

// Sizes the picture-wide records for pictures of this geometry (frames, fields and MBAFF frames alike).
void AllocateMbContext(MbContext& context, const SliceGeometry& geometry);
// A picture starts: no macroblock of it has been decoded.
void StartPictureMbs(MbContext& context);
// A slice of the current picture starts: its macroblocks get a new slice number.
void StartSliceMbs(MbContext& context);
// A macroblock starts, before ReadMbType: its record forgets what an earlier picture left in it and takes
// the slice's running QP and loop-filter settings; the 8x8 transform is allowed when the picture parameter
// set enables it.
MbInfo& StartMacroblock(MbContext& context, int32_t mbAddr);
// Whether transform_size_8x8_flag may follow the coded_block_pattern of a B_8x8 or P_8x8 macroblock (7.3.5):
// only when no sub-macroblock is split below 8x8, and direct ones only with direct_8x8_inference_flag.
bool Transform8x8AllowedWithSubMbs(const MbInfo& mb, int32_t direct_8x8_inference_flag);
