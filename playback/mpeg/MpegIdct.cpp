#include "playback/mpeg/MpegIdct.h"

#include <algorithm>
#include <array>

namespace mpeg {
namespace {

constexpr int W1 = 2841;
constexpr int W2 = 2676;
constexpr int W3 = 2408;
constexpr int W5 = 1609;
constexpr int W6 = 1108;
constexpr int W7 = 565;

// Entry i + 512 is i clamped to -256..255; built at compile time, so no thread ever writes it.
constexpr std::array<std::int16_t, 1024> kClipTable = [] {
    std::array<std::int16_t, 1024> table{};
    for (int i = -512; i < 512; ++i)
        table[static_cast<std::size_t>(i + 512)] = static_cast<std::int16_t>(std::clamp(i, -256, 255));
    return table;
}();

// Indices outside -512..511 take the nearest end of the table.
inline int Clip(int index) {
    return kClipTable[static_cast<std::size_t>(std::clamp(index, -512, 511) + 512)];
}

// The butterflies both passes end with (the end of stage 2, stage 3 and the sums of stage 4), before the
// final shift.
struct IdctTail {
    int out[8];
    IdctTail(int x0, int x2, int x3, int x4, int x5, int x6, int x7, int x8) {
        const int x1 = x4 + x6;
        x4 -= x6;
        x6 = x5 + x7;
        x5 -= x7;
        x7 = x8 + x3;
        x8 -= x3;
        x3 = x0 + x2;
        x0 -= x2;
        // In 64 bits: coefficient blocks no picture has (crafted ones) carry these sums past 2^31 / 181.
        x2 = static_cast<int>((181LL * (x4 + x5) + 128) >> 8);
        x4 = static_cast<int>((181LL * (x4 - x5) + 128) >> 8);
        const int sums[8] = {x7 + x1, x3 + x2, x0 + x4, x8 + x6, x8 - x6, x0 - x4, x3 - x2, x7 - x1};
        std::copy(sums, sums + 8, out);
    }
};

void IdctRow(std::int16_t* b) {
    int x1 = b[4] * 2048, x2 = b[6], x3 = b[2], x4 = b[1], x5 = b[7], x6 = b[5], x7 = b[3];
    if (!(x1 | x2 | x3 | x4 | x5 | x6 | x7)) {
        const auto dc = static_cast<std::int16_t>(b[0] * 8);
        std::fill(b, b + 8, dc);
        return;
    }
    int x0 = (b[0] * 2048) + 128;
    int x8 = W7 * (x4 + x5);
    x4 = x8 + (W1 - W7) * x4;
    x5 = x8 - (W1 + W7) * x5;
    x8 = W3 * (x6 + x7);
    x6 = x8 - (W3 - W5) * x6;
    x7 = x8 - (W3 + W5) * x7;
    x8 = x0 + x1;
    x0 -= x1;
    x1 = W6 * (x3 + x2);
    x2 = x1 - (W2 + W6) * x2;
    x3 = x1 + (W2 - W6) * x3;
    const IdctTail tail(x0, x2, x3, x4, x5, x6, x7, x8);
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<std::int16_t>(tail.out[i] >> 8);
}

void IdctColumn(std::int16_t* b) {
    int x1 = b[8 * 4] * 256, x2 = b[8 * 6], x3 = b[8 * 2], x4 = b[8 * 1], x5 = b[8 * 7], x6 = b[8 * 5],
        x7 = b[8 * 3];
    if (!(x1 | x2 | x3 | x4 | x5 | x6 | x7)) {
        const auto value = static_cast<std::int16_t>(Clip((b[0] + 32) >> 6));
        for (int i = 0; i < 8; ++i)
            b[8 * i] = value;
        return;
    }
    int x0 = (b[0] * 256) + 8192;
    int x8 = W7 * (x4 + x5) + 4;
    x4 = (x8 + (W1 - W7) * x4) >> 3;
    x5 = (x8 - (W1 + W7) * x5) >> 3;
    x8 = W3 * (x6 + x7) + 4;
    x6 = (x8 - (W3 - W5) * x6) >> 3;
    x7 = (x8 - (W3 + W5) * x7) >> 3;
    x8 = x0 + x1;
    x0 -= x1;
    x1 = W6 * (x3 + x2) + 4;
    x2 = (x1 - (W2 + W6) * x2) >> 3;
    x3 = (x1 + (W2 - W6) * x3) >> 3;
    const IdctTail tail(x0, x2, x3, x4, x5, x6, x7, x8);
    for (int i = 0; i < 8; ++i)
        b[8 * i] = static_cast<std::int16_t>(Clip(tail.out[i] >> 14));
}

// The half kernel's 1-D transform: the means of sample pairs of the 8-point inverse DCT (c4 cancels). In
// 64 bits, since the second pass of a crafted block's saturated intermediates would pass 2^31.
template <typename T>
inline void HalfKernel(const T* c, int stride, std::int64_t out[4]) {
    const std::int64_t c0 = c[0], c1 = c[stride], c2 = c[2 * stride], c3 = c[3 * stride], c5 = c[5 * stride],
                       c6 = c[6 * stride], c7 = c[7 * stride];
    const std::int64_t t = 20995 * c1 + 7373 * c3 - 4926 * c5 - 4176 * c7;
    const std::int64_t h = 8697 * c1 - 17799 * c3 + 11893 * c5 - 1730 * c7;
    const std::int64_t e = 16384 * c0 + 15137 * c2 - 6270 * c6;
    const std::int64_t f = 16384 * c0 - 15137 * c2 + 6270 * c6;
    out[0] = e + t;
    out[1] = f + h;
    out[2] = f - h;
    out[3] = e - t;
}

// The quarter kernel's 1-D transform: the means of sample quadruples (only c0, c1, c3, c5, c7 matter).
template <typename T>
inline void QuarterKernel(const T* c, int stride, std::int64_t out[2]) {
    const std::int64_t d =
        29692LL * c[stride] - 10426LL * c[3 * stride] + 6967LL * c[5 * stride] - 5906LL * c[7 * stride];
    out[0] = 32768LL * c[0] + d;
    out[1] = 32768LL * c[0] - d;
}

}  // namespace

void Idct8x8(std::int16_t* block) {
    for (int row = 0; row < 8; ++row)
        IdctRow(block + 8 * row);
    for (int column = 0; column < 8; ++column)
        IdctColumn(block + column);
}

void IdctHalf(std::int16_t* block) {
    int coefficients[64];
    for (int i = 0; i < 64; ++i)
        coefficients[i] = block[i];
    // Columns (all but column 4) into a 4 x 8 table.
    int table[4][8] = {};
    for (int column = 0; column < 8; ++column) {
        if (column == 4) continue;
        const int* c = coefficients + column;
        std::int64_t out[4];
        if (!(c[8] | c[16] | c[24] | c[32] | c[40] | c[48] | c[56])) {
            std::fill(out, out + 4, std::int64_t{c[0]} * 4 * 4096);
        } else {
            HalfKernel(c, 8, out);
        }
        for (int r = 0; r < 4; ++r)
            table[r][column] = static_cast<int>(out[r] >> 12);
    }
    for (int r = 0; r < 4; ++r) {
        std::int64_t out[4];
        HalfKernel(table[r], 1, out);
        for (int i = 0; i < 4; ++i)
            block[4 * r + i] = static_cast<std::int16_t>(out[i] >> 19);
    }
}

void IdctQuarter(std::int16_t* block) {
    int coefficients[64];
    for (int i = 0; i < 64; ++i)
        coefficients[i] = block[i];
    int table[2][8] = {};
    for (int column : {0, 1, 3, 5, 7}) {
        const int* c = coefficients + column;
        std::int64_t out[2];
        if (!(c[8] | c[24] | c[40] | c[56])) {
            out[0] = out[1] = std::int64_t{c[0]} * 4 * 8192;
        } else {
            QuarterKernel(c, 8, out);
        }
        table[0][column] = static_cast<int>(out[0] >> 13);
        table[1][column] = static_cast<int>(out[1] >> 13);
    }
    for (int r = 0; r < 2; ++r) {
        std::int64_t out[2];
        QuarterKernel(table[r], 1, out);
        block[2 * r] = static_cast<std::int16_t>(out[0] >> 20);
        block[2 * r + 1] = static_cast<std::int16_t>(out[1] >> 20);
    }
}

}  // namespace mpeg
