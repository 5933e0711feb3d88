// Row kernels of the blits: nearest-sample index tables and whole-row copies, so that the per-pixel work of
// a stretch is a table lookup and an unstretched row is one memcpy.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gfx/ddraw/detail/PixelFormat.h"

namespace platform::gfx::ddraw::detail {

// For each of `destinationLength` positions, the nearest source position (i * sourceLength) /
// destinationLength. Nondecreasing, so equal neighbours mark rows an enlargement can copy from the row
// before.
inline std::vector<int> NearestIndices(int destinationLength, int sourceLength) {
    std::vector<int> indices(size_t(destinationLength > 0 ? destinationLength : 0));
    for (int i = 0; i < destinationLength; ++i)
        indices[size_t(i)] = int((int64_t(i) * sourceLength) / destinationLength);
    return indices;
}

// Whether a table maps every position onto itself (no stretch).
inline bool IsIdentity(const std::vector<int>& indices, int sourceLength) {
    return int(indices.size()) == sourceLength;
}

// destination[i] = source[columns[i]] for pixels of `bytes` bytes (1 to 4).
inline void GatherRow(const uint8_t* source, const int* columns, int count, int bytes, uint8_t* destination) {
    switch (bytes) {
        case 1:
            for (int i = 0; i < count; ++i)
                destination[i] = source[columns[i]];
            break;
        case 2:
            for (int i = 0; i < count; ++i)
                std::memcpy(destination + ptrdiff_t(i) * 2, source + ptrdiff_t(columns[i]) * 2, 2);
            break;
        case 3:
            for (int i = 0; i < count; ++i)
                std::memcpy(destination + ptrdiff_t(i) * 3, source + ptrdiff_t(columns[i]) * 3, 3);
            break;
        default:
            for (int i = 0; i < count; ++i)
                std::memcpy(destination + ptrdiff_t(i) * 4, source + ptrdiff_t(columns[i]) * 4, 4);
            break;
    }
}

// out[i] = source[columns[i]] & 0xFFFFFF over 32-bit pixels.
inline void GatherRgbRow(const uint32_t* source, const int* columns, int count, uint32_t* out) {
    for (int i = 0; i < count; ++i)
        out[i] = source[columns[i]] & 0xFFFFFF;
}

inline void MaskRgbRow(uint32_t* row, size_t count) {
    for (size_t i = 0; i < count; ++i)
        row[i] &= 0xFFFFFF;
}

namespace rows_detail {
template <Layout kLayout>
void ConvertRow(const uint8_t* source, const int* columns, int count, uint32_t* out) {
    constexpr int kBytes = kLayout == Layout::Rgb32                                 ? 4
                           : kLayout == Layout::Rgb24                               ? 3
                           : kLayout == Layout::Rgb565 || kLayout == Layout::Rgb555 ? 2
                                                                                    : 1;
    for (int i = 0; i < count; ++i) {
        const int x = columns ? columns[i] : i;
        out[i] = RawToRgb(kLayout, ReadRaw(source + ptrdiff_t(x) * kBytes, kBytes));
    }
}
}  // namespace rows_detail

// A row of an RGB layout as 0x00RRGGBB: out[i] = pixel columns[i] (or i without a table). False for layouts
// that are not RGB.
inline bool ConvertRowToRgb(Layout layout, const uint8_t* source, const int* columns, int count,
                            uint32_t* out) {
    switch (layout) {
        case Layout::Rgb32:
            rows_detail::ConvertRow<Layout::Rgb32>(source, columns, count, out);
            return true;
        case Layout::Rgb24:
            rows_detail::ConvertRow<Layout::Rgb24>(source, columns, count, out);
            return true;
        case Layout::Rgb565:
            rows_detail::ConvertRow<Layout::Rgb565>(source, columns, count, out);
            return true;
        case Layout::Rgb555:
            rows_detail::ConvertRow<Layout::Rgb555>(source, columns, count, out);
            return true;
        case Layout::Indexed8:
            rows_detail::ConvertRow<Layout::Indexed8>(source, columns, count, out);
            return true;
        default:
            return false;
    }
}

}  // namespace platform::gfx::ddraw::detail
