// The body of the audio decoders' harnesses: arbitrary bytes fed to a decoder in chunks whose size and output
// capacity the first two bytes choose, so that frames and headers split across calls and the output-full path
// are reached. Each call must report whole stereo pairs, or the whole capacity when a frame did not fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "playback/audio/AudioDecoder.h"

inline int FuzzAudioDecoder(int type, const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 20)) return 0;
    const std::size_t chunk = 1 + static_cast<std::size_t>(data[0]) * 37;
    const int capacity = 1 + static_cast<int>(data[1]) * 97;
    data += 2;
    size -= 2;
    AudioDecoder record;
    AudioDecoder::Create(type, record);
    std::vector<uint8_t> output(static_cast<std::size_t>(capacity));
    for (std::size_t pos = 0; pos < size; pos += chunk) {
        const std::size_t n = size - pos < chunk ? size - pos : chunk;
        const int written = AudioDecoder::Decode(data + pos, n, capacity, record, output.data());
        if (written < 0 || written > capacity || (written % 4 != 0 && written != capacity)) __builtin_trap();
    }
    return 0;
}
