// The tables of ISO/IEC 11172-3 and 13818-3 the MPEG-audio decoder needs: bit rates, the Layer II allocation
// tables (B.2a to B.2d, and B.1 of the lower sampling frequencies) and the synthesis window.
#pragma once

#include <array>
#include <cstdint>

namespace mpa {

struct SubbandAllocation {
    int bits = 0;                            // bits of the allocation code
    std::array<std::uint16_t, 16> levels{};  // quantizer levels of each code; 0 for no samples
};

struct AllocationTable {
    int sblimit = 0;
    std::array<SubbandAllocation, 32> subbands{};
};

extern const AllocationTable kTableA;
extern const AllocationTable kTableB;
extern const AllocationTable kTableC;
extern const AllocationTable kTableD;
extern const AllocationTable kTableLsf;

// kbit/s of a bit-rate index; 0 for free format and the forbidden index 15.
int BitRateKbps(bool lowSamplingFrequency, int layer, int index);
// The Layer II table for a frame, or null for a rate and mode the standard does not allow (single-channel
// rates above 192 kbit/s are decoded with the tables of the highest listed rates).
const AllocationTable* SelectLayer2Table(bool lowSamplingFrequency, int sampleRate, int bitRateKbps,
                                         int channels);

extern const std::array<std::int32_t, 512> kSynthesisWindow;

}  // namespace mpa
