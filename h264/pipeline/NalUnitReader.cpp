#include "h264/pipeline/NalUnitReader.h"

#include <algorithm>
#include <cstring>

int32_t FirstStartCode(const uint8_t* bytes, int32_t size) {
    for (int32_t i = 0; i + 2 < size; ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1) return i;
    }
    return std::max(size, 0);
}

int32_t AnnexbNALU::ExtractNext(NalUnit& unit) {
    const int32_t available = unit.bytesAvailable;
    if (available <= 0 || unit.data == nullptr) return available == 0 ? 0 : -1;
    uint8_t* bytes = unit.data;

    // The start code: at least two zero bytes, then the first non-zero byte (whatever its value).
    int32_t read = 0;
    while (read < available && bytes[read] == 0)
        ++read;
    if (read == available || read + 1 == available || read < 2) return -1;
    ++read;
    const int32_t headerOffset = read;

    int32_t write = 0;
    int zeros = 0;
    bool nextStartCode = false;
    while (read < available) {
        if (zeros == 0) {
            // A run up to the next zero byte holds neither a start code nor an emulation prevention byte: it
            // moves as a whole rather than byte by byte.
            const auto* zero = static_cast<const uint8_t*>(
                std::memchr(bytes + read, 0, static_cast<size_t>(available - read)));
            const auto run = static_cast<int32_t>((zero ? zero : bytes + available) - (bytes + read));
            if (run > 0) {
                if (write != read) std::memmove(bytes + write, bytes + read, static_cast<size_t>(run));
                read += run;
                write += run;
                continue;
            }
        }
        if (zeros == 2 && bytes[read] == 0x03) {  // emulation prevention: dropped
            ++read;
            zeros = 0;
            if (read == available) break;
        }
        const uint8_t byte = bytes[read];
        bytes[write] = byte;  // write never passes read, so the copy is safe in place
        if (zeros >= 2 && byte == 0x01) {
            nextStartCode = true;
            break;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        ++read;
        ++write;
    }

    int32_t consumed;
    if (nextStartCode) {
        // The copied 00 00 01 is taken off again; the next call begins at that prefix.
        std::memset(bytes + write - 2, 0, 3);
        unit.payloadSize = write - 2;
        consumed = read - 2;
    } else {
        // Zeros behind the payload, so a reader that loads ahead of its end sees zero bits.
        std::memset(bytes + write, 0, static_cast<size_t>(available - write));
        unit.payloadSize = write;
        consumed = available;
    }
    unit.headerOffset = headerOffset;
    const uint8_t header = bytes[0];
    unit.forbidden_zero_bit = header >> 7;
    unit.nal_ref_idc = (header >> 5) & 3;
    unit.nal_unit_type = header & 31;
    return consumed;
}
