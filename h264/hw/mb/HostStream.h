// A host stream of the hardware path: a fixed-capacity byte area (the size of the accelerator buffer it is
// copied into) filled front to back by the record and residual writers. An append that does not fit is
// refused whole, so a stream never holds a partial record and never outgrows its buffer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace h264_hw {

class HostStream {
  public:
    explicit HostStream(std::size_t capacity) : bytes_(capacity) {}

    // `size` zeroed bytes at the end of the stream, or an empty span (and nothing appended) when they do not
    // fit.
    std::span<uint8_t> Append(std::size_t size) {
        if (size > bytes_.size() - fill_) return {};
        std::span<uint8_t> area(bytes_.data() + fill_, size);
        std::fill(area.begin(), area.end(), uint8_t{0});
        fill_ += size;
        return area;
    }
    std::span<const uint8_t> Contents() const { return {bytes_.data(), fill_}; }
    std::size_t Capacity() const { return bytes_.size(); }
    std::size_t Remaining() const { return bytes_.size() - fill_; }
    void Clear() { fill_ = 0; }

  private:
    std::vector<uint8_t> bytes_;
    std::size_t fill_ = 0;
};

inline void PutLe16(std::span<uint8_t> bytes, std::size_t at, uint32_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace h264_hw
