// Intra chroma prediction of the two 8x8 blocks of a 4:2:0 macroblock.
#include <cstring>

#include "h264/pipeline/IntraPrediction.h"
#include "h264/pipeline/PixelArithmetic.h"

namespace {

void Horizontal(uint8_t* dst, int32_t stride) {
    for (int y = 0; y < 8; ++y)
        std::memset(dst + y * stride, dst[y * stride - 1], 8);
}

void Vertical(uint8_t* dst, int32_t stride) {
    for (int y = 0; y < 8; ++y)
        std::memcpy(dst + y * stride, dst - stride, 8);
}

void Plane(uint8_t* dst, int32_t stride) {
    const uint8_t* above = dst - stride;
    int32_t h = 0, v = 0;
    // The differences are taken around x = 3 and y = 3. At i = 3 both lines subtract the corner
    // sample, since above[-1] and row -1 of the left column are the same sample.
    for (int i = 0; i < 4; ++i) {
        h += (i + 1) * (above[4 + i] - above[2 - i]);
        v += (i + 1) * (dst[(4 + i) * stride - 1] - dst[(2 - i) * stride - 1]);
    }
    // b and c are 32 times the slope per sample. If the row above rises by 4 per sample from the
    // corner, h = 240 and b = (8160 + 32) >> 6 = 128, which the final shift by 5 turns back into
    // 4.
    const int32_t b = (34 * h + 32) >> 6, c = (34 * v + 32) >> 6;
    const int32_t a = 16 * (dst[7 * stride - 1] + above[7]);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            dst[y * stride + x] = Clip1((a + b * (x - 3) + c * (y - 3) + 16) >> 5);
}

// The DC of each 4x4 quarter by the availability of the top (T), the left rows 0-3 (LU) and 4-7 (LL).
template <bool T, bool LU, bool LL>
void Dc(uint8_t* dst, int32_t stride) {
    int32_t sT0 = 0, sT1 = 0, sL0 = 0, sL1 = 0;
    for (int i = 0; i < 4; ++i) {
        // The flags are template constants, so a border that is not available is never read; its
        // sums stay 0 and are not used below.
        if (T) {
            sT0 += dst[i - stride];
            sT1 += dst[4 + i - stride];
        }
        if (LU) sL0 += dst[i * stride - 1];
        if (LL) sL1 += dst[(4 + i) * stride - 1];
    }
    // Only the upper left and lower right quarters average two borders. With 100s above and 50s at
    // the left, the upper left is (400 + 200 + 4) >> 3 = 75.
    const int32_t upperLeft = T && LU ? (sT0 + sL0 + 4) >> 3 : T ? (sT0 + 2) >> 2 : LU ? (sL0 + 2) >> 2 : 128;
    // This quarter touches only the top border, so the top wins and the left rows 0-3 are the
    // fallback. The lower left quarter is the mirror case: its own left rows first, then the top.
    const int32_t upperRight = T ? (sT1 + 2) >> 2 : LU ? (sL0 + 2) >> 2 : 128;
    const int32_t lowerLeft = LL ? (sL1 + 2) >> 2 : T ? (sT0 + 2) >> 2 : 128;
    const int32_t lowerRight = T && LL ? (sT1 + sL1 + 4) >> 3
                               : T     ? (sT1 + 2) >> 2
                               : LL    ? (sL1 + 2) >> 2
                                       : 128;
    for (int y = 0; y < 8; ++y) {
        std::memset(dst + y * stride, y < 4 ? upperLeft : lowerLeft, 4);
        std::memset(dst + y * stride + 4, y < 4 ? upperRight : lowerRight, 4);
    }
}

// The kernel is a template argument, so each instance is an ordinary function that fits
// IntraChromaKernel.
template <void (*predict)(uint8_t*, int32_t)>
void BothComponents(uint8_t* cb, uint8_t* cr, int32_t stride) {
    predict(cb, stride);
    predict(cr, stride);
}

}  // namespace

// The order must match IntraChromaKernelIndex. DC with the top and only the lower left rows gives
// 3 + 4 + 0 + 1 = 8, which has to be Dc<true, false, true>.
const std::array<IntraChromaKernel, 11> kIntraChromaKernels = {BothComponents<Horizontal>,
                                                               BothComponents<Vertical>,
                                                               BothComponents<Plane>,
                                                               BothComponents<Dc<false, false, false>>,
                                                               BothComponents<Dc<false, false, true>>,
                                                               BothComponents<Dc<false, true, false>>,
                                                               BothComponents<Dc<false, true, true>>,
                                                               BothComponents<Dc<true, false, false>>,
                                                               BothComponents<Dc<true, false, true>>,
                                                               BothComponents<Dc<true, true, false>>,
                                                               BothComponents<Dc<true, true, true>>};
