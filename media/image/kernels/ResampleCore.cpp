// Plane scalers: nearest neighbour, 16.16 fixed-point area average / linear, and exact area average.
#include "media/image/kernels/ResampleCore.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "core/services/AlignedAlloc.h"

namespace {

// A scratch buffer from the aligned heap; empty when the allocation failed.
template <typename T>
class Scratch {
  public:
    explicit Scratch(size_t count) : m_data(static_cast<T*>(AlignedAllocZeroed(count * sizeof(T) + 16))) {}
    ~Scratch() { AlignedFree(m_data); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    T* get() const { return m_data; }
    explicit operator bool() const { return m_data != nullptr; }

  private:
    T* m_data;
};

// Vectors that may fail to allocate without throwing.
template <typename T>
bool TryResize(std::vector<T>& v, size_t n) {
    // Only bad_alloc becomes a false return. Added elements are value-initialised, which is why
    // the sums of VerticalReducer start at zero without a separate clear.
    try {
        v.resize(n);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// ---- fixed point, horizontal ----

// One target sample of a reduction: source samples [wholeBegin, wholeEnd) count fully; sample wholeEnd
// counts with fraction f (none when f is 0) and its rest starts the next target sample.
struct Span {
    int wholeBegin;
    int wholeEnd;
    // In units of 1/65536, so 0 to 65535; 32768 means half of the sample.
    uint32_t fraction;
};

// Walks the right edge of each target sample in 16.16 steps of m / n, for 0 < n <= m. With m = 5
// and n = 2 the step is 163840 (2.5): span 0 takes samples 0 and 1 and half of sample 2, span 1
// begins at sample 3 and ends at 5 with no fraction. The other half of sample 2 reaches span 1
// through the carry of the row reducers.
std::vector<Span> ReductionSpans(int m, int n) {
    std::vector<Span> spans(static_cast<size_t>(n));
    // The division rounds down, so n * step never passes m << 16. Hence wholeEnd is at most m, and
    // it equals m only when the fraction is 0, which keeps the read of sample wholeEnd inside the
    // row.
    const int64_t step = (int64_t(m) << 16) / n;
    int64_t end = step;
    int next = 0;  // first source sample not yet taken in
    for (int j = 0; j < n; ++j, end += step) {
        Span& s = spans[size_t(j)];
        s.wholeBegin = next;
        s.wholeEnd = int(end >> 16);
        s.fraction = uint32_t(end & 0xFFFF);
        // The partly covered sample has its rest carried into the next target sample.
        next = s.wholeEnd + (s.fraction ? 1 : 0);
    }
    return spans;
}

// Sums the samples of each span and multiplies by inverse, which is n / m in 16.16, in place of a
// division. For 10, 20, 30, 40, 50 reduced to two samples, inverse is 26214: the first sum is 10 +
// 20 + 15 = 45 and gives 17, the second is 15 + 40 + 50 = 105 and gives 41.
void ReduceRowScalar(const uint8_t* src, int channels, const std::vector<Span>& spans, uint32_t inverse,
                     uint8_t* dst) {
    // One carry per channel, so channels must not exceed 8. It starts at zero because nothing
    // precedes the first span.
    uint32_t carry[8] = {};
    for (size_t j = 0; j < spans.size(); ++j) {
        const Span& s = spans[j];
        for (int c = 0; c < channels; ++c) {
            uint32_t acc = carry[c];
            for (int i = s.wholeBegin; i < s.wholeEnd; ++i)
                acc += src[i * channels + c];
            carry[c] = 0;
            if (s.fraction) {
                const uint32_t sample = src[s.wholeEnd * channels + c];
                const uint32_t part = (sample * s.fraction) >> 16;
                acc += part;
                // Taking the rest by subtraction, not by a second multiplication, means the two
                // shares add up to exactly the sample despite the rounding down of part.
                carry[c] = sample - part;
            }
            dst[j * size_t(channels) + size_t(c)] =
                uint8_t(std::min<uint64_t>((uint64_t(acc) * inverse) >> 16, 255));
        }
    }
}

// Four channels at once in 16-bit lanes; valid while no target sample sums more than 255 source samples.
void ReduceRowSse2x4(const uint8_t* src, const std::vector<Span>& spans, uint32_t inverse, uint8_t* dst) {
    const __m128i zero = _mm_setzero_si128();
    // A reduction has n < m, so inverse is below 65536 and fits an unsigned lane. The casts only
    // keep the bit pattern, which _mm_mulhi_epu16 reads as unsigned.
    const __m128i inv = _mm_set1_epi16(int16_t(uint16_t(inverse)));
    __m128i carry = zero;
    for (size_t j = 0; j < spans.size(); ++j) {
        const Span& s = spans[j];
        __m128i acc2 = zero;  // two pixels side by side
        int i = s.wholeBegin;
        for (; i + 2 <= s.wholeEnd; i += 2) {
            acc2 = _mm_add_epi16(
                acc2,
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + 4 * i)), zero));
        }
        // Folds the upper pixel onto the lower one. From here on only the low four lanes matter;
        // whatever the upper four hold is dropped when the low 32 bits are stored.
        __m128i acc = _mm_add_epi16(_mm_add_epi16(acc2, _mm_srli_si128(acc2, 8)), carry);
        // The last pixel of an odd run is read with exactly four bytes, because an eight-byte load
        // would also take in the pixel after the span.
        if (i < s.wholeEnd) {
            int32_t px;
            std::memcpy(&px, src + 4 * i, 4);
            acc = _mm_add_epi16(acc, _mm_unpacklo_epi8(_mm_cvtsi32_si128(px), zero));
        }
        carry = zero;
        if (s.fraction) {
            int32_t px;
            std::memcpy(&px, src + 4 * s.wholeEnd, 4);
            const __m128i sample = _mm_unpacklo_epi8(_mm_cvtsi32_si128(px), zero);
            // The high half of the unsigned product is (sample * fraction) >> 16, the same
            // rounding down as in ReduceRowScalar, so the two forms split a sample alike.
            const __m128i part = _mm_mulhi_epu16(sample, _mm_set1_epi16(int16_t(uint16_t(s.fraction))));
            acc = _mm_add_epi16(acc, part);
            carry = _mm_sub_epi16(sample, part);
        }
        const __m128i value = _mm_mulhi_epu16(acc, inv);
        const int32_t out = _mm_cvtsi128_si32(_mm_packus_epi16(value, value));
        std::memcpy(dst + 4 * j, &out, 4);
    }
}

// Target sample x lies at x * m / n in the source, and the two neighbours are mixed by the 16-bit
// fraction f. Samples 100, 200 enlarged to four use a step of 32768 and give 99, 149, 200, 200:
// each product is rounded down by itself, and the two weights add up to 65535.
void EnlargeRow(const uint8_t* src, int m, int n, int channels, uint8_t* dst) {
    const uint32_t step = uint32_t((int64_t(m) << 16) / n);
    for (int x = 0; x < n; ++x) {
        const uint64_t p = uint64_t(x) * step;
        const int i = int(p >> 16);
        const uint32_t f = uint32_t(p & 0xFFFF);
        for (int c = 0; c < channels; ++c) {
            uint8_t& out = dst[size_t(x) * channels + c];
            // From the last source sample on there is no right neighbour, so that sample is
            // repeated. A source of one sample takes this path for the whole row.
            if (i <= m - 2) {
                const uint32_t a = src[i * channels + c], b = src[(i + 1) * channels + c];
                out = uint8_t(std::min<uint32_t>(((b * f) >> 16) + ((a * (65535 - f)) >> 16), 255));
            } else {
                out = src[(m - 1) * channels + c];
            }
        }
    }
}

// Turns a geometry without parts into one part spanning the row, so the scalers need just one loop
// over parts.
std::vector<RowPart> PartsOf(const PlaneGeometry& g) {
    if (!g.parts.empty()) return g.parts;
    return {RowPart{0, g.sourceWidth, 0, g.targetWidth}};
}

// Scales one source row horizontally, part by part.
class HorizontalScaler {
  public:
    // Works out the spans and factors once per plane, so that Scale can run for every row without
    // changing the object.
    explicit HorizontalScaler(const PlaneGeometry& g) : m_channels(g.channels) {
        for (const RowPart& part : PartsOf(g)) {
            Part p{part, {}, 0, false};
            const int m = part.sourceWidth, n = part.targetWidth;
            // Only a reduction needs spans and an inverse. For copies and enlargements they stay
            // empty and zero, and Scale does not look at them.
            if (n > 0 && n < m) {
                p.spans = ReductionSpans(m, n);
                p.inverse = uint32_t((int64_t(n) << 16) / m);
                // The integer quotient below 250 means a true ratio below 250, so a span sums to
                // about 250 * 255 = 63750 at most and stays within an unsigned 16-bit lane, with
                // room for the rounding of the carry. The SSE2 form also assumes four bytes per
                // pixel.
                p.simd = g.channels == 4 && m / n < 250;
            }
            m_parts.push_back(std::move(p));
        }
    }
    void Scale(const uint8_t* row, uint8_t* out) const {
        for (const Part& p : m_parts) {
            const int m = p.part.sourceWidth, n = p.part.targetWidth;
            // A part without source or target samples is passed over and its bytes in out are left
            // as they were.
            if (m < 1 || n < 1) continue;
            // Offsets and widths count samples, not bytes, hence the factor of the channel count
            // here and in the copy.
            const uint8_t* src = row + size_t(p.part.sourceOffset) * m_channels;
            uint8_t* dst = out + size_t(p.part.targetOffset) * m_channels;
            if (n == m) {
                std::memcpy(dst, src, size_t(n) * m_channels);
            } else if (n > m) {
                EnlargeRow(src, m, n, m_channels, dst);
            } else if (p.simd) {
                ReduceRowSse2x4(src, p.spans, p.inverse, dst);
            } else {
                ReduceRowScalar(src, m_channels, p.spans, p.inverse, dst);
            }
        }
    }

