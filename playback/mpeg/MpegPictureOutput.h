// Writing a decoded 4:2:0 picture into a caller's buffer as packed YUY2 or as planar I420 / YV12.
#pragma once

#include <cstdint>

#include "playback/mpeg/MpegKernels.h"

namespace mpeg {

// Y0 Cb Y1 Cr for each pixel pair; each chroma row serves two luma rows (chroma row bytes lumaRowBytes / 2).
void ConvertYuv420ToYuy2(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, int width,
                         int height, std::uint8_t* target, int targetRowBytes, int lumaRowBytes);

// stride == w: I420 (Y, then Cb at the next 16-byte boundary, then Cr likewise). Any other stride: YV12 rows
// of that pitch (Y rows, then Cr, then Cb, two chroma rows per target row).
void CopyPlanesToYv12(std::uint8_t* target, const Planes& planes, int w, int h, int stride);

}  // namespace mpeg
