#include <algorithm>
#include <bit>
#include <cassert>

#include "h264/pipeline/CabacParser.h"
#include "h264/pipeline/CabacTables.h"

namespace {

// UEGk suffixes longer than this carry no value a stream can hold (coefficient levels and mvd stay far
// below 2^24).
constexpr int kExpGolombPrefixLimit = 24;

}  // namespace

void CABAC_Parser::InitDecodingEngine(BitReader& reader) {
    windowActive_ = false;
    ByteAlign(reader);
    r_.range = 510;
    offset_ = GetBits(9, reader);
}

int CABAC_Parser::DecodeStreamDecision(BitReader& reader, uint8_t& state) {
    const uint32_t s = state;
    const uint32_t rLps = CabacRegisters::RangeLps(s, r_.range);
    r_.range -= rLps;
    if (offset_ < r_.range) {
        state = kCabacTables.nextMps[s];
        if (r_.range < 256) {
            r_.range <<= 1;
            offset_ = offset_ << 1 | GetBits(1, reader);
        }
    } else {
        offset_ -= static_cast<uint32_t>(r_.range);
        r_.range = rLps;
        state = kCabacTables.nextLps[s];
        const int n = kCabacTables.renormShift[rLps];
        r_.range <<= n;
        offset_ = offset_ << n | GetBits(n, reader);
    }
    return state & 1;
}

int CABAC_Parser::DecodeTerminate(BitReader& reader) {
    r_.range -= 2;
    if (offset_ >= r_.range) return 1;
    if (r_.range < 256) {
        r_.range <<= 1;
        offset_ = offset_ << 1 | GetBits(1, reader);
    }
    return 0;
}

uint32_t CabacSource::TakeNearLimit(int32_t at) const {
    uint32_t bytes = 0;
    for (int32_t i = at; i < at + 4; ++i)
        bytes = bytes << 8 | (i >= 0 && i < limit ? start[i] : 0u);
    return bytes;
}

void CABAC_Parser::LoadWindow(const BitReader& reader) {
    assert(!windowActive_ && reader.bits >= 16 && reader.bits <= 32);
    source_ = {reader.start, reader.next, reader.limit};
    r_.source = &source_;
    r_.count = reader.bits;
    r_.window = uint64_t{offset_} << r_.count | reader.window >> (32 - r_.count);
    r_.Refill();
    windowActive_ = true;
}

void CABAC_Parser::StoreWindow(BitReader& reader) {
    assert(windowActive_ && r_.count >= 1);
    offset_ = static_cast<uint32_t>(r_.window >> r_.count);
    // The reader holds 16..32 bits: whole bytes beyond 32 go back to the stream, and below 16 two more come.
    int32_t count = r_.count;
    int32_t next = source_.next;
    while (count > 32) {
        count -= 8;
        --next;
    }
    auto bits = static_cast<uint32_t>((r_.window >> (r_.count - count)) & ((uint64_t{1} << count) - 1))
                << (32 - count);
    if (count < 16) {
        const auto byteAt = [&](int32_t i) {
            return i >= 0 && i < source_.limit ? uint32_t{source_.start[i]} : 0u;
        };
        bits |= (byteAt(next) << 8 | byteAt(next + 1)) << (16 - count);
        count += 16;
        next += 2;
    }
    reader.window = bits;
    reader.next = next;
    reader.bits = count;
    windowActive_ = false;
}

// Bypass decoding shifts one stream bit into the offset and subtracts the range where it can: a binary long
// division of the offset with the stream bits appended by the range. So n bins at once are the digits of one
// quotient, and its remainder is the offset after them; taking only the first j digits consumes j bins.
uint32_t CabacRegisters::PeekBypassBins(int n) const {
    assert(n <= kBypassChunk && count >= n);
    // The offset (below the range, so below 2^9) with n bits appended stays below 2^25.
    const auto appended = static_cast<uint32_t>(window >> (count - n));
    return appended / static_cast<uint32_t>(range);
}

void CabacRegisters::SkipBypassBins(uint32_t quotient, int j) {
    count -= j;
    window -= (uint64_t{quotient} * range) << count;
}

uint32_t CabacRegisters::ExpGolombBypass(int k, bool& overrun) {
    uint32_t sum = 0;
    for (;;) {  // the unary prefix, a chunk of bins at a time
        Refill();
        const uint32_t bins = PeekBypassBins(kBypassChunk);
        const int ones = std::countl_one(bins << (32 - kBypassChunk));
        const int allowed = kExpGolombPrefixLimit - k;  // the 1 bin that brings k to the limit ends the code
        if (ones >= allowed) {
            SkipBypassBins(bins >> (kBypassChunk - allowed), allowed);
            overrun = true;
            return sum + (((1u << allowed) - 1) << k);
        }
        if (ones < kBypassChunk) {
            SkipBypassBins(bins >> (kBypassChunk - ones - 1), ones + 1);
            sum += ((1u << ones) - 1) << k;
            k += ones;
            break;
        }
        SkipBypassBins(bins, kBypassChunk);
        sum += ((1u << kBypassChunk) - 1) << k;
        k += kBypassChunk;
    }
    uint32_t bits = 0;
    while (k > 0) {  // the suffix of k bits, most significant first
        Refill();
        const int n = std::min(k, kBypassChunk);
        const uint32_t chunk = PeekBypassBins(n);
        SkipBypassBins(chunk, n);
        bits = bits << n | chunk;
        k -= n;
    }
    return sum + bits;
}

uint32_t CABAC_Parser::DecodeExpGolombBypass(int k) {
    return r_.ExpGolombBypass(k, codeOverrun_);
}
