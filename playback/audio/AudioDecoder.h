// The audio decoder record the MPEG stream reader holds: one AC-3 or MPEG-audio decoder behind one Decode
// call that appends 16-bit stereo pairs to the caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "playback/audio/Ac3Decoder.h"

class MpegAudioDecoder;

struct AudioDecoder {
    static constexpr int kTypeAc3 = 0;
    static constexpr int kTypeMpegAudio = 1;

    int type = -1;
    // After an MPEG-audio call: stereo pairs before the first frame whose header lay in that call's input.
    // After an AC-3 call: 0 (the AC-3 decoder keeps its own value, Ac3Decoder::FirstFrameOffset).
    int firstFrameOffset = 0;
    std::unique_ptr<Ac3Decoder> ac3;
    std::unique_ptr<MpegAudioDecoder> mpegAudio;

    AudioDecoder();
    ~AudioDecoder();
    AudioDecoder(AudioDecoder&&) noexcept;
    AudioDecoder& operator=(AudioDecoder&&) noexcept;

    // Empties the record and makes the decoder of the type (0 AC-3, 1 MPEG audio; other types get none).
    static AudioDecoder& Create(int type, AudioDecoder& record);
    // Decodes the input into output; the result is the byte count the caller may take as written (the whole
    // capacity when a frame did not fit: the caller then drops its buffered samples).
    static int Decode(const std::uint8_t* input, std::size_t length, int capacity, AudioDecoder& record,
                      std::uint8_t* output);
};
