// Wraps an RBSP into an Annex B NAL unit for the test streams: start code, NAL header byte, and an
// emulation-prevention byte after every two zero bytes that a byte of 0 to 3 follows (7.4.1 of ISO/IEC
// 14496-10).
#pragma once

#include <cstdint>
#include <vector>

namespace h264_test {

inline void AppendNalUnit(std::vector<uint8_t>& stream, int nal_ref_idc, int nal_unit_type,
                          const std::vector<uint8_t>& rbsp) {
    for (const uint8_t byte : {0, 0, 0, 1})
        stream.push_back(byte);
    stream.push_back(static_cast<uint8_t>((nal_ref_idc << 5) | nal_unit_type));
    int zeros = 0;
    for (const uint8_t byte : rbsp) {
        if (zeros >= 2 && byte <= 3) {
            stream.push_back(3);
            zeros = 0;
        }
        stream.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
}

}  // namespace h264_test
