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
    range_ = 510;
    offset_ = GetBits(9, reader);
}

int CABAC_Parser::DecodeStreamDecision(BitReader& reader, uint8_t& state) {
    const auto s = static_cast<uint8_t>(state & 0xFE);
    const uint32_t rLps = RangeLps(s, range_);
    range_ -= rLps;
    if (offset_ < range_) {
        state = kCabacNextState[s + 1];
        if (range_ < 256) {
            range_ <<= 1;
            offset_ = offset_ << 1 | GetBits(1, reader);
        }
    } else {
        offset_ -= range_;
        range_ = rLps;
        state = kCabacNextState[s];
        const int n = kCabacRenormShift[rLps];
        range_ <<= n;
        offset_ = offset_ << n | GetBits(n, reader);
    }
    return state & 1;
}

int CABAC_Parser::DecodeTerminate(BitReader& reader) {
    range_ -= 2;
    if (offset_ >= range_) return 1;
    if (range_ < 256) {
        range_ <<= 1;
        offset_ = offset_ << 1 | GetBits(1, reader);
    }
    return 0;
}

void CABAC_Parser::LoadWindow(const BitReader& reader) {
    assert(!windowActive_);
    start_ = reader.start;
    limit_ = reader.limit;
    next_ = reader.next;
    count_ = reader.bits;
    if (count_ + 9 > 32) {  // give back the two bytes the reader loaded last
        next_ -= 2;
        count_ -= 16;
    }
    window_ = (count_ > 0 ? reader.window >> (32 - count_) : 0u) + (offset_ << count_);
    Refill();
    windowActive_ = true;
}

void CABAC_Parser::StoreWindow(BitReader& reader) {
    assert(windowActive_ && count_ >= 1);
    offset_ = window_ >> count_;
    window_ <<= 32 - count_;
    if (count_ < 16) {
        const uint32_t pair = LoadByte(next_) << 8 | LoadByte(next_ + 1);
        window_ |= pair << (16 - count_);
        count_ += 16;
        next_ += 2;
    }
    reader.window = window_;
    reader.next = next_;
    reader.bits = count_;
    windowActive_ = false;
}

uint32_t CABAC_Parser::DecodeExpGolombBypass(int k) {
    uint32_t sum = 0;
    for (;;) {
        Refill();
        if (!DecodeBypass()) break;
        sum += 1u << k;
        ++k;
        if (k >= kExpGolombPrefixLimit) {
            codeOverrun_ = true;
            return sum;
        }
    }
    uint32_t bits = 0;
    for (int i = k - 1; i >= 0; --i) {
        Refill();
        bits |= static_cast<uint32_t>(DecodeBypass()) << i;
    }
    return sum + bits;
}