  private:
    struct Part {
        RowPart part;
        std::vector<Span> spans;
        uint32_t inverse;
        bool simd;
    };
    int m_channels;
    std::vector<Part> m_parts;
};

// ---- fixed point, vertical reduction ----

// Accumulates horizontally scaled rows in 16-bit lanes (SSE2) or 32-bit ones (large ratios).
class VerticalReducer {
  public:
    // Made for n < m, which keeps the inverse below 65536. The sums are held in 32 bits in either
    // mode; m_wide only turns off the SSE2 paths, because the 16-bit multiplication in Emit needs
    // sums below 65536, and ratios under 250 guarantee that.
    VerticalReducer(size_t count, int m, int n) : m_count(count), m_wide(m / n >= 250) {
        m_inverse = uint32_t((int64_t(n) << 16) / m);
    }
    // Has to succeed before any row is added, since the other methods index both vectors without a
    // check.
    bool Allocate() { return TryResize(m_acc, m_count + 8) && TryResize(m_carry, m_count + 8); }

    // row += (whole) or += (row * f) >> 16 with the rest kept as carry for the next target row.
    void AddWhole(const uint8_t* row) {
        size_t i = 0;
        if (!m_wide) {
            const __m128i zero = _mm_setzero_si128();
            for (; i + 8 <= m_count; i += 8) {
                __m128i* a = reinterpret_cast<__m128i*>(&m_acc[i]);
                const __m128i r =
                    _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i)), zero);
                // Eight bytes are widened in two stages to two groups of four 32-bit values, added
                // to elements i to i + 3 and i + 4 to i + 7. The scalar loop below takes the
                // remaining count % 8 elements.
                _mm_storeu_si128(a, _mm_add_epi32(_mm_loadu_si128(a), _mm_unpacklo_epi16(r, zero)));
                _mm_storeu_si128(a + 1, _mm_add_epi32(_mm_loadu_si128(a + 1), _mm_unpackhi_epi16(r, zero)));
            }
        }
        for (; i < m_count; ++i)
            m_acc[i] += row[i];
    }
    // Closes a target row: f is the share of this source row, in 1/65536, that still belongs to
    // it. The carry is overwritten, not added to, so Emit must follow before another partial row
    // comes in.
    void AddPartial(const uint8_t* row, uint32_t f) {
        for (size_t i = 0; i < m_count; ++i) {
            const uint32_t part = (uint32_t(row[i]) * f) >> 16;
            m_acc[i] += part;
            m_carry[i] = row[i] - part;
        }
        m_hasCarry = true;
    }
    // Writes the finished row as sum * inverse >> 16 and prepares the sums for the next one, so it
    // is called exactly once per target row.
    void Emit(uint8_t* out) {
        size_t i = 0;
        if (!m_wide) {
            // The sums fit 16 bits here, so the high half of a 16 x 16 product is exact.
            const __m128i inv = _mm_set1_epi16(int16_t(uint16_t(m_inverse)));
            for (; i + 8 <= m_count; i += 8) {
                const __m128i* a = reinterpret_cast<const __m128i*>(&m_acc[i]);
                const __m128i lo = _mm_loadu_si128(a), hi = _mm_loadu_si128(a + 1);
                // Pack 32-bit sums (< 65536) to 16 bits without signed saturation.
                const __m128i bias = _mm_set1_epi32(32768);
                // Shifting the range by 32768 makes the signed pack lossless, and flipping the top
                // bit shifts it back. A sum of 40000 becomes 7232, is packed unchanged, and the
                // flip restores 40000.
                const __m128i sums =
                    _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(lo, bias), _mm_sub_epi32(hi, bias)),
                                  _mm_set1_epi16(int16_t(0x8000)));
                const __m128i value = _mm_mulhi_epu16(sums, inv);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(value, value));
            }
        }
        for (; i < m_count; ++i)
            out[i] = uint8_t(std::min<uint64_t>((uint64_t(m_acc[i]) * m_inverse) >> 16, 255));
        // The next target row starts with the rest of the row that was split, or from zero when
        // the edge fell between two source rows. Without this the rest of the split row would be
        // lost.
        if (m_hasCarry) {
            std::copy(m_carry.begin(), m_carry.end(), m_acc.begin());
            m_hasCarry = false;
        } else {
            std::fill(m_acc.begin(), m_acc.end(), 0u);
        }
    }

  private:
    size_t m_count;
    bool m_wide;
    uint32_t m_inverse;
    bool m_hasCarry = false;
    std::vector<uint32_t> m_acc, m_carry;
};

}  // namespace

