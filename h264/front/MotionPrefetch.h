// Requests the motion lines that a macroblock a little ahead will touch: those of the current picture's
// motion rows and macroblock kinds that its parse will write, and in B slices those of the co-located
// picture that direct prediction will read. A picture's motion arrays were last used several pictures ago
// and are seldom still cached: stores that miss fill the store buffer and stall the parse behind them,
// loads that miss stall the direct derivation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "h264/front/DecodedPicture.h"
#include "h264/pipeline/PictureMotion.h"

// The macroblock at (mbX, mbY) of a frame or field picture without MBAFF, when it starts a group of four in
// its row (a line of vectors of four macroblocks when a row holds a whole number of lines): its rows of the
// current motion, written; and, when colocated is a frame of the same size, the co-located rows that direct
// prediction reads (rows 0 and 3 of the vectors, both reference-index rows). Reference identities cover
// eight macroblocks a line, reference indices and kinds 32 or more: they are asked for less often.
// Inlined on purpose: the compiler takes a called function whose only effects are prefetches for one
// without effects, and drops the call.
[[gnu::always_inline]] inline void PrefetchMacroblockMotion(const PictureMotion& current,
                                                            const uint8_t* currentKinds,
                                                            const DecodedPicture* colocated, int32_t mbAddr,
                                                            int32_t mbX, int32_t mbY) {
    if ((mbX & 3) != 0) return;
    const int32_t x4 = 4 * mbX, y4 = 4 * mbY, x8 = 2 * mbX, y8 = 2 * mbY;
    const bool eighth = (mbX & 7) == 0, thirtySecond = (mbX & 31) == 0;
    for (std::size_t l = 0; l < 2; ++l) {
        for (int32_t r = 0; r < 4; ++r)
            __builtin_prefetch(current.mv[l][y4 + r] + x4, 1);
        for (int32_t r = 0; eighth && r < 2; ++r)
            __builtin_prefetch(current.refId[l][y8 + r] + x8, 1);
        for (int32_t r = 0; thirtySecond && r < 2; ++r)
            __builtin_prefetch(current.refIdx[l][y8 + r] + x8, 1);
    }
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
