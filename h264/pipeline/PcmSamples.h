// The samples of an I_PCM macroblock (7.3.5): byte-aligned, 8 bits each, into the coefficient storage.
#pragma once

#include <cstdint>

struct BitReader;

// Aligns the reader, then stores the 256 luma samples at samples[16 y + x], the 64 Cb samples at
// samples[256 + 16 y + x] and the 64 Cr samples at samples[264 + 16 y + x].
void ReadPcmSampleBytes(BitReader& reader, int16_t* samples);