bool ScalePlaneNearest(const PlaneGeometry& g, const RowFetcher& fetch, const RowSink& sink) {
    const int ch = g.channels;
    std::vector<int> columns;
    if (!TryResize(columns, size_t(g.targetWidth))) return false;
    for (int x = 0; x < g.targetWidth; ++x) {
        // Adding half the source width before dividing aims at the centre of the target sample.
        // Six samples reduced to three pick 1, 3 and 5; two enlarged to four pick 0, 0, 1, 1. The
        // result stays below sourceWidth for every x, so no clamp is needed.
        columns[size_t(x)] = int((int64_t(g.sourceWidth) / 2 + int64_t(x) * g.sourceWidth) / g.targetWidth);
    }
    int previousSource = -1;
    uint8_t* previousRow = nullptr;
    for (int y = 0; y < g.targetHeight; ++y) {
        const int sourceRow =
            int((int64_t(g.sourceHeight) / 2 + int64_t(y) * g.sourceHeight) / g.targetHeight);
        uint8_t* out = sink(y);
        // A repeated row is copied from the memory the sink gave for the row before, so that
        // memory must still be readable and unchanged when the next target row is made.
        if (sourceRow == previousSource && previousRow) {
            std::memcpy(out, previousRow, size_t(g.targetWidth) * ch);
        } else {
            const uint8_t* src = fetch(sourceRow);
            for (int x = 0; x < g.targetWidth; ++x) {
                std::memcpy(out + size_t(x) * ch, src + size_t(columns[size_t(x)]) * ch, size_t(ch));
            }
        }
        previousSource = sourceRow;
        previousRow = out;
    }
    return true;
}

