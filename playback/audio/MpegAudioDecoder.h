// The MPEG-audio decoder (Layers I and II, with the lower sampling frequencies of Layer II): finds and
// gathers frames across calls and writes 16-bit stereo pairs. Layer III frames are gathered and dropped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "playback/audio/AudioBitReader.h"
#include "playback/audio/MpegAudioSynth.h"

struct MpegAudioHeader {
    bool lowSamplingFrequency = false;
    int layer = 0;
    bool crcPresent = false;
    int bitRateIndex = 0;
    int bitRateKbps = 0;
    int sampleRateIndex = 0;
    int sampleRate = 0;
    bool padding = false;
    int mode = 0;
    int modeExtension = 0;
    int channels = 0;
    int frameLength = 0;
};

class MpegAudioDecoder {
  public:
    static constexpr int kMaxPairs = 1152;

    MpegAudioDecoder();

    void Init();
    // Appends the frames the input completes; returns bytes written, or the capacity when a frame did not
    // fit.
    int Decode(std::uint8_t* output, int& firstFrameOffset, int capacity, const std::uint8_t* input,
               std::size_t length);

    static bool IsHeader(const std::uint8_t bytes[4]);
    static MpegAudioHeader ParseHeader(const std::uint8_t bytes[4]);
    const MpegAudioHeader& Header() const { return header_; }

  private:
    enum class Gathered { None, Frame, Stop };
    Gathered GatherFrame(const std::uint8_t*& pos, const std::uint8_t* end, int& firstFrameOffset);
    void DecodeLayer1();
    bool DecodeLayer2();
    void SynthesizeGroup(const std::array<std::array<float, 32>, 2>& values, int pairOffset);

    // The last four bytes seen, first byte in the low-order byte; 0x88888888 is never a header.
    std::uint32_t register_ = 0x88888888;
    MpegAudioHeader header_;
    std::array<std::uint8_t, 4096> frame_{};
    int pending_ = 0;
    bool framePending_ = false;
    AudioBitReader bits_;
    // Digits of every grouped code, least significant first, centred (-1..1, -2..2, -4..4). Codes past the
    // valid ones keep their digits too, so no code from a stream indexes outside.
    std::array<std::array<std::int8_t, 3>, 32> group3_{};
    std::array<std::array<std::int8_t, 3>, 128> group5_{};
    std::array<std::array<std::int8_t, 3>, 1024> group9_{};
    std::array<float, 64> scaleFactors_{};
    MpegAudioSynth synth_;
    std::array<std::int16_t, kMaxPairs * 2> pcm_{};
    int pairs_ = 0;
    int outputValues_ = 0;
    bool firstHeaderOfCall_ = true;
};
