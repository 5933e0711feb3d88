#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "playback/mpeg/MpegKernels.h"

namespace mpeg {
namespace {

struct ComponentRequest {
    const std::uint8_t* source;  // the plane's first sample
    int sourceFieldRow;          // 0, or the row of the field's first line
    std::uint8_t* target;        // likewise
    int targetFieldRow;
    int planeWidth;
    int planeHeight;
    int lx, lx2, w, h, x, y, dx, dy;
    bool average;
};

// A component prediction with its vector applied: where to read and write, and how to interpolate.
struct RowsRequest {
    const std::uint8_t* src;
    std::uint8_t* dst;
    int lx, lx2, w, h;
    bool halfX, halfY, average;
};

using RowsKernel = void (*)(const RowsRequest& r);

// Limits a vector component (half samples) so that a block at `position` (in units of `scale` plane rows
// or columns, starting `first` rows in) whose last sample lies `lastOffset` further on, with one more for a
// half-sample position, stays within `extent`. False when no vector keeps it inside.
bool ClampVector(int& vector, int position, int lastOffset, int extent, int first, int scale) {
    const int room = extent - 1 - first - lastOffset;
    if (room < 0) return false;
    const int maxStart = scale == 1 ? room : room >> 1;
    if (position > maxStart) return false;
    vector = std::clamp(vector, -2 * position, 2 * (maxStart - position));
    return true;
}

// Applies the vector, held so that every sample read lies inside the source plane.
bool Resolve(const ComponentRequest& r, RowsRequest& rows) {
    int dx = r.dx, dy = r.dy;
    // Plane rows per unit of y and between the rows of the block: 1 or 2 (lx and lx2 are one or two rows).
    const int rowScale = r.lx == r.planeWidth ? 1 : 2;
    const int rowStep = r.lx2 == r.planeWidth ? 1 : 2;
    if (r.lx != rowScale * r.planeWidth || r.lx2 != rowStep * r.planeWidth || r.w < 1 || r.h < 1)
        return false;
    if (!ClampVector(dx, r.x, r.w - 1, r.planeWidth, 0, 1)) return false;
    if (!ClampVector(dy, r.y, rowStep * (r.h - 1), r.planeHeight, r.sourceFieldRow, rowScale)) return false;
    rows.dst = r.target + static_cast<std::ptrdiff_t>(r.targetFieldRow) * r.planeWidth +
               static_cast<std::ptrdiff_t>(r.lx) * r.y + r.x;
    rows.src = r.source + static_cast<std::ptrdiff_t>(r.sourceFieldRow) * r.planeWidth +
               static_cast<std::ptrdiff_t>(r.lx) * (r.y + (dy >> 1)) + r.x + (dx >> 1);
    rows.lx = r.lx;
    rows.lx2 = r.lx2;
    rows.w = r.w;
    rows.h = r.h;
    rows.halfX = dx & 1;
    rows.halfY = dy & 1;
    rows.average = r.average;
    return true;
}

template <bool HalfX, bool HalfY, bool Average>
void PlainRows(const RowsRequest& r) {
    const std::uint8_t* src = r.src;
    std::uint8_t* dst = r.dst;
    for (int row = 0; row < r.h; ++row, src += r.lx2, dst += r.lx2) {
        for (int i = 0; i < r.w; ++i) {
            int v;
            if (!HalfX && !HalfY) {
                v = src[i];
            } else if (!HalfY) {
                v = (src[i] + src[i + 1] + 1) >> 1;
            } else if (!HalfX) {
                v = (src[i] + src[i + r.lx] + 1) >> 1;
            } else {
                v = (src[i] + src[i + 1] + src[i + r.lx] + src[i + r.lx + 1] + 2) >> 2;
            }
            dst[i] = static_cast<std::uint8_t>(Average ? (dst[i] + v + 1) >> 1 : v);
        }
    }
}

void PlainPrediction(const RowsRequest& r) {
    static constexpr RowsKernel kernels[8] = {PlainRows<false, false, false>, PlainRows<false, false, true>,
                                              PlainRows<false, true, false>,  PlainRows<false, true, true>,
                                              PlainRows<true, false, false>,  PlainRows<true, false, true>,
                                              PlainRows<true, true, false>,   PlainRows<true, true, true>};
    kernels[(r.halfX << 2) | (r.halfY << 1) | r.average](r);
}

// 16 samples a row. Averaged predictions with a half-sample position round once over the whole sum,
// (s + s1 + 2t + 3) >> 2 and (s + s1 + s2 + s3 + 4t + 6) >> 3, which comes to the plain kernel's two
// roundings: all its results equal the plain member's.
template <bool HalfX, bool HalfY, bool Average>
void PredictRows16(const RowsRequest& r) {
    const __m128i zero = _mm_setzero_si128();
    const std::uint8_t* src = r.src;
    std::uint8_t* dst = r.dst;
    auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto low = [&](__m128i a) { return _mm_unpacklo_epi8(a, zero); };
    auto high = [&](__m128i a) { return _mm_unpackhi_epi8(a, zero); };
    for (int row = 0; row < r.h; ++row, src += r.lx2, dst += r.lx2) {
        const __m128i s = load(src);
        __m128i result;
        if constexpr (!HalfX && !HalfY) {
            result = Average ? _mm_avg_epu8(s, load(dst)) : s;
        } else if constexpr (!HalfX || !HalfY) {
            const __m128i s1 = load(src + (HalfX ? 1 : r.lx));
            if constexpr (!Average) {
                result = _mm_avg_epu8(s, s1);
            } else {
                const __m128i t = load(dst), bias = _mm_set1_epi16(3);
                const __m128i lo = _mm_add_epi16(_mm_add_epi16(low(s), low(s1)), _mm_slli_epi16(low(t), 1));
                const __m128i hi =
                    _mm_add_epi16(_mm_add_epi16(high(s), high(s1)), _mm_slli_epi16(high(t), 1));
                result = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(lo, bias), 2),
                                          _mm_srli_epi16(_mm_add_epi16(hi, bias), 2));
            }
        } else {
            const __m128i s1 = load(src + 1), s2 = load(src + r.lx), s3 = load(src + r.lx + 1);
            __m128i lo = _mm_add_epi16(_mm_add_epi16(low(s), low(s1)), _mm_add_epi16(low(s2), low(s3)));
            __m128i hi = _mm_add_epi16(_mm_add_epi16(high(s), high(s1)), _mm_add_epi16(high(s2), high(s3)));
            if constexpr (!Average) {
                const __m128i bias = _mm_set1_epi16(2);
                result = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(lo, bias), 2),
                                          _mm_srli_epi16(_mm_add_epi16(hi, bias), 2));
            } else {
                const __m128i t = load(dst), bias = _mm_set1_epi16(6);
                lo = _mm_add_epi16(lo, _mm_slli_epi16(low(t), 2));
                hi = _mm_add_epi16(hi, _mm_slli_epi16(high(t), 2));
                result = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(lo, bias), 3),
                                          _mm_srli_epi16(_mm_add_epi16(hi, bias), 3));
            }
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), result);
    }
}