bool ScalePlaneFixed(const PlaneGeometry& g, const RowFetcher& fetch, const RowSink& sink) {
    const int m = g.sourceHeight, n = g.targetHeight;
    // An empty plane counts as success; nothing is fetched or written.
    if (g.sourceWidth < 1 || m < 1 || g.targetWidth < 1 || n < 1) return true;
    const size_t count = size_t(g.targetWidth) * g.channels;
    HorizontalScaler horizontal(g);
    std::vector<uint8_t> rowA, rowB;
    if (!TryResize(rowA, count + 16) || !TryResize(rowB, count + 16)) return false;

    if (n == m) {
        // With equal heights, rows go straight from source to sink and only the widths may differ.
        // C++ leaves open whether fetch or sink is called first, so neither may rely on the other.
        for (int y = 0; y < n; ++y)
            horizontal.Scale(fetch(y), sink(y));
        return true;
    }
    if (n > m) {
        // Linear: two horizontally scaled rows in turn, each source row scaled once.
        const uint32_t step = uint32_t((int64_t(m) << 16) / n);
        // haveLow and haveHigh name the source rows now held in the two buffers; -1 means none.
        int haveLow = -1, haveHigh = -1;
        uint8_t* low = rowA.data();
        uint8_t* high = rowB.data();
        for (int y = 0; y < n; ++y) {
            const uint64_t p = uint64_t(y) * step;
            const int i = int(p >> 16);
            const int i1 = std::min(i + 1, m - 1);
            const uint32_t f = uint32_t(p & 0xFFFF);
            if (haveLow != i) {
                // The step is below one source row, so i grows by at most one at a time and the
                // new lower row is the former upper one. Swapping the pointers saves scaling and
                // fetching it again.
                if (haveHigh == i) {
                    std::swap(low, high);
                    haveLow = i;
                    haveHigh = -1;  // the other buffer now holds an older row
                } else {
                    horizontal.Scale(fetch(i), low);
                    haveLow = i;
                }
            }
            if (haveHigh != i1) {
                // At the bottom edge i + 1 is clamped to the last row, which is already in low.
                // Copying it avoids a second fetch, since each source row is to be fetched once.
                if (i1 == haveLow) {
                    std::memcpy(high, low, count);
                } else {
                    horizontal.Scale(fetch(i1), high);
                }
                haveHigh = i1;
            }
            uint8_t* out = sink(y);
            for (size_t k = 0; k < count; ++k) {
                out[k] = uint8_t(std::min<uint32_t>(
                    ((uint32_t(high[k]) * f) >> 16) + ((uint32_t(low[k]) * (65535 - f)) >> 16), 255));
            }
        }
        return true;
    }
    VerticalReducer vertical(count, m, n);
    if (!vertical.Allocate()) return false;
    // The same edge walk as in ReductionSpans, but driven by the source rows as they arrive. For 5
    // rows to 2 the edges are 163840 and 327680: rows 0 and 1 are added whole, row 2 is split with
    // f = 32768 and completes target row 0, row 3 is added whole, and row 4 ends exactly on the
    // edge and completes target row 1.
    const int64_t step = (int64_t(m) << 16) / n;
    int64_t end = step;
    int y = 0;
    for (int s = 0; s < m; ++s) {
        horizontal.Scale(fetch(s), rowA.data());
        if (y >= n) continue;  // rows past the last span are still taken in, in order
        // A target row is at least one source row high, so a source row can complete one target
        // row at most and a single test is enough.
        const int64_t rowEnd = int64_t(s + 1) << 16;
        if (rowEnd < end) {
            vertical.AddWhole(rowA.data());
        } else if (rowEnd == end) {
            vertical.AddWhole(rowA.data());
            vertical.Emit(sink(y++));
            end += step;
        } else {
            vertical.AddPartial(rowA.data(), uint32_t(end - (int64_t(s) << 16)));
            vertical.Emit(sink(y++));
            end += step;
        }
    }
    return true;
}

