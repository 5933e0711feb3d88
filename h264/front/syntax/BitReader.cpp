#include "h264/front/syntax/BitReader.h"

#include <bit>

using bit_reader_detail::LoadByte;
using bit_reader_detail::Remove;

uint32_t bit_reader_detail::ReadLongUE(BitReader& r) {
    int zeros = 0;
    for (;;) {
        const int run = CountLeadingZeros(r.window);  // the top 16 bits are always valid
        Remove(r, run);
        zeros += run;
        if (run < 16) break;
        if (zeros > 31) {
            r.badCode = true;
            return 0xFFFFFFFFu;
        }
    }
    if (zeros > 31) {
        r.badCode = true;
        return 0xFFFFFFFFu;
    }
    Remove(r, 1);  // the 1 that ends the prefix
    uint32_t info = 0;
    if (zeros > 16) {
        info = GetBits(zeros - 16, r) << 16;
        info |= GetBits(16, r);
    } else {
        info = GetBits(zeros, r);
    }
    return static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + info);
}

void InitBitReader(BitReader& reader, const uint8_t* start, int32_t size, int32_t limit) {
    reader.start = start;
    reader.size = size < 0 ? 0 : size;
    reader.limit = limit < 0 ? 0 : limit;
    reader.window = LoadByte(reader, 0) << 24 | LoadByte(reader, 1) << 16 | LoadByte(reader, 2) << 8 |
                    LoadByte(reader, 3);
    reader.next = 4;
    reader.bits = 32;
    reader.badCode = false;
}

bool InitBitReaderOnNalPayload(BitReader& reader, const uint8_t* payload, int32_t payloadSize) {
    int32_t end = payload ? payloadSize : 0;
    while (end > 1 && payload[end - 1] == 0)
        --end;
    if (end < 2) {
        InitBitReader(reader, nullptr, 0);
        return false;
    }
    InitBitReader(reader, payload + 1, end - 1, payloadSize - 1);
    return true;
}

void ByteAlign(BitReader& reader) {
    // Loads start at a 4-byte boundary and go on two bytes at a time, so the bits consumed are a whole
    // number of bytes exactly when the valid bits are.
    if (const int partial = reader.bits % 8) Remove(reader, partial);
}

uint32_t ReadUEShort(BitReader& reader) {
    if (reader.window >= (1u << 24)) {  // at most 7 leading zeros: a code of at most 15 bits
        const int zeros = std::countl_zero(reader.window);
        const uint32_t value = (reader.window >> (31 - 2 * zeros)) - 1;
        Remove(reader, 2 * zeros + 1);
        return value;
    }
    return bit_reader_detail::ReadLongUE(reader);
}
