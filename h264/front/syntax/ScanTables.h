// The frame zig-zag scans of ISO/IEC 14496-10 (Table 8-13 for 4x4 blocks, the frame column of Table 8-14 for
// 8x8 blocks). Coefficient blocks and scaling lists of this decoder are stored column by column, element
// (x, y) at index N * x + y, so each scan is kept as the storage index of its k-th position.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace h264_scan_detail {

// The standard's scan orders as raster indices N * y + x (x the column, y the row) of the k-th position.
inline constexpr std::array<uint8_t, 16> kZigZag4x4Raster = {0, 1,  4,  8,  5, 2,  3,  6,
                                                             9, 12, 13, 10, 7, 11, 14, 15};
inline constexpr std::array<uint8_t, 64> kZigZag8x8Raster = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

template <std::size_t Count, int N>
constexpr std::array<uint8_t, Count> ColumnByColumn(const std::array<uint8_t, Count>& raster) {
    std::array<uint8_t, Count> stored{};
    for (std::size_t k = 0; k < Count; ++k)
        stored[k] = static_cast<uint8_t>(N * (raster[k] % N) + raster[k] / N);
    return stored;
}

}  // namespace h264_scan_detail

// Storage index (4x + y) of the k-th position of the 4x4 frame zig-zag scan.
inline constexpr std::array<uint8_t, 16> kZigZagScan4x4 =
    h264_scan_detail::ColumnByColumn<16, 4>(h264_scan_detail::kZigZag4x4Raster);
// Storage index (8x + y) of the k-th position of the 8x8 frame zig-zag scan.
inline constexpr std::array<uint8_t, 64> kZigZagScan8x8 =
    h264_scan_detail::ColumnByColumn<64, 8>(h264_scan_detail::kZigZag8x8Raster);
