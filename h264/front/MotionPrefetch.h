// Requests the motion lines that a macroblock a little ahead will touch: the current picture's macroblock
// kinds that its parse will write, and in B slices the co-located picture's rows that direct prediction will
// read. A picture's motion arrays were last used several pictures ago and are seldom still cached: stores
// that miss fill the store buffer and stall the parse behind them, loads that miss stall the direct
// derivation. (The current picture's vector, identity and index rows are requested as each macroblock is
// reconstructed, on every path.)
#pragma once

#include <cstddef>
#include <cstdint>

#include "h264/front/DecodedPicture.h"

// The macroblock at (mbX, mbY) of a frame or field picture without MBAFF, when it starts a group of four in
// its row (a line of vectors of four macroblocks when a row holds a whole number of lines): when colocated is
// a frame of the same size, the co-located rows that direct prediction reads (rows 0 and 3 of the vectors,
// both reference-index rows). Reference indices and kinds cover 32 macroblocks or more a line: they are
// asked for less often.
// Inlined on purpose: the compiler takes a called function whose only effects are prefetches for one
// without effects, and drops the call.
[[gnu::always_inline]] inline void PrefetchMacroblockMotion(const uint8_t* currentKinds,
                                                            const DecodedPicture* colocated, int32_t mbAddr,
                                                            int32_t mbX, int32_t mbY) {
    if ((mbX & 3) != 0) return;
    const int32_t x4 = 4 * mbX, y4 = 4 * mbY, x8 = 2 * mbX, y8 = 2 * mbY;
    const bool thirtySecond = (mbX & 31) == 0;
    if (thirtySecond) __builtin_prefetch(currentKinds + mbAddr, 1);
    if (!colocated) return;
    for (std::size_t l = 0; l < 2; ++l) {
        __builtin_prefetch(colocated->Mv[l][y4] + x4, 0);
        __builtin_prefetch(colocated->Mv[l][y4 + 3] + x4, 0);
        for (int32_t r = 0; thirtySecond && r < 2; ++r)
            __builtin_prefetch(colocated->RefIdx[l][y8 + r] + x8, 0);
    }
    if (thirtySecond) {
        __builtin_prefetch(colocated->MbType.get() + mbAddr, 0);
        __builtin_prefetch(colocated->FieldMb[mbY] + mbX, 0);
    }
}
