#include "playback/Deinterlace.h"

void BlendInterlacedRows(uint8_t* pixels, int stride, int rowBytes, int rows) {
    if (!pixels) return;
    // Top down: the line below is still the original when a line is blended.
    for (int y = 0; y + 1 < rows; ++y) {
        uint8_t* line = pixels + static_cast<int64_t>(y) * stride;
        const uint8_t* below = line + stride;
        for (int x = 0; x < rowBytes; ++x)
            line[x] = static_cast<uint8_t>((line[x] + below[x] + 1) / 2);
    }
}
