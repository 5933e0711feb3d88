#include "core/db/BlobText.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kQuote = 39;
constexpr unsigned char kEscape = 1;
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Byte-wise (a - b) mod 256 in each of the eight lanes.
constexpr std::uint64_t SubtractBytes(std::uint64_t a, std::uint64_t b) {
    return ((a | kHighBits) - (b & ~kHighBits)) ^ ((a ^ ~b) & kHighBits);
}

constexpr bool HasZeroByte(std::uint64_t v) {
    return ((v - kOnes) & ~v & kHighBits) != 0;
}

// The offset that turns the fewest input bytes into 0, 1 or a quote (each of which needs two bytes).
int ChooseOffset(const unsigned char* in, int n) {
    // Four partial histograms let neighbouring equal bytes count without waiting on each other.
    std::array<std::array<int, 256>, 4> partial{};
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        ++partial[0][in[i]];
        ++partial[1][in[i + 1]];
        ++partial[2][in[i + 2]];
        ++partial[3][in[i + 3]];
    }
    for (; i < n; ++i)
        ++partial[0][in[i]];
    std::array<int, 256> count{};
    for (int v = 0; v < 256; ++v)
        count[v] = partial[0][v] + partial[1][v] + partial[2][v] + partial[3][v];
    int best = 1;
    int bestCost = n;
    for (int e = 1; e < 256; ++e) {
        if (e == kQuote) continue;
        const int cost = count[e] + count[(e + 1) & 0xff] + count[(e + kQuote) & 0xff];
        if (cost < bestCost) {
            bestCost = cost;
            best = e;
            if (cost == 0) break;
        }
    }
    return best;
}

}  // namespace

int EncodeBlobText(const unsigned char* in, int n, unsigned char* out) {
    if (n <= 0) {
        out[0] = 'x';
        out[1] = 0;
        return 1;
    }
    const int e = ChooseOffset(in, n);
    // The escape code of each shifted value: 0 for a value written as itself.
    std::array<unsigned char, 256> escape{};
    escape[0] = 1;
    escape[1] = 2;
    escape[kQuote] = 3;
    int j = 0;
    out[j++] = static_cast<unsigned char>(e);
    const unsigned char shift = static_cast<unsigned char>(e);
    const auto encodeByte = [&](unsigned char b) {
        const unsigned char c = static_cast<unsigned char>(b - shift);
        if (escape[c] == 0) {
            out[j++] = c;
        } else {
            out[j++] = kEscape;
            out[j++] = escape[c];
        }
    };
    int i = 0;
    // Eight bytes at a time when none of them needs an escape (the common case by the offset's choice).
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, in + i, 8);
        const std::uint64_t shifted = SubtractBytes(word, kOnes * shift);
        if (HasZeroByte(shifted) | HasZeroByte(shifted ^ kOnes) | HasZeroByte(shifted ^ (kOnes * kQuote))) {
            for (int k = 0; k < 8; ++k)
                encodeByte(in[i + k]);
        } else {
            std::memcpy(out + j, &shifted, 8);
            j += 8;
        }
    }
    for (; i < n; ++i)
        encodeByte(in[i]);
    out[j] = 0;
    return j;
}

int DecodeBlobText(const unsigned char* in, unsigned char* out) {
    const int e = in[0];
    if (e == 0) return 0;
    int i = 1;
    int j = 0;
    while (in[i] != 0) {
        int c = in[i++];
        if (c == kEscape) {
            switch (in[i++]) {
                case 1:
                    c = 0;
                    break;
                case 2:
                    c = 1;
                    break;
                case 3:
                    c = kQuote;
                    break;
                default:
                    return -1;
            }
        }
        out[j++] = static_cast<unsigned char>((c + e) & 0xff);
    }
    return j;
}
