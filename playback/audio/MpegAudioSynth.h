// The polyphase synthesis filter bank of ISO/IEC 11172-3: 32 subband values per channel become 32 output
// samples through the matrixing, a 16-deep history and the 512-tap window.
#pragma once

#include <array>
#include <cstdint>

class MpegAudioSynth {
  public:
    MpegAudioSynth();

    // Values carry the factor 32,767, so the output is in 16-bit units: rounded (halves to even) and clipped.
    // Writes 32 samples `stride` apart. Each channel keeps its own history.
    void Synthesize(int channel, const std::array<float, 32>& subbands, std::int16_t* out, int stride);
    // Moves to the next slot once every channel of a time step is done.
    void Advance() { slot_ = (slot_ + 15) & 15; }

  private:
    // The 32-point DCT of the subband values (the only distinct values of the 64-value matrixing vector).
    void Dct32(const std::array<float, 32>& in, std::array<float, 32>& out) const;

    // Per channel and slot the 64-value vector, written twice so that any run of 16 slots is contiguous.
    std::array<std::array<std::array<float, 64>, 32>, 2> history_{};
    int slot_ = 0;
};