// 8 samples a row with byte averages only: one direction avg(s, s1), exact; both directions
// avg(avg(s, s1), avg(s2, s3)) less one (not below 0), which lies within one of the plain mean, mostly below
// it; averaged forms avg(v, t).
void PredictRows8(const RowsRequest& r) {
    const std::uint8_t* src = r.src;
    std::uint8_t* dst = r.dst;
    auto load = [](const std::uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); };
    const __m128i one = _mm_set1_epi8(1);
    for (int row = 0; row < r.h; ++row, src += r.lx2, dst += r.lx2) {
        const __m128i s = load(src);
        __m128i v;
        if (!r.halfX && !r.halfY) {
            v = s;
        } else if (!r.halfX || !r.halfY) {
            v = _mm_avg_epu8(s, load(src + (r.halfX ? 1 : r.lx)));
        } else {
            const __m128i s1 = load(src + 1), s2 = load(src + r.lx), s3 = load(src + r.lx + 1);
            v = _mm_subs_epu8(_mm_avg_epu8(_mm_avg_epu8(s, s1), _mm_avg_epu8(s2, s3)), one);
        }
        if (r.average) v = _mm_avg_epu8(v, load(dst));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), v);
    }
}

// Blocks 4 or 2 samples wide (reduced-scale decoding): up to four rows of a block go into one vector,
// gathered and scattered through general registers. The plain kernel's roundings are kept: byte averages
// where they are exact (half a sample in one direction, averaging with the target), the mean of four in 16
// bits.
template <int W>
std::uint64_t LoadRow(const std::uint8_t* p) {
    std::conditional_t<W == 4, std::uint32_t, std::uint16_t> row;
    std::memcpy(&row, p, W);
    return row;
}

