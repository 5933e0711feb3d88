/*
 * Cuts an H.264 byte stream that arrives in pieces into NAL units at their start codes, and peeks
 * at the first slice header fields of a collected unit. The search keeps no state: the caller
 * passes the unit collected so far with each new piece and applies the returned counts. The slice
 * functions expect a unit that still has its start code and do not check its NAL type.
 */
#include "h264/front/CollectedNal.h"

#include <initializer_list>

size_t StartCodeLength(const uint8_t* unit, size_t size) {
    if (size >= 4 && unit[0] == 0 && unit[1] == 0 && unit[2] == 0 && unit[3] == 1) return 4;
    if (size >= 3 && unit[0] == 0 && unit[1] == 0 && unit[2] == 1) return 3;
    return 0;
}

// Reads an Exp-Golomb code: 00101 has two zeros and info bits 01, so the value is 4 - 1 + 1 = 4.
// At most 31 zeros are accepted, which keeps the value within 32 bits. On failure value is left
// untouched.
bool ReadUeAt(const uint8_t* bytes, size_t size, size_t bit, uint32_t& value) {
    auto bitAt = [&](size_t at) { return (bytes[at / 8] >> (7 - at % 8)) & 1; };
    int zeros = 0;
    for (;; ++zeros, ++bit) {
        if (bit >= 8 * size || zeros > 31) return false;
        if (bitAt(bit)) break;
    }
    ++bit;
    if (bit + static_cast<size_t>(zeros) > 8 * size) return false;
    uint64_t info = 0;
    for (int i = 0; i < zeros; ++i)
        info = (info << 1) | bitAt(bit++);
    value = static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + info);
    return true;
}

NalSearch FindNextNal(const uint8_t* collected, size_t collectedSize, const uint8_t* input, size_t size) {
    NalSearch search;
    if (size == 0) return search;
    auto endsWith = [&](std::initializer_list<uint8_t> tail) {
        if (collectedSize < tail.size()) return false;
        const uint8_t* at = collected + collectedSize - tail.size();
        for (uint8_t byte : tail)
            if (*at++ != byte) return false;
        return true;
    };
    // A unit holding just 0 0 0 1 also ends in 0 0 1; the minimum of 5 bytes keeps it from
    // matching its own prefix. The last number in each result counts the collected bytes that
    // belong to the new start code.
    if (collectedSize > 0) {
        // A start code whose first bytes ended the previous piece. The collected unit always begins with
        // 0 0 1, so a code that ends it must lie behind that prefix.
        if (collectedSize >= 5 && endsWith({0, 0, 1})) {
            search = {true, 0, 0, 3};
            return search;
        }
        if (size >= 2 && input[0] == 1 && collectedSize >= 5 && endsWith({0, 0})) {
            search = {true, 0, 1, 2};
            return search;
        }
        if (size >= 3 && input[0] == 0 && input[1] == 1 && collectedSize >= 4 && endsWith({0})) {
            search = {true, 0, 2, 1};
            return search;
        }
    }
    // A match needs one byte behind the start code. Input 65 00 00 01 41 gives append 1 and the
    // next unit at 4; without the 41 all four bytes are appended and the next call finds the code
    // in the tail.
    for (size_t i = 0; i + 4 <= size; ++i) {
        if (input[i] != 0 || input[i + 1] != 0) continue;
        if (input[i + 2] == 1) {
            search = {true, i, i + 3, 0};
            return search;
        }
        if (input[i + 2] == 0 && input[i + 3] == 1) {
            if (i + 4 >= size) break;  // the header comes with the next piece
            search = {true, i, i + 4, 0};
            return search;
        }
    }
    search.append = size;
    return search;
}

int32_t CollectedSliceType(const uint8_t* unit, size_t size) {
    const size_t header = StartCodeLength(unit, size);
    if (header == 0 || size <= header + 1) return -1;
    const uint8_t* payload = unit + header + 1;
    const size_t bytes = size - header - 1;
    uint32_t first = 0, type = 0;
    if (!ReadUeAt(payload, bytes, 0, first)) return -1;
    // ReadUeAt succeeded from bit 0, so a 1 bit exists and the loop below ends inside the payload.
    // Payload 0x88 gives bit 1, then 0001000, which is type 7.
    size_t bit = 0;
    // The bits first_mb_in_slice took: 2 × leading zeros + 1.
    while (!((payload[bit / 8] >> (7 - bit % 8)) & 1))
        ++bit;
    bit = 2 * bit + 1;
    if (!ReadUeAt(payload, bytes, bit, type) || type > 9) return -1;
    return static_cast<int32_t>(type);
}

// A leading 1 bit is the whole Exp-Golomb code for 0, so the slice begins at macroblock 0.
bool CollectedSliceStartsPicture(const uint8_t* unit, size_t size) {
    const size_t header = StartCodeLength(unit, size);
    return header != 0 && size > header + 1 && (unit[header + 1] & 0x80);
}
