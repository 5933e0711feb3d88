// Writes bit strings and Exp-Golomb codes for the reader tests, by the definitions of 9.1 of
// ISO/IEC 14496-10 (written independently of the reader: a loop over the code's bits).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class BitWriter {
  public:
    void Bits(uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i)
            Bit(static_cast<int>((value >> i) & 1));
    }
    void Bit(int bit) {
        if (used_ % 8 == 0) bytes_.push_back(0);
        if (bit) bytes_.back() |= static_cast<uint8_t>(0x80 >> (used_ % 8));
        ++used_;
    }
    // A string of '0' and '1' (other characters ignored).
    void Pattern(const std::string& bits) {
        for (char c : bits)
            if (c == '0' || c == '1') Bit(c - '0');
    }
    void UE(uint64_t value) {  // codeNum = 2^z - 1 + info
        int zeros = 0;
        while ((uint64_t{2} << zeros) - 1 <= value)
            ++zeros;
        Bits(0, zeros);
        Bits(value + 1, zeros + 1);
    }
    void SE(int64_t value) { UE(value > 0 ? uint64_t(2 * value - 1) : uint64_t(-2 * value)); }
    // rbsp_trailing_bits: the stop bit, then zeros to the byte boundary.
    void Trailing() {
        Bit(1);
        while (used_ % 8)
            Bit(0);
    }
    int64_t BitCount() const { return used_; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
    int64_t used_ = 0;
};
