// Resampling of whole pictures, from a block or from a source that delivers its rows one at a time. Each
// operation is a table indexed by the CPU SIMD level: [0] portable, [1] SSE2, [2] MMX-class.
#pragma once

#include <cstdint>

class CImgBlock;
class CYUV;

// The row record a row source fills: one buffer for RGB rows, three for YUV rows.
struct RgbRowRecord {
    uint8_t* row;
};
struct YuvRowRecord {
    uint8_t* y;
    uint8_t* u;
    uint8_t* v;
};
// Makes the record's buffers hold source row `rowIndex`. Called with non-decreasing indexes and once more at
// the end with sourceHeight - 1 so the source can consume its remaining rows.
using RgbRowSource = void (*)(void* context, RgbRowRecord* record, int rowIndex);
using YuvRowSource = void (*)(void* context, YuvRowRecord* record, int rowIndex);
// Chroma samples in each U and V row a YUV row source delivers: the source width, or for targets with
// half-width chroma its half, never below one sample (a source one pixel wide still has its colour).
int DeliveredChromaWidth(bool halfWidthChroma, int sourceWidth);

// 1 when the target was drawn; 0 when a block gave no pixels, a depth cannot be handled, or scratch memory
// could not be had (the target is then left unchanged).
using ResampleRgbBlockKernel = int (*)(CImgBlock* target, CImgBlock* source);
using ResampleRgbRowsKernel = int (*)(int sourceWidth, int sourceHeight, CImgBlock* target,
                                      RgbRowSource source, void* context);
using ResampleYuvRowsKernel = int (*)(int sourceWidth, int sourceHeight, CYUV* target, YuvRowSource source,
                                      void* context);
using ResampleYuvBlockKernel = int (*)(CYUV* target, CYUV* source);

// Level 0 nearest neighbour; levels 1 and 2 fixed-point area average for reductions, linear for enlargements.
extern const ResampleRgbBlockKernel g_resampleRgbBlock[3];
extern const ResampleRgbRowsKernel g_resampleRgbRows[3];
// Levels 0 and 2 exact area average in doubles; level 1 fixed-point area average.
extern const ResampleYuvRowsKernel g_resampleYuvRows[3];
extern const ResampleYuvBlockKernel g_resampleYuvBlock[3];

// Shorthands through the cached CPU level.
int ResampleRgbBlock(CImgBlock* target, CImgBlock* source);
int ResampleYuvBlock(CYUV* target, CYUV* source);
