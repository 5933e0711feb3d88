// Intra_4x4 and Intra_8x8 prediction: one set of equations over a block of N samples whose reference
// samples are gathered first (raw for 4x4 with the top-right substitution, filtered for 8x8).
#include "h264/pipeline/IntraPrediction.h"

namespace {

// Reference samples of an N x N block: top[0..2N-1] (p[x, -1]), left[0..N-1] (p[-1, y]) and the corner.
template <int N>
struct Neighbours {
    int32_t top[2 * N];
    int32_t left[N];
    int32_t corner;
    bool topAvailable, leftAvailable;
    // The left column (bottom up), the corner and the top row on one axis: edge[N] is the corner,
    // edge[N + 1 + x] is p[x, -1] and edge[N - 1 - y] is p[-1, y].
    int32_t edge[3 * N + 1];
    void BuildEdge() {
        for (int y = 0; y < N; ++y)
            edge[N - 1 - y] = left[y];
        edge[N] = corner;
        for (int x = 0; x < 2 * N; ++x)
            edge[N + 1 + x] = top[x];
    }
    int32_t T(int x) const { return edge[N + 1 + x]; }  // p[x, -1], x = -1 is the corner
    int32_t L(int y) const { return edge[N - 1 - y]; }  // p[-1, y], y = -1 is the corner
};

template <int N>
using Prediction = uint8_t[N][N];  // [y][x]

int32_t Avg2(int32_t a, int32_t b) {
    return (a + b + 1) >> 1;
}
int32_t Avg3(int32_t a, int32_t b, int32_t c) {
    return (a + 2 * b + c + 2) >> 2;
}

template <int N>
int32_t PredictSample(const Neighbours<N>& p, int mode, int x, int y) {
    switch (mode) {
        case 0:
            return p.T(x);
        case 1:
            return p.L(y);
        case 3:
            if (x == N - 1 && y == N - 1) return (p.T(2 * N - 2) + 3 * p.T(2 * N - 1) + 2) >> 2;
            return Avg3(p.T(x + y), p.T(x + y + 1), p.T(x + y + 2));
        case 4:  // on the edge axis the three samples run from x - y - 2 to x - y
            return Avg3(p.edge[N + x - y - 1], p.edge[N + x - y], p.edge[N + x - y + 1]);
        case 5: {
            const int z = 2 * x - y;
            if (z >= 0 && (z & 1) == 0) return Avg2(p.T(x - (y >> 1) - 1), p.T(x - (y >> 1)));
            if (z > 0) return Avg3(p.T(x - (y >> 1) - 2), p.T(x - (y >> 1) - 1), p.T(x - (y >> 1)));
            if (z == -1) return Avg3(p.L(0), p.corner, p.T(0));
            return Avg3(p.L(y - 2 * x - 1), p.L(y - 2 * x - 2), p.L(y - 2 * x - 3));
        }
        case 6: {
            const int z = 2 * y - x;
            if (z >= 0 && (z & 1) == 0) return Avg2(p.L(y - (x >> 1) - 1), p.L(y - (x >> 1)));
            if (z > 0) return Avg3(p.L(y - (x >> 1) - 2), p.L(y - (x >> 1) - 1), p.L(y - (x >> 1)));
            if (z == -1) return Avg3(p.L(0), p.corner, p.T(0));
            return Avg3(p.T(x - 2 * y - 1), p.T(x - 2 * y - 2), p.T(x - 2 * y - 3));
        }
        case 7:
            if ((y & 1) == 0) return Avg2(p.T(x + (y >> 1)), p.T(x + (y >> 1) + 1));
            return Avg3(p.T(x + (y >> 1)), p.T(x + (y >> 1) + 1), p.T(x + (y >> 1) + 2));
        default: {  // 8 Horizontal_Up
            const int z = x + 2 * y;
            if (z > 2 * N - 3) return p.L(N - 1);
            if (z == 2 * N - 3) return (p.L(N - 2) + 3 * p.L(N - 1) + 2) >> 2;
            if ((z & 1) == 0) return Avg2(p.L(y + (x >> 1)), p.L(y + (x >> 1) + 1));
            return Avg3(p.L(y + (x >> 1)), p.L(y + (x >> 1) + 1), p.L(y + (x >> 1) + 2));
        }
    }
}

template <int N>
int32_t DcValue(const Neighbours<N>& p) {
    constexpr int log2N = N == 4 ? 2 : 3;
    int32_t sumTop = 0, sumLeft = 0;
    for (int i = 0; i < N; ++i) {
        sumTop += p.top[i];
        sumLeft += p.left[i];
    }
    if (p.topAvailable && p.leftAvailable) return (sumTop + sumLeft + N) >> (log2N + 1);
    if (p.topAvailable) return (sumTop + N / 2) >> log2N;
    if (p.leftAvailable) return (sumLeft + N / 2) >> log2N;
    return 128;
}

template <int N>
void Write(const Neighbours<N>& p, int mode, uint8_t* dst, int32_t stride) {
    const int32_t dc = mode == 2 ? DcValue(p) : 0;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
            dst[y * stride + x] = static_cast<uint8_t>(mode == 2 ? dc : PredictSample(p, mode, x, y));
}

// Raw neighbours of a 4x4 block; p[4..7, -1] repeat p[3, -1] when the top-right is not available.
Neighbours<4> Gather4x4(const uint8_t* dst, int32_t stride, const IntraAvailability& available,
                        int32_t blkIdx) {
    Neighbours<4> p;
    const uint8_t* above = dst - stride;
    const bool topRight = AvailableAt(available.topRight, blkIdx);
    for (int x = 0; x < 8; ++x)
        p.top[x] = above[x < 4 || topRight ? x : 3];
    for (int y = 0; y < 4; ++y)
        p.left[y] = dst[y * stride - 1];
    p.corner = above[-1];
    p.topAvailable = AvailableAt(available.top, blkIdx);
    p.leftAvailable = AvailableAt(available.left, blkIdx);
    p.BuildEdge();
    return p;
}

// The reference samples of an 8x8 block filtered as 8.3.2.2.1 filters them.
Neighbours<8> Gather8x8(const uint8_t* dst, int32_t stride, const IntraAvailability& available,
                        int32_t blkIdx) {
    const uint8_t* above = dst - stride;
    const bool topLeft = AvailableAt(available.topLeft, blkIdx);
    const bool topRight = AvailableAt(available.topRight, blkIdx + 1);
    int32_t top[16], left[8];
    for (int x = 0; x < 16; ++x)
        top[x] = above[x < 8 || topRight ? x : 7];
    for (int y = 0; y < 8; ++y)
        left[y] = dst[y * stride - 1];
    const int32_t corner = above[-1];
    Neighbours<8> p;
    p.top[0] = topLeft ? Avg3(corner, top[0], top[1]) : (3 * top[0] + top[1] + 2) >> 2;
    for (int x = 1; x < 15; ++x)
        p.top[x] = Avg3(top[x - 1], top[x], top[x + 1]);
    p.top[15] = (top[14] + 3 * top[15] + 2) >> 2;
    p.left[0] = topLeft ? Avg3(corner, left[0], left[1]) : (3 * left[0] + left[1] + 2) >> 2;
    for (int y = 1; y < 7; ++y)
        p.left[y] = Avg3(left[y - 1], left[y], left[y + 1]);
    p.left[7] = (left[6] + 3 * left[7] + 2) >> 2;
    // Only the modes that use the corner read it, and the stream uses them when both sides exist.
    p.corner = Avg3(top[0], corner, left[0]);
    p.topAvailable = AvailableAt(available.top, blkIdx);
    p.leftAvailable = AvailableAt(available.left, blkIdx);
    p.BuildEdge();
    return p;
}

template <int mode>
void Predict4x4(uint8_t* dst, int32_t stride, const IntraAvailability& available, int32_t blkIdx) {
    Write(Gather4x4(dst, stride, available, blkIdx), mode, dst, stride);
}

template <int mode>
void Predict8x8(uint8_t* dst, int32_t stride, const IntraAvailability& available, int32_t blkIdx) {
    Write(Gather8x8(dst, stride, available, blkIdx), mode, dst, stride);
}

}  // namespace

const std::array<IntraLumaKernel, 9> kIntra4x4Kernels = {Predict4x4<0>, Predict4x4<1>, Predict4x4<2>,
                                                         Predict4x4<3>, Predict4x4<4>, Predict4x4<5>,
                                                         Predict4x4<6>, Predict4x4<7>, Predict4x4<8>};

const std::array<IntraLumaKernel, 9> kIntra8x8Kernels = {Predict8x8<0>, Predict8x8<1>, Predict8x8<2>,
                                                         Predict8x8<3>, Predict8x8<4>, Predict8x8<5>,
                                                         Predict8x8<6>, Predict8x8<7>, Predict8x8<8>};
