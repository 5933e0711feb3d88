// The vector forms (SSE2) of the four ordinary edge filters; each gives the plain form's samples.
#pragma once

#include "h264/pipeline/EdgeFilters.h"

// Replaces the ordinary edge filters of the table with their vector forms (nothing on builds without SSE2).
void AddVectorEdgeFilters(DeblockKernels& kernels);
