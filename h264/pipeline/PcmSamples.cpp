/*
 * Reads the raw 8-bit samples of one macroblock in bitstream order, luma first, then Cb, then Cr,
 * after moving the reader to a byte boundary.
 */
#include "h264/pipeline/PcmSamples.h"

#include <cstddef>
#include <initializer_list>

#include "h264/front/syntax/BitReader.h"

void ReadPcmSampleBytes(BitReader& reader, int16_t* samples) {
    ByteAlign(reader);
    for (std::size_t i = 0; i < 256; ++i)
        samples[i] = static_cast<int16_t>(GetBits(8, reader));
    // Both chroma blocks share rows of 16, Cr eight columns to the right: its row 1 starts at 264
    // + 16 = 280.
    for (std::size_t base : {std::size_t{256}, std::size_t{264}})
        for (std::size_t r = 0; r < 8; ++r)
            for (std::size_t c = 0; c < 8; ++c)
                samples[base + 16 * r + c] = static_cast<int16_t>(GetBits(8, reader));
}
