// The vector forms (SSE2, and AVX2 for the luma edges) of the four ordinary edge filters; each gives the
// plain form's samples.
#pragma once

#include "h264/pipeline/EdgeFilters.h"

// Replaces the ordinary edge filters of the table with their vector forms (nothing on builds without SSE2):
// the luma ones with the AVX2 forms when `avx2` (the processor has it) and the build has them.
void AddVectorEdgeFilters(DeblockKernels& kernels, bool avx2);
