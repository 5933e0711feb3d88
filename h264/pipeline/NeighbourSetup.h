// The part of SetupNeighbours that every syntax reader shares: the macroblock's position and neighbour
// availability (same slice through the slice-number map), the intra availability masks, the intra-mode cache
// and the motion-vector and reference-index caches, for frame and field pictures and for MBAFF frames (where
// motion of a neighbour of the other frame/field kind is scaled, 8.4.1.3 of ISO/IEC 14496-10). Each reader
// adds its own entropy caches afterwards.
#pragma once

#include <cstdint>

struct MbContext;

// For the macroblock at work.CurrMbAddr of interpreted kind `kind`, in a frame or field picture.
void SetupNeighbourCaches(MbContext& context, int32_t kind);
// The same in an MBAFF frame; the pair's top macroblock already holds the pair's fieldFlag.
void SetupNeighbourCachesMbaff(MbContext& context, int32_t kind);

// Keeps the intra modes of the current I_NxN macroblock's right column and bottom row (from the intra-mode
// cache) for the macroblocks to its right and below.
void SaveIntraModes(MbContext& context);
