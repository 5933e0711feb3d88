// Preparing one NAL unit of the hardware path: the unit (start code first) is copied, its emulation
// prevention bytes are removed, and its header is read.
#pragma once

#include <cstdint>
#include <vector>

struct BitReader;

struct HwNalHeader {
    int32_t nal_ref_idc = 0;
    int32_t nal_unit_type = 0;
};

// Removes every 03 byte that follows two zero bytes, except one that ends the unit (a 00 00 03 in the last
// three bytes stays as it is).
void RemoveEmulationPrevention(std::vector<uint8_t>& unit);

// Finds the header after the start code (two zero bytes, any further zeros, then 01) and returns the index
// of the header byte, or -1 when there is no start code, no header byte, or the header byte is above 0x80.
// The unit's trailing zero bytes are not part of the payload.
int32_t FindNalHeader(const std::vector<uint8_t>& unit, HwNalHeader& header);

// All of it: copies the unit (at most kMaxHwNalUnitBytes) into `unit`, removes emulation prevention, reads
// the header and sets the reader on the payload behind it (the header byte at `payload`). False when the
// unit is refused.
inline constexpr int32_t kMaxHwNalUnitBytes = 64 << 20;
bool LoadNalUnit(const uint8_t* data, int32_t size, std::vector<uint8_t>& unit, HwNalHeader& header,
                 BitReader& reader, const uint8_t** payload, int32_t* payloadSize);
