// The AVX2 cores of the ordinary edge filters: sixteen luma lines across an edge at once, or eight chroma
// lines of Cb and of Cr, one per 16-bit lane. Only a declaration: its file is compiled for AVX2, and the
// vector edge filters call it only where the processor has AVX2 (AddVectorEdgeFilters).
#pragma once

#include <cstddef>
#include <cstdint>

// Sixteen lines from q0, the next line lineStep bytes on; across the edge samples lie acrossStep apart (1
// for a vertical edge, the pitch for a horizontal one). bS and tC0 per line; alpha and beta of the edge.
// The samples equal those of the plain luma filter.
// Whether this build has the AVX2 form (only x86-64 builds compile its file for AVX2).
bool EdgeFiltersAvx2Built();
void FilterSixteenLumaLinesAvx2(uint8_t* q0, ptrdiff_t lineStep, ptrdiff_t acrossStep, const int16_t* bS,
                                const int16_t* tc0, int32_t alpha, int32_t beta);
// Eight lines of Cb from cb and of Cr from cr (two per segment) with the same indices: bS and tC0 per line
// (eight values each, for both planes), alpha and beta of the edge. The samples equal those of the plain
// chroma filter.
void FilterChromaPlanesAvx2(uint8_t* cb, uint8_t* cr, ptrdiff_t lineStep, ptrdiff_t acrossStep,
                            const int16_t* bS, const int16_t* tc0, int32_t alpha, int32_t beta);
