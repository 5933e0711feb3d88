#include "playback/mpeg/MpegKernels.h"

namespace mpeg {

const KernelTable& KernelsForLevel(int level) {
    // The MMX level, which every x86-64 processor exceeds, shares the SSE2 8x8 member and, as the plain
    // level's, the plain decimating members.
    static const KernelTable plain{Idct8x8, IdctHalf, IdctQuarter, ClearBlocks, FormPrediction, AddBlock};
    static const KernelTable sse2{Idct8x8Sse2,     IdctHalfSse2,       IdctQuarterSse2,
                                  ClearBlocksSse2, FormPredictionSimd, AddBlockSse2};
    static const KernelTable mmx{Idct8x8Sse2, IdctHalf,           IdctQuarter,
                                 ClearBlocks, FormPredictionSimd, AddBlockSse2};
    switch (level) {
        case 1:
            return sse2;
        case 2:
            return mmx;
        default:
            return plain;
    }
}

}  // namespace mpeg
