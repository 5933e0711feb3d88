// The thresholds of the deblocking filter (ISO/IEC 14496-10, 8.7.2): alpha' and beta' of Table 8-16, tC0 of
// Table 8-17 and the chroma QP of Table 8-15, each indexed directly by its index (0..51).
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kDeblockIndexCount = 52;

// Table 8-16: alpha' by indexA and beta' by indexB; both are 0 below index 16, where nothing is filtered.
extern const std::array<uint8_t, kDeblockIndexCount> kDeblockAlpha;
extern const std::array<uint8_t, kDeblockIndexCount> kDeblockBeta;
// Table 8-17 by indexA and bS: column 0 is 0, columns 1..3 the table's bS 1..3, column 4 repeats column 3.
extern const std::array<std::array<uint8_t, 5>, kDeblockIndexCount> kDeblockTc0;
// Table 8-15: QPc by qPI (0..51).
extern const std::array<uint8_t, kDeblockIndexCount> kChromaQp;

inline int32_t ClipDeblockIndex(int32_t value) {
    return value < 0 ? 0 : value > kDeblockIndexCount - 1 ? kDeblockIndexCount - 1 : value;
}

// QPc of a macroblock with luma QP qp under chroma_qp_index_offset.
inline int32_t ChromaQpOf(int32_t qp, int32_t chromaQpIndexOffset) {
    return kChromaQp[ClipDeblockIndex(qp + chromaQpIndexOffset)];
}
