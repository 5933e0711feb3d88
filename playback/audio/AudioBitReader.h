#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Reads bits most significant first from a bounded byte range. Reads past the end yield zero bits, so a
// truncated or hostile frame can never make the decoder read outside its buffer.
class AudioBitReader {
  public:
    AudioBitReader() = default;
    AudioBitReader(const std::uint8_t* data, std::size_t size) { Reset(data, size); }

    void Reset(const std::uint8_t* data, std::size_t size) {
        data_ = data;
        size_ = size;
        bytePos_ = 0;
        cache_ = 0;
        cacheBits_ = 0;
    }

    // The next n bits (0..32); zeros once the data is used up.
    std::uint32_t GetBits(int n) {
        if (n <= 0) return 0;
        if (cacheBits_ < n) Refill();
        const std::uint64_t value = cache_ >> (64 - n);
        cache_ <<= n;
        cacheBits_ -= n;
        return static_cast<std::uint32_t>(value);
    }

    // The next n bits (1..32) as a two's complement number: the cache's top bits shifted down arithmetically.
    std::int32_t GetSigned(int n) {
        assert(n >= 1 && n <= 32);
        if (cacheBits_ < n) Refill();
        const std::int64_t value = static_cast<std::int64_t>(cache_) >> (64 - n);
        cache_ <<= n;
        cacheBits_ -= n;
        return static_cast<std::int32_t>(value);
    }

    bool GetFlag() { return GetBits(1) != 0; }

    void Skip(std::size_t bits) {
        while (bits > 32) {
            GetBits(32);
            bits -= 32;
        }
        GetBits(static_cast<int>(bits));
    }

    // Bits consumed since the last Reset: the bytes taken into the cache less the bits still in it.
    std::size_t Position() const { return bytePos_ * 8 - static_cast<std::size_t>(cacheBits_); }
    bool Overrun() const { return Position() > size_ * 8; }

  private:
    void Refill() {
        if (bytePos_ + 8 <= size_) {
            // Eight bytes at once, big-endian; the whole bytes that fit are counted as read. The bits past
            // them are already the next bytes' bits, so the next refill ORs the same bits over them.
            std::uint64_t word;
            std::memcpy(&word, data_ + bytePos_, 8);
            cache_ |= __builtin_bswap64(word) >> cacheBits_;
            const int bytes = (63 - cacheBits_) >> 3;
            bytePos_ += static_cast<std::size_t>(bytes);
            cacheBits_ += bytes * 8;
            return;
        }
        // Near the end: whole bytes one at a time; missing bytes are zeros.
        while (cacheBits_ <= 56) {
            const std::uint64_t byte = bytePos_ < size_ ? data_[bytePos_] : 0;
            ++bytePos_;
            cache_ |= byte << (56 - cacheBits_);
            cacheBits_ += 8;
        }
    }

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t bytePos_ = 0;
    std::uint64_t cache_ = 0;
    int cacheBits_ = 0;
};
