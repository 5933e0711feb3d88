// Intra_16x16 prediction (vertical, horizontal, DC, plane).
#include <cstring>

#include "h264/pipeline/IntraPrediction.h"
#include "h264/pipeline/PixelArithmetic.h"

namespace {

void Fill(uint8_t* dst, int32_t stride, int32_t value) {
    for (int y = 0; y < 16; ++y)
        std::memset(dst + y * stride, value, 16);
}

// Both borders are summed whatever the masks say, so the samples above and to the left must be
// readable memory; availability only decides which sums count.
int32_t Dc(const uint8_t* dst, int32_t stride, const IntraAvailability& available) {
    const bool top = AvailableAt(available.top, 0);
    // The left side counts when both halves may be used (they differ only in MBAFF frames).
    const bool left = AvailableAt(available.left, 0) && AvailableAt(available.left, 8);
    int32_t sumTop = 0, sumLeft = 0;
    for (int i = 0; i < 16; ++i) {
        sumTop += dst[i - stride];
        sumLeft += dst[i * stride - 1];
    }
    // Both sides give 32 samples: a top row of 100s and a left column of 50s yield (1600 + 800 +
    // 16) >> 5 = 75. One side alone has 16 samples, hence the shift by 4.
    if (top && left) return (sumTop + sumLeft + 16) >> 5;
    if (top) return (sumTop + 8) >> 4;
    if (left) return (sumLeft + 8) >> 4;
    return 128;
}

void Plane(uint8_t* dst, int32_t stride) {
    const uint8_t* above = dst - stride;
    int32_t h = 0, v = 0;
    for (int i = 0; i < 8; ++i) {
        h += (i + 1) * (above[8 + i] - above[6 - i]);                            // above[-1] is p[-1, -1]
        v += (i + 1) * (dst[(8 + i) * stride - 1] - dst[(6 - i) * stride - 1]);  // row -1 is the corner
    }
    const int32_t b = (5 * h + 32) >> 6, c = (5 * v + 32) >> 6;
    const int32_t a = 16 * (dst[15 * stride - 1] + above[15]);
    // The prediction is (a + b (x - 7) + c (y - 7) + 16) >> 5. This is that sum at x = y = 0; the
    // loops then add c per row and b per column. A flat border of 100 gives b = c = 0 and (3200 +
    // 16) >> 5 = 100.
    int32_t rowStart = a + 16 - 7 * b - 7 * c;
    for (int y = 0; y < 16; ++y, rowStart += c) {
        int32_t value = rowStart;
        for (int x = 0; x < 16; ++x, value += b)
            dst[y * stride + x] = Clip1(value >> 5);
    }
}

}  // namespace

void PredictIntra16x16(uint8_t* dst, int32_t stride, const IntraAvailability& available, int32_t mode) {
    switch (mode) {
        case 0:
            for (int y = 0; y < 16; ++y)
                std::memcpy(dst + y * stride, dst - stride, 16);
            break;
        case 1:
            for (int y = 0; y < 16; ++y)
                std::memset(dst + y * stride, dst[y * stride - 1], 16);
            break;
        case 2:
            Fill(dst, stride, Dc(dst, stride, available));
            break;
        // Every value other than 0, 1 and 2 is predicted as plane.
        default:
            Plane(dst, stride);
            break;
    }
}