template <int W>
void StoreRow(std::uint8_t* p, std::uint64_t row) {
    std::conditional_t<W == 4, std::uint32_t, std::uint16_t> narrow = static_cast<decltype(narrow)>(row);
    std::memcpy(p, &narrow, W);
}

constexpr int kNarrowRowsPerVector = 4;

// The first `rows` rows (at most four), one after the other from the vector's first byte; the rest zero.
template <int W>
__m128i GatherRows(const std::uint8_t* p, std::ptrdiff_t stride, int rows) {
    constexpr int kBits = 8 * W;
    std::uint64_t low = LoadRow<W>(p), high = 0;
    if (rows > 1) low |= LoadRow<W>(p + stride) << kBits;
    if constexpr (W == 4) {
        if (rows > 2) high = LoadRow<W>(p + 2 * stride);
        if (rows > 3) high |= LoadRow<W>(p + 3 * stride) << kBits;
    } else {
        if (rows > 2) low |= LoadRow<W>(p + 2 * stride) << (2 * kBits);
        if (rows > 3) low |= LoadRow<W>(p + 3 * stride) << (3 * kBits);
    }
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

template <int W>
void ScatterRows(std::uint8_t* p, std::ptrdiff_t stride, int rows, __m128i v) {
    constexpr int kBits = 8 * W;
    const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(v));
    StoreRow<W>(p, low);
    if (rows > 1) StoreRow<W>(p + stride, low >> kBits);
    if constexpr (W == 4) {
        const auto high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
        if (rows > 2) StoreRow<W>(p + 2 * stride, high);
        if (rows > 3) StoreRow<W>(p + 3 * stride, high >> kBits);
    } else {
        if (rows > 2) StoreRow<W>(p + 2 * stride, low >> (2 * kBits));
        if (rows > 3) StoreRow<W>(p + 3 * stride, low >> (3 * kBits));
    }
}

template <int W, bool HalfX, bool HalfY, bool Average>
void PredictRowsNarrow(const RowsRequest& r) {
    static_assert(W == 4 || W == 2);
    const __m128i zero = _mm_setzero_si128();
    for (int first = 0; first < r.h; first += kNarrowRowsPerVector) {
        const int rows = std::min(kNarrowRowsPerVector, r.h - first);
        const std::uint8_t* src = r.src + static_cast<std::ptrdiff_t>(first) * r.lx2;
        std::uint8_t* dst = r.dst + static_cast<std::ptrdiff_t>(first) * r.lx2;
        const auto gather = [&](const std::uint8_t* p) { return GatherRows<W>(p, r.lx2, rows); };
        const __m128i s = gather(src);
        __m128i v;
        if constexpr (!HalfX && !HalfY) {
            v = s;
        } else if constexpr (!HalfX || !HalfY) {
            v = _mm_avg_epu8(s, gather(src + (HalfX ? 1 : r.lx)));
        } else {
            const __m128i s1 = gather(src + 1), s2 = gather(src + r.lx), s3 = gather(src + r.lx + 1);
            const __m128i bias = _mm_set1_epi16(2);
            const auto mean = [&](auto unpack) {
                const __m128i sum = _mm_add_epi16(_mm_add_epi16(unpack(s, zero), unpack(s1, zero)),
                                                  _mm_add_epi16(unpack(s2, zero), unpack(s3, zero)));
                return _mm_srli_epi16(_mm_add_epi16(sum, bias), 2);
            };
            const __m128i low = mean([](__m128i a, __m128i b) { return _mm_unpacklo_epi8(a, b); });
            // Two-sample rows fill only the low half.
            const __m128i high =
                W == 4 ? mean([](__m128i a, __m128i b) { return _mm_unpackhi_epi8(a, b); }) : zero;
            v = _mm_packus_epi16(low, high);
        }
        if constexpr (Average) v = _mm_avg_epu8(v, gather(dst));
        ScatterRows<W>(dst, r.lx2, rows, v);
    }
}

