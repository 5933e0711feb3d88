/*
 * Turns a raw NAL unit into a bit reader set on its payload. LoadNalUnit works on a copy, strips
 * the emulation prevention bytes in place and only then looks for the header, so the payload size
 * counts the stripped bytes. `*payload` points into `unit`, which must therefore stay alive and
 * unchanged while the pointer is used.
 */
#include "h264/hw/HwNalUnit.h"

#include <cstddef>

#include "h264/front/syntax/BitReader.h"

void RemoveEmulationPrevention(std::vector<uint8_t>& unit) {
    const std::size_t size = unit.size();
    std::size_t out = 0;
    int zeros = 0;
    for (std::size_t in = 0; in < size; ++in) {
        const uint8_t byte = unit[in];
        // The zero count restarts after a dropped byte, so 00 00 03 00 00 03 01 becomes 00 00 00
        // 00 01.
        if (zeros >= 2 && byte == 3 && in + 1 < size) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        unit[out++] = byte;
    }
    unit.resize(out);
}

int32_t FindNalHeader(const std::vector<uint8_t>& unit, HwNalHeader& header) {
    std::size_t i = 2;
    if (unit.size() < 3 || unit[0] != 0 || unit[1] != 0) return -1;
    while (i < unit.size() && unit[i] == 0)
        ++i;
    if (i + 1 >= unit.size() || unit[i] != 1) return -1;
    const uint8_t byte = unit[i + 1];
    if (byte > 0x80) return -1;
    header.nal_ref_idc = (byte >> 5) & 3;
    header.nal_unit_type = byte & 0x1F;
    return static_cast<int32_t>(i + 1);
}

bool LoadNalUnit(const uint8_t* data, int32_t size, std::vector<uint8_t>& unit, HwNalHeader& header,
                 BitReader& reader, const uint8_t** payload, int32_t* payloadSize) {
    if (!data || size < 4 || size > kMaxHwNalUnitBytes) return false;
    unit.assign(data, data + size);
    RemoveEmulationPrevention(unit);
    const int32_t at = FindNalHeader(unit, header);
    if (at < 0) return false;
    *payload = unit.data() + at;
    *payloadSize = static_cast<int32_t>(unit.size()) - at;
    InitBitReaderOnNalPayload(reader, *payload, *payloadSize);
    return true;
}
