#include <cassert>

#include "h264/pipeline/CabacParser.h"
#include "h264/pipeline/CabacTables.h"

namespace {

// UEGk suffixes longer than this carry no value a stream can hold (coefficient levels and mvd stay far
// below 2^24).
constexpr int kExpGolombPrefixLimit = 24;

}  // namespace

void CABAC_Parser::InitDecodingEngine(BitReader& reader) {
    ByteAlign(reader);
    r_.range = 510;
    offset_ = GetBits(9, reader);
}

int CABAC_Parser::DecodeStreamDecision(BitReader& reader, uint8_t& state) {
    const auto s = static_cast<uint8_t>(state & 0xFE);
    const uint32_t rLps = CabacRegisters::RangeLps(s, r_.range);
    r_.range -= rLps;
    if (offset_ < r_.range) {
        state = kCabacNextState[s + 1];
        if (r_.range < 256) {
            r_.range <<= 1;
            offset_ = offset_ << 1 | GetBits(1, reader);
        }
    } else {
        offset_ -= r_.range;
        r_.range = rLps;
        state = kCabacNextState[s];
        const int n = kCabacRenormShift[rLps];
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

void CABAC_Parser::LoadWindow(const BitReader& reader) {
    assert(!windowActive_);
    r_.start = reader.start;
    r_.limit = reader.limit;
    r_.next = reader.next;
    r_.count = reader.bits;
    if (r_.count + 9 > 32) {  // give back the two bytes the reader loaded last
        r_.next -= 2;
        r_.count -= 16;
    }
    r_.window = (r_.count > 0 ? reader.window >> (32 - r_.count) : 0u) + (offset_ << r_.count);
    r_.Refill();
    windowActive_ = true;
}

void CABAC_Parser::StoreWindow(BitReader& reader) {
    assert(windowActive_ && r_.count >= 1);
    offset_ = r_.window >> r_.count;
    r_.window <<= 32 - r_.count;
    if (r_.count < 16) {
        const uint32_t pair = r_.LoadByte(r_.next) << 8 | r_.LoadByte(r_.next + 1);
        r_.window |= pair << (16 - r_.count);
        r_.count += 16;
        r_.next += 2;
    }
    reader.window = r_.window;
    reader.next = r_.next;
    reader.bits = r_.count;
    windowActive_ = false;
}

uint32_t CabacRegisters::ExpGolombBypass(int k, bool& overrun) {
    uint32_t sum = 0;
    for (;;) {
        Refill();
        if (!Bypass()) break;
        sum += 1u << k;
        ++k;
        if (k >= kExpGolombPrefixLimit) {
            overrun = true;
            return sum;
        }
    }
    uint32_t bits = 0;
    for (int i = k - 1; i >= 0; --i) {
        Refill();
        bits |= static_cast<uint32_t>(Bypass()) << i;
    }
    return sum + bits;
}

uint32_t CABAC_Parser::DecodeExpGolombBypass(int k) {
    return r_.ExpGolombBypass(k, codeOverrun_);
}
