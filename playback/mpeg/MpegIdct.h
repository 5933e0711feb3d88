// The inverse DCT family of the MPEG-1/2 video decoder: the full 8x8 transform the decimating 4x4 and 2x2
// ones that reduced-scale decoding uses, and the shared clip table. The 8x8 transform has an SSE2 member too.
#pragma once

#include <cstdint>

namespace mpeg {

using IdctKernel = void (*)(std::int16_t* block);

void Idct8x8(std::int16_t* block);
void IdctHalf(std::int16_t* block);
void IdctQuarter(std::int16_t* block);
void Idct8x8Sse2(std::int16_t* block);

}  // namespace mpeg
