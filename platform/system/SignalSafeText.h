// Text built in a fixed buffer with async-signal-safe code only (no allocation, no locale, no stdio), and
// written with write(2): what a crash handler may use after the process has started to fail.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::signal_safe {

// Writes every byte, retrying short and interrupted writes. False when a write failed.
bool WriteAll(int fd, const char* data, std::size_t size);
std::size_t Length(const char* text);
// Copies text into the destination (size bytes), cut and always terminated.
void CopyText(char* destination, std::size_t size, const char* text);

class Text {
  public:
    Text(char* buffer, std::size_t size) : buffer_(buffer), size_(size) { Clear(); }

    void Clear();
    Text& Add(const char* text);
    Text& AddDecimal(std::int64_t value);
    Text& AddHex(std::uintptr_t value);  // "0x" and lowercase digits
    // Two digits, zero-padded (for dates and times).
    Text& AddTwoDigits(unsigned value);
    // "YYYY-MM-DDTHH:MM:SSZ" for seconds since the epoch (UTC), or with compact=true "YYYYMMDD-HHMMSS".
    Text& AddUtcTime(std::int64_t secondsSinceEpoch, bool compact);

    const char* Data() const { return buffer_; }
    std::size_t Size() const { return length_; }
    bool Truncated() const { return truncated_; }

  private:
    char* buffer_;
    std::size_t size_;
    std::size_t length_ = 0;
    bool truncated_ = false;
};

}  // namespace platform::signal_safe
