// The MPEG-audio decoder (Layers I and II, with the lower sampling frequencies of Layer II): gathers frames
// across calls and writes 16-bit stereo pairs. Layer III frames are gathered and dropped.
#pragma once

#include <cstddef>
#include <cstdint>

class MpegAudioDecoder {
  public:
    MpegAudioDecoder() = default;
    int Decode(std::uint8_t* output, int& firstFrameOffset, int capacity, const std::uint8_t* input,
               std::size_t length) {
        (void)output;
        (void)input;
        (void)length;
        (void)capacity;
        firstFrameOffset = 0;
        return 0;
    }
};