bool ScalePlaneExact(const PlaneGeometry& g, const RowFetcher& fetch, const RowSink& sink,
                     const std::function<bool(int)>& wantRow) {
    const int m = g.sourceWidth, n = g.targetWidth, ch = g.channels;
    if (m < 1 || g.sourceHeight < 1 || n < 1 || g.targetHeight < 1) return true;
    // Horizontal weights: target sample j covers [j m / n, (j + 1) m / n).
    struct Weight {
        int index;
        double weight;
    };
    std::vector<std::vector<Weight>> columns;
    std::vector<double> reduced, acc;
    if (!TryResize(columns, size_t(n)) || !TryResize(reduced, size_t(n) * ch) ||
        !TryResize(acc, size_t(n) * ch)) {
        return false;
    }
    // The ratio of 1 stays for target columns that no part fills. Their weight lists are empty, so
    // they come out as 0 and the division remains defined.
    std::vector<double> ratios(size_t(n), 1.0);
    for (const RowPart& part : PartsOf(g)) {
        if (part.sourceWidth < 1) continue;
        const double ratio = double(part.sourceWidth) / part.targetWidth;
        for (int j = 0; j < part.targetWidth; ++j) {
            const double start = j * ratio, end = (j + 1) * ratio;
            auto& list = columns[size_t(part.targetOffset + j)];
            ratios[size_t(part.targetOffset + j)] = ratio;
            for (int i = int(std::floor(start)); i < part.sourceWidth && i < end; ++i) {
                // The length of the overlap between source sample [i, i + 1) and the target
                // interval. For 5 samples to 2 the weights are 1, 1, 0.5 and then 0.5, 1, 1. They
                // add up to the ratio 2.5, by which reduceRow divides.
                const double w = std::min(double(i + 1), end) - std::max(double(i), start);
                if (w > 0) list.push_back({part.sourceOffset + i, w});
            }
        }
    }
    int reducedRow = -1;
    auto reduceRow = [&](int i) {
        // Neighbouring target rows can share a source row, at a split edge or when enlarging.
        // Keeping the last reduced row spares the work and keeps fetch from being called twice for
        // it.
        if (i == reducedRow) return;
        const uint8_t* src = fetch(i);
        for (int j = 0; j < n; ++j) {
            for (int c = 0; c < ch; ++c) {
                double sum = 0;
                for (const Weight& w : columns[size_t(j)])
                    sum += src[w.index * ch + c] * w.weight;
                reduced[size_t(j) * ch + c] = sum / ratios[size_t(j)];
            }
        }
        reducedRow = i;
    };
    const double r = double(g.sourceHeight) / g.targetHeight;
    int lastFetched = -1;
    for (int y = 0; y < g.targetHeight; ++y) {
        const double start = y * r, end = (y + 1) * r;
        const bool wanted = !wantRow || wantRow(y);
        std::fill(acc.begin(), acc.end(), 0.0);
        for (int i = int(std::floor(start)); i < g.sourceHeight && i < end; ++i) {
            const double w = std::min(double(i + 1), end) - std::max(double(i), start);
            // Rounding of the edges can leave a row with no real overlap. It is passed over here,
            // and the catch-up loops below still fetch it in its turn.
            if (w <= 0) continue;
            // Every row is taken in once, in order, even for rows whose result is not wanted.
            for (int skipped = lastFetched + 1; skipped < i; ++skipped)
                reduceRow(skipped);
            reduceRow(i);
            lastFetched = std::max(lastFetched, i);
            // The row has been fetched by now, which keeps the source in step; only the summing is
            // saved for an unwanted target row, and sink is not called for it.
            if (!wanted) continue;
            for (size_t k = 0; k < acc.size(); ++k)
                acc[k] += reduced[k] * w;
        }
        if (!wanted) continue;
        uint8_t* out = sink(y);
        for (size_t k = 0; k < acc.size(); ++k) {
            // Dividing by the row ratio turns the weighted sum into an average, and adding 0.5
            // before truncating rounds halves up: rows of 10 and 11 merged into one give 21 / 2 +
            // 0.5 = 11.
            const double value = std::trunc(acc[k] / r + 0.5);
            out[k] = uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
        }
    }
    // Fetches whatever rows remain, so that a sequential source is read to its end. The reduced
    // values are not used any more.
    for (int skipped = lastFetched + 1; skipped < g.sourceHeight; ++skipped)
        reduceRow(skipped);
    return true;
}
