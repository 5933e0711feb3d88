// The field scans of ISO/IEC 14496-10 (the field columns of Tables 8-13 and 8-14), as storage indices of
// the column-by-column coefficient blocks (element (x, y) at N x + y), like the zig-zag scans.
#pragma once

#include <array>
#include <cstdint>

#include "h264/front/syntax/ScanTables.h"

// (x, y) of each scan position, packed as 16 x + y.
namespace h264_field_scan_detail {

inline constexpr std::array<uint8_t, 16> kField4x4 = {0x00, 0x01, 0x10, 0x02, 0x03, 0x11, 0x12, 0x13,
                                                      0x20, 0x21, 0x22, 0x23, 0x30, 0x31, 0x32, 0x33};
inline constexpr std::array<uint8_t, 64> kField8x8 = {
    0x00, 0x01, 0x02, 0x10, 0x11, 0x03, 0x04, 0x12, 0x20, 0x13, 0x05, 0x06, 0x07, 0x14, 0x21, 0x30,
    0x22, 0x15, 0x16, 0x17, 0x23, 0x31, 0x40, 0x32, 0x24, 0x25, 0x26, 0x27, 0x33, 0x41, 0x50, 0x42,
    0x34, 0x35, 0x36, 0x37, 0x43, 0x51, 0x60, 0x52, 0x44, 0x45, 0x46, 0x47, 0x53, 0x61, 0x62, 0x54,
    0x55, 0x56, 0x57, 0x63, 0x70, 0x71, 0x64, 0x65, 0x66, 0x67, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77};

// Raster index N y + x of each packed (x, y).
template <std::size_t Count, int N>
constexpr std::array<uint8_t, Count> Raster(const std::array<uint8_t, Count>& xy) {
    std::array<uint8_t, Count> raster{};
    for (std::size_t k = 0; k < Count; ++k)
        raster[k] = static_cast<uint8_t>(N * (xy[k] & 15) + (xy[k] >> 4));
    return raster;
}

}  // namespace h264_field_scan_detail

inline constexpr std::array<uint8_t, 16> kFieldScan4x4 = h264_scan_detail::ColumnByColumn<16, 4>(
    h264_field_scan_detail::Raster<16, 4>(h264_field_scan_detail::kField4x4));
inline constexpr std::array<uint8_t, 64> kFieldScan8x8 = h264_scan_detail::ColumnByColumn<64, 8>(
    h264_field_scan_detail::Raster<64, 8>(h264_field_scan_detail::kField8x8));
