// Reads the bits of one NAL unit payload (emulation-prevention bytes already removed), most significant bit
// first, through a 32-bit window refilled two bytes at a time, and the Exp-Golomb codes ue(v) and se(v).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

struct BitReader {
    const uint8_t* start = nullptr;  // first payload byte
    int32_t size = 0;                // payload bytes up to and including the last non-zero byte
    int32_t limit = 0;               // bytes that may be read at start; past them the reader sees zero bytes
    int32_t next = 0;                // index of the next two bytes to load
    uint32_t window = 0;   // unread bits, the next one in bit 31; the bits below the valid ones are 0
    int32_t bits = 0;      // valid bits in the window, 16 to 32 after every operation
    bool badCode = false;  // an Exp-Golomb code longer than 32 bits was met
};

// Sets the reader on bytes [start, start + limit); size is the payload length up to its stop bit (the last
// non-zero byte). A reader never loads a byte at or past limit.
void InitBitReader(BitReader& reader, const uint8_t* start, int32_t size, int32_t limit);
inline void InitBitReader(BitReader& reader, const uint8_t* start, int32_t size) {
    InitBitReader(reader, start, size, size);
}
// Sets the reader on the RBSP of a NAL unit payload (header byte first, emulation prevention removed): the
// bytes behind the header, up to and including the last non-zero byte, which holds the stop bit. False, with
// the reader on no bytes, when nothing but zeros follows the header.
bool InitBitReaderOnNalPayload(BitReader& reader, const uint8_t* payload, int32_t payloadSize);

namespace bit_reader_detail {

inline uint32_t LoadByte(const BitReader& r, int32_t index) {
    return index >= 0 && index < r.limit ? r.start[index] : 0u;
}

// Takes k <= 16 bits off the window and refills it once: with at least 16 valid bits before, one two-byte
// load brings it back to 16..32.
inline void Remove(BitReader& r, int k) {
    r.window = k >= 32 ? 0u : r.window << k;
    r.bits -= k;
    if (r.bits < 16) {
        const uint32_t pair = LoadByte(r, r.next) << 8 | LoadByte(r, r.next + 1);
        r.window |= pair << (16 - r.bits);
        r.bits += 16;
        r.next += 2;
    }
}

}  // namespace bit_reader_detail

// The next n bits, 0 <= n <= 16, as an unsigned value. Inline: the entropy decoders read most of their
// codes through it.
inline uint32_t GetBits(int n, BitReader& reader) {
    if (n <= 0) return 0;
    const uint32_t value = reader.window >> (32 - n);
    bit_reader_detail::Remove(reader, n);
    return value;
}
inline uint32_t GetBit(BitReader& reader) {
    return GetBits(1, reader);
}
void ByteAlign(BitReader& reader);
namespace bit_reader_detail {
// ue(v) of any length, from the reader's place on.
uint32_t ReadLongUE(BitReader& reader);
}  // namespace bit_reader_detail

// ue(v): exact for every code of up to 31 leading zeros (values up to 2^32 - 2). A longer code sets badCode
// and gives 0xFFFFFFFF. Inline up to codes of 9 bits: the macroblock layer reads most of its elements so.
inline uint32_t ReadUE(BitReader& reader) {
    if (reader.window >= (1u << 27)) {  // at most 4 leading zeros: a code of at most 9 bits
        const int length = 2 * std::countl_zero(reader.window) + 1;
        const uint32_t value = (reader.window >> (32 - length)) - 1;
        bit_reader_detail::Remove(reader, length);
        return value;
    }
    return bit_reader_detail::ReadLongUE(reader);
}
// ue(v) with a fast path for codes of up to 7 leading zeros (coded_block_pattern); exact for longer codes
// too.
uint32_t ReadUEShort(BitReader& reader);
// se(v) by Table 9-3 of ISO/IEC 14496-10.
inline int32_t ReadSE(BitReader& reader) {
    const uint32_t k = ReadUE(reader);
    // Table 9-3: codeNum k gives (-1)^(k+1) * Ceil(k / 2).
    return k & 1 ? static_cast<int32_t>((uint64_t{k} + 1) / 2) : -static_cast<int32_t>(k / 2);
}
// Leading zero bits of a 32-bit value, counting at most 16 (the reader's window always holds 16 bits).
// Inline: the CAVLC level prefix asks for it on every coefficient.
inline int CountLeadingZeros(uint32_t value) {
    return value >= 0x10000u ? std::countl_zero(value) : 16;
}

// Bits consumed since the start of the payload.
inline int64_t BitsConsumed(const BitReader& reader) {
    return int64_t{reader.next} * 8 - reader.bits;
}
// Sets the reader at `position` bits from the start of the payload (0 <= position <= 8 limit), as if it had
// read up to there: decoders that read a stretch of bits on their own hand the reader back its place.
// Inline: the CAVLC residual decoder does it after every block.
inline void SetBitPosition(BitReader& reader, int64_t position) {
    const auto byte = static_cast<int32_t>(position >> 3);
    const int shift = static_cast<int>(position & 7);
    uint32_t word = 0;
    if (byte >= 0 && byte + 4 <= reader.limit) {
        std::memcpy(&word, reader.start + byte, sizeof word);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
    } else {
        for (int k = 0; k < 4; ++k)
            word = word << 8 | bit_reader_detail::LoadByte(reader, byte + k);
    }
    reader.window = word << shift;  // the bits below the valid ones stay 0
    reader.bits = 32 - shift;
    reader.next = byte + 4;
}
// more_rbsp_data(): something other than the stop bit and trailing zeros remains. Inline, like
// ReaderOverrun: the macroblock loop asks after every macroblock.
inline bool MoreRbspData(const BitReader& reader) {
    return reader.next < reader.size || reader.window != 0x80000000u;
}
// True when a read went past the payload's stop-bit byte or met an impossible code: the values read are not
// the stream's.
inline bool ReaderOverrun(const BitReader& reader) {
    return reader.badCode || BitsConsumed(reader) > int64_t{reader.size} * 8;
}
