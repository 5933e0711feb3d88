// The decode kinds 0 to 4 of an input and the mode each selects on the hardware path. Only bit 2 of the mode
// is read: non-reference pictures are skipped, not decoded.
#pragma once

#include <cstdint>
#include <optional>

inline constexpr int kHwDecodeKinds = 5;
inline constexpr int32_t kHwSkipNonReference = 4;

// The mode of a kind, or nothing for a kind outside 0 to 4 (the decoder refuses such an input).
inline std::optional<int32_t> HwDecodeKindMode(int32_t kind) {
    static constexpr int32_t kModes[kHwDecodeKinds] = {0, 1, 5, 7, 7};
    if (kind < 0 || kind >= kHwDecodeKinds) return std::nullopt;
    return kModes[kind];
}
