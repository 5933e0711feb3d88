// The inverse DCT family of the MPEG-1/2 video decoder: the full 8x8 transform the decimating 4x4 and 2x2
// ones that reduced-scale decoding uses, and the shared clip table, each in a plain and an SSE2 member.
#pragma once

#include <cstdint>

namespace mpeg {

using IdctKernel = void (*)(std::int16_t* block);

void Idct8x8(std::int16_t* block);
void IdctHalf(std::int16_t* block);
void IdctQuarter(std::int16_t* block);
void Idct8x8Sse2(std::int16_t* block);
void IdctHalfSse2(std::int16_t* block);
void IdctQuarterSse2(std::int16_t* block);

}  // namespace mpeg
