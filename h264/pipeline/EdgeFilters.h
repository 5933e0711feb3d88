// The sample filters of the deblocking filter (ISO/IEC 14496-10, 8.7.2.3 for bS < 4 and 8.7.2.4 for bS 4) on
// 8-bit 4:2:0 pictures, as the table of edge filters that the loop filters call: four ordinary edge filters
// with one bS per 4-sample segment, and four for the mixed frame/field left edges of MBAFF frames with one
// bS per luma row and two parameter pairs.
#pragma once

#include <cstdint>

// The indices handed to every edge filter, each 0..51. The mixed-edge filters read the record as two
// (indexA, indexB) pairs for the two neighbouring macroblocks, pair 0 first.
struct EdgeParams {
    int32_t lumaIndexA = 0, lumaIndexB = 0;
    int32_t chromaIndexA = 0, chromaIndexB = 0;
};

// q0 points at the first line's q0 sample; lines advance by pitch (vertical edges) or by 1 (horizontal
// edges, whose p samples lie pitch bytes apart). bS values are 0..4.
using LumaEdgeFilter = void (*)(uint8_t* q0, const uint8_t* bS, int32_t pitch, const EdgeParams& params);
// A chroma filter filters Cb and Cr alike; a null crQ0 filters the one plane at cbQ0.
using ChromaEdgeFilter = void (*)(uint8_t* cbQ0, uint8_t* crQ0, const uint8_t* bS, int32_t pitch,
                                  const EdgeParams& params);

struct DeblockKernels {
    LumaEdgeFilter LumaVerticalEdge = nullptr;        // 16 rows, bS[row / 4]
    LumaEdgeFilter LumaHorizontalEdge = nullptr;      // 16 columns, bS[column / 4]
    ChromaEdgeFilter ChromaVerticalEdge = nullptr;    // 8 rows of Cb and of Cr, bS[row / 2]
    ChromaEdgeFilter ChromaHorizontalEdge = nullptr;  // 8 columns of Cb and of Cr, bS[column / 2]
    // MBAFF left edges, bS[16]: a frame macroblock beside a field pair takes pair (row & 1) per luma row;
    // a field macroblock beside a frame pair takes pair 0 for its first 8 rows, pair 1 for the rest.
    LumaEdgeFilter LumaMixedEdgeFrameMb = nullptr;
    LumaEdgeFilter LumaMixedEdgeFieldMb = nullptr;
    // Chroma row i: bS[4 * (i >> 1) + (i & 1)] with pair (i & 1), or bS[2 * i] with pair (i >= 4).
    ChromaEdgeFilter ChromaMixedEdgeFrameMb = nullptr;
    ChromaEdgeFilter ChromaMixedEdgeFieldMb = nullptr;
};

// The table for a CPU with these feature flags (CpuFeatures.h); every form gives the plain form's samples.
DeblockKernels DeblockKernelsFor(uint32_t features);
// The plain forms only.
DeblockKernels PlainDeblockKernels();
