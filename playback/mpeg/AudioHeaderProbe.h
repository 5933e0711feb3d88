// Reading the format of an audio stream from one frame header: MPEG audio (ISO/IEC 11172-3 and 13818-3) and
// AC-3 (ATSC A/52).
#pragma once

#include <cstddef>
#include <cstdint>

struct AudioHeaderInfo {
    int sampleRate = 0;  // Hz
    int layer = 0;       // MPEG audio 1-3; 0 for AC-3
    int bitRate = 0;     // kbit/s for MPEG audio, bit/s for AC-3
    int channels = 0;
};

// 12 sync bits set, a layer, a bit-rate index other than 15 and a sample-rate index other than 3.
bool IsMpegAudioHeader(std::uint32_t header);
AudioHeaderInfo ParseMpegAudioHeader(std::uint32_t header);

// Parses the AC-3 sync information and bit-stream information at the start of `bytes`; false when they are
// not an AC-3 header this system decodes.
bool ParseAc3Header(const std::uint8_t* bytes, std::size_t length, AudioHeaderInfo& info);
