// A host-side byte stream of the hardware path: macroblock records or residual gathered for one batch and
// plane, copied in one block into an accelerator buffer of the same size. Appends never pass its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class HwHostStream {
  public:
    // Zero-filled room for `capacity` bytes; the fill count restarts at 0.
    void Allocate(std::size_t capacity) {
        bytes_.assign(capacity, 0);
        fill_ = 0;
    }
    std::size_t Capacity() const { return bytes_.size(); }
    std::size_t Fill() const { return fill_; }
    std::size_t Room() const { return bytes_.size() - fill_; }
    const uint8_t* Data() const { return bytes_.data(); }
    void Clear() { fill_ = 0; }

    // Appends `size` bytes; false, appending nothing, when they do not fit.
    bool Append(const void* data, std::size_t size) {
        if (size > Room()) return false;
        if (size > 0) std::memcpy(bytes_.data() + fill_, data, size);
        fill_ += size;
        return true;
    }

  private:
    std::vector<uint8_t> bytes_;
    std::size_t fill_ = 0;
};
