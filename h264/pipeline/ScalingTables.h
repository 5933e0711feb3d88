// Constant tables of the standard's scaling process (ISO/IEC 14496-10): the default scaling lists of
// Tables 7-3 and 7-4, the flat lists, the normalisation factors normAdjust4x4 and normAdjust8x8 of 8.5.9 and
// the field scans of Tables 8-13 and 8-14. Everything is stored column by column: element (x, y) at N * x +
// y.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "h264/front/syntax/ScanTables.h"

namespace h264_scaling_detail {

// The default lists in the standard's order (idx of the zig-zag scan), Table 7-3 and Table 7-4.
inline constexpr std::array<uint8_t, 16> kDefault4x4IntraByIdx = {6,  13, 13, 20, 20, 20, 28, 28,
                                                                  28, 28, 32, 32, 32, 37, 37, 42};
inline constexpr std::array<uint8_t, 16> kDefault4x4InterByIdx = {10, 14, 14, 20, 20, 20, 24, 24,
                                                                  24, 24, 27, 27, 27, 30, 30, 34};
inline constexpr std::array<uint8_t, 64> kDefault8x8IntraByIdx = {
    6,  10, 10, 13, 11, 13, 16, 16, 16, 16, 18, 18, 18, 18, 18, 23, 23, 23, 23, 23, 23, 25,
    25, 25, 25, 25, 25, 25, 27, 27, 27, 27, 27, 27, 27, 27, 29, 29, 29, 29, 29, 29, 29, 31,
    31, 31, 31, 31, 31, 33, 33, 33, 33, 33, 36, 36, 36, 36, 38, 38, 38, 40, 40, 42};
inline constexpr std::array<uint8_t, 64> kDefault8x8InterByIdx = {
    9,  13, 13, 15, 13, 15, 17, 17, 17, 17, 19, 19, 19, 19, 19, 21, 21, 21, 21, 21, 21, 22,
    22, 22, 22, 22, 22, 22, 24, 24, 24, 24, 24, 24, 24, 24, 25, 25, 25, 25, 25, 25, 25, 27,
    27, 27, 27, 27, 27, 28, 28, 28, 28, 28, 30, 30, 30, 30, 32, 32, 32, 33, 33, 35};

// The field scans as raster indices N * y + x of the k-th position (Table 8-13, field column of Table 8-14).
inline constexpr std::array<uint8_t, 16> kField4x4Raster = {0, 4, 1,  8,  12, 5, 9,  13,
                                                            2, 6, 10, 14, 3,  7, 11, 15};
inline constexpr std::array<uint8_t, 64> kField8x8Raster = {
    0,  8,  16, 1,  9,  24, 32, 17, 2, 25, 40, 48, 56, 33, 10, 3,  18, 41, 49, 57, 26, 11,
    4,  19, 34, 42, 50, 58, 27, 12, 5, 20, 35, 43, 51, 59, 28, 13, 6,  21, 36, 44, 52, 60,
    29, 14, 22, 37, 45, 53, 61, 30, 7, 15, 38, 46, 54, 62, 23, 31, 39, 47, 55, 63};

// v of 8.5.9 (equations 8-315 and 8-318): the factors per qP % 6, chosen by the position's class below.
inline constexpr int kV4x4[6][3] = {{10, 16, 13}, {11, 18, 14}, {13, 20, 16},
                                    {14, 23, 18}, {16, 25, 20}, {18, 29, 23}};
inline constexpr int kV8x8[6][6] = {{20, 18, 32, 19, 25, 24}, {22, 19, 35, 21, 28, 26},
                                    {26, 23, 42, 24, 33, 31}, {28, 25, 45, 26, 35, 33},
                                    {32, 28, 51, 30, 40, 38}, {36, 32, 58, 34, 46, 43}};

constexpr int Class4x4(int i, int j) {
    if (i % 2 == 0 && j % 2 == 0) return 0;
    if (i % 2 == 1 && j % 2 == 1) return 1;
    return 2;
}

constexpr int Class8x8(int i, int j) {
    if (i % 4 == 0 && j % 4 == 0) return 0;
    if (i % 2 == 1 && j % 2 == 1) return 1;
    if (i % 4 == 2 && j % 4 == 2) return 2;
    if ((i % 4 == 0 && j % 2 == 1) || (i % 2 == 1 && j % 4 == 0)) return 3;
    if ((i % 4 == 0 && j % 4 == 2) || (i % 4 == 2 && j % 4 == 0)) return 4;
    return 5;
}

template <std::size_t Count>
constexpr std::array<uint8_t, Count> ByStorageIndex(const std::array<uint8_t, Count>& byIdx,
                                                    const std::array<uint8_t, Count>& scan) {
    std::array<uint8_t, Count> stored{};
    for (std::size_t k = 0; k < Count; ++k)
        stored[scan[k]] = byIdx[k];
    return stored;
}

constexpr std::array<std::array<int16_t, 16>, 6> MakeNormAdjust4x4() {
    std::array<std::array<int16_t, 16>, 6> table{};
    for (int m = 0; m < 6; ++m)
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y)
                table[m][4 * x + y] = static_cast<int16_t>(kV4x4[m][Class4x4(x, y)]);
    return table;
}