template <int W>
constexpr RowsKernel kNarrowRows[8] = {
    PredictRowsNarrow<W, false, false, false>, PredictRowsNarrow<W, false, false, true>,
    PredictRowsNarrow<W, false, true, false>,  PredictRowsNarrow<W, false, true, true>,
    PredictRowsNarrow<W, true, false, false>,  PredictRowsNarrow<W, true, false, true>,
    PredictRowsNarrow<W, true, true, false>,   PredictRowsNarrow<W, true, true, true>};

void SimdPrediction(const RowsRequest& r) {
    static constexpr RowsKernel rows16[8] = {
        PredictRows16<false, false, false>, PredictRows16<false, false, true>,
        PredictRows16<false, true, false>,  PredictRows16<false, true, true>,
        PredictRows16<true, false, false>,  PredictRows16<true, false, true>,
        PredictRows16<true, true, false>,   PredictRows16<true, true, true>};
    if (r.w == 16) return rows16[(r.halfX << 2) | (r.halfY << 1) | r.average](r);
    if (r.w == 8) return PredictRows8(r);
    const int kernel = (r.halfX << 2) | (r.halfY << 1) | r.average;
    if (r.w == 4) return kNarrowRows<4>[kernel](r);
    if (r.w == 2) return kNarrowRows<2>[kernel](r);
    PlainPrediction(r);
}

int HalveTowardZero(int v) {
    return v / 2;
}

template <RowsKernel Kernel>
void Predict(const PredictionRequest& p, const PlaneSizes& sizes) {
    RowsRequest rows;
    // Field offsets in rows: lx2 / 2 samples is one row of a field-interleaved plane.
    const int lumaFieldRows = p.lx2 == 2 * sizes.lumaWidth ? 1 : 0;
    if (Resolve({p.source.plane[0], p.sourceField * lumaFieldRows, p.target.plane[0],
                 p.targetField * lumaFieldRows, sizes.lumaWidth, sizes.lumaHeight, p.lx, p.lx2, p.w, p.h, p.x,
                 p.y, p.dx, p.dy, p.average},
                rows))
        Kernel(rows);
    int h = p.h;
    if (h <= 1) {
        // A one-row luma block has a half-row chroma block: only the first field's row is predicted.
        if (p.sourceField == 1) return;
        h = 1;
    } else {
        h /= 2;
    }
    const int lx = p.lx / 2, lx2 = p.lx2 / 2;
    const int chromaFieldRows = lx2 == 2 * sizes.chromaWidth ? 1 : 0;
    for (int c = 1; c < 3; ++c)
        if (Resolve({p.source.plane[c], p.sourceField * chromaFieldRows, p.target.plane[c],
                     p.targetField * chromaFieldRows, sizes.chromaWidth, sizes.chromaHeight, lx, lx2, p.w / 2,
                     h, p.x / 2, p.y / 2, HalveTowardZero(p.dx), HalveTowardZero(p.dy), p.average},
                    rows))
            Kernel(rows);
}

}  // namespace

void FormPrediction(const PredictionRequest& request, const PlaneSizes& sizes) {
    Predict<PlainPrediction>(request, sizes);
}

void FormPredictionSimd(const PredictionRequest& request, const PlaneSizes& sizes) {
    Predict<SimdPrediction>(request, sizes);
}

}  // namespace mpeg
