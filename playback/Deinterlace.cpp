#include "playback/Deinterlace.h"

#include <cstring>
#include <vector>

#include "core/services/CpuLevel.h"
#include "media/image/kernels/YuvConvert.h"

void BlendInterlacedRows(uint8_t* pixels, int stride, int rowBytes, int rows) {
    if (!pixels || rows <= 0 || rowBytes <= 0 || stride < rowBytes) return;
    // The shared kernel reads every source line after it has written the line above, so it works from a
    // copy of the lines.
    const size_t size = static_cast<size_t>(rows - 1) * stride + rowBytes;
    std::vector<uint8_t> source(pixels, pixels + size);
    g_blendAdjacentRows[CachedCpuSimdLevel()](pixels, source.data(), rowBytes, rows, stride);
}