constexpr std::array<std::array<uint8_t, 64>, 6> MakeNormAdjust8x8() {
    std::array<std::array<uint8_t, 64>, 6> table{};
    for (int m = 0; m < 6; ++m)
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y)
                table[m][8 * x + y] = static_cast<uint8_t>(kV8x8[m][Class8x8(x, y)]);
    return table;
}

template <std::size_t Count>
constexpr std::array<uint8_t, Count> Filled(uint8_t value) {
    std::array<uint8_t, Count> list{};
    for (auto& entry : list)
        entry = value;
    return list;
}

}  // namespace h264_scaling_detail

// Storage index of the k-th position of the field scans.
inline constexpr std::array<uint8_t, 16> kFieldScan4x4 =
    h264_scan_detail::ColumnByColumn<16, 4>(h264_scaling_detail::kField4x4Raster);
inline constexpr std::array<uint8_t, 64> kFieldScan8x8 =
    h264_scan_detail::ColumnByColumn<64, 8>(h264_scaling_detail::kField8x8Raster);

inline constexpr std::array<uint8_t, 16> kDefault4x4Intra =
    h264_scaling_detail::ByStorageIndex(h264_scaling_detail::kDefault4x4IntraByIdx, kZigZagScan4x4);
inline constexpr std::array<uint8_t, 16> kDefault4x4Inter =
    h264_scaling_detail::ByStorageIndex(h264_scaling_detail::kDefault4x4InterByIdx, kZigZagScan4x4);
inline constexpr std::array<uint8_t, 64> kDefault8x8Intra =
    h264_scaling_detail::ByStorageIndex(h264_scaling_detail::kDefault8x8IntraByIdx, kZigZagScan8x8);
inline constexpr std::array<uint8_t, 64> kDefault8x8Inter =
    h264_scaling_detail::ByStorageIndex(h264_scaling_detail::kDefault8x8InterByIdx, kZigZagScan8x8);
inline constexpr std::array<uint8_t, 16> kFlat4x4 = h264_scaling_detail::Filled<16>(16);
inline constexpr std::array<uint8_t, 64> kFlat8x8 = h264_scaling_detail::Filled<64>(16);

// normAdjust4x4(m, x, y) and normAdjust8x8(m, x, y) of 8.5.9 by qP % 6 and storage index.
inline constexpr std::array<std::array<int16_t, 16>, 6> kNormAdjust4x4 =
    h264_scaling_detail::MakeNormAdjust4x4();
inline constexpr std::array<std::array<uint8_t, 64>, 6> kNormAdjust8x8 =
    h264_scaling_detail::MakeNormAdjust8x8();
