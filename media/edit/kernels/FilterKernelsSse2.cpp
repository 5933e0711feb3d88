// SSE2 and MMX-class forms of the sharpen and blur row kernels. The MMX-class forms keep the group sizes of
// 64-bit MMX code (one 32-bit pixel in four 16-bit lanes, or eight bytes for byte averages) but are written
// with SSE2 intrinsics on the low half of a register: x86-64 compilers handle MMX intrinsics poorly (no
// automatic EMMS), and every x86-64 processor has SSE2. Every form gives the portable form's bytes.
#include <emmintrin.h>

#include <cstring>

#include "media/edit/kernels/FilterKernels.h"

namespace {

// Works on groups of 4, 8 or 16 bytes, then hands what is left of the row to scalar code that
// rounds identically, so the seam between the two does not show. The load and store helpers accept
// any address, Low and High widen bytes to 16-bit lanes, and the arithmetic helpers above the
// kernels do the filter sums. Horizontal blurs share one driver that splits a row into ends,
// groups and leftovers; sharpen and column kernels have no ends to treat and loop by themselves.
// Source and output must be separate buffers in the row kernels, since neighbours are read after
// earlier groups were written.
inline __m128i Load4(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}
inline __m128i Load8(const uint8_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
// Unaligned on purpose: the neighbour loads sit 3 or 4 bytes off the centre load, so they cannot
// all fall on 16-byte boundaries.
inline __m128i Load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
// Writes exactly four bytes, so a group that ends at the last byte of the range does not spill
// past it.
inline void Store4(uint8_t* p, __m128i v) {
    const int32_t value = _mm_cvtsi128_si32(v);
    std::memcpy(p, &value, 4);
}
inline void Store8(uint8_t* p, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}
inline void Store16(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
// Interleaving with zero extends bytes 0 to 7 without sign, so 255 stays 255 in its lane; High
// does the same for bytes 8 to 15.
inline __m128i Low(__m128i bytes) {
    return _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
}
inline __m128i High(__m128i bytes) {
    return _mm_unpackhi_epi8(bytes, _mm_setzero_si128());
}

// (a + 2b + c + 2) >> 2 exactly in bytes: the floor of the mean of a and c, then the mean with b rounded up.
inline __m128i Binomial3(__m128i a, __m128i b, __m128i c) {
    // The byte average rounds up, so 1 is taken off where a and c differ in their lowest bit. For
    // a = 10, b = 21, c = 13 the floor is 11 and the result 16, as (10 + 42 + 13 + 2) >> 2 gives;
    // without the correction it would be 17.
    const __m128i outerFloor =
        _mm_sub_epi8(_mm_avg_epu8(a, c), _mm_and_si128(_mm_xor_si128(a, c), _mm_set1_epi8(1)));
    return _mm_avg_epu8(outerFloor, b);
}

// (a + 4b + 6c + 4d + e + 8) >> 4 in 16-bit lanes.
inline __m128i Binomial5Words(__m128i a, __m128i b, __m128i c, __m128i d, __m128i e) {
    const __m128i inner = _mm_slli_epi16(_mm_add_epi16(b, d), 2);
    // 6c is built as 4c + 2c. The largest sum, 16 x 255 + 8 = 4088, fits a lane, and the result
    // never exceeds 255, so the later packing does not clamp it.
    const __m128i centre = _mm_add_epi16(_mm_slli_epi16(c, 2), _mm_slli_epi16(c, 1));
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(a, e), inner), centre);
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(8)), 4);
}

// The sharpen value of 16-bit lanes from the centre and the neighbour sum.
inline __m128i SharpenWords(__m128i centre, __m128i sum, __m128i centreWeight, __m128i neighbourWeight) {
    // Only the low 16 bits of each product are kept, which is why the weights must hold both below
    // 65536: at the largest amount the centre weight is 256, and 256 x 255 = 65280.
    const __m128i positive = _mm_mullo_epi16(centre, centreWeight);
    const __m128i negative = _mm_mullo_epi16(sum, neighbourWeight);
    // The saturating subtraction stops at 0, matching the portable test for P < N. The shift must
    // be logical because a difference above 32767 would look negative; afterwards at most 1023 is
    // left, which the signed-input pack clamps to 255 correctly.
    return _mm_srli_epi16(_mm_subs_epu16(positive, negative), 6);
}

// Interior bytes of a row need no edge handling: [begin, end) of bytes whose neighbours all lie inside.
void BlurRow3Interior(const uint8_t* s, uint8_t* out, int step, int begin, int end) {
    for (int i = begin; i < end; ++i)
        out[i] = uint8_t((s[i - step] + 2 * s[i] + s[i + step] + 2) >> 2);
}
void BlurRow5Interior(const uint8_t* s, uint8_t* out, int step, int begin, int end) {
    for (int i = begin; i < end; ++i) {
        const int sum = s[i - 2 * step] + 4 * s[i - step] + 6 * s[i] + 4 * s[i + step] + s[i + 2 * step];
        out[i] = uint8_t((sum + 8) >> 4);
    }
}

// Runs `group` bytes at a time over the interior of a row (pixels radius .. width - radius - 1), the ends
// and the leftover bytes through the portable pieces.
template <int kRadius, int kGroup, class Group>
void BlurRowBy(const uint8_t* source, uint8_t* out, int width, int step, Group&& group) {
    // Here no pixel has all its neighbours inside the row, and the two end ranges below could
    // overlap or leave the row, so the clamped form does everything.
    if (width <= 2 * kRadius) {
        (kRadius == 1 ? BlurRow3Range : BlurRow5Range)(source, out, width, step, 0, width);
        return;
    }
    const int begin = kRadius * step;
    const int end = (width - kRadius) * step;
    int i = begin;
    // A group's farthest read ends at or before the row's last byte, because end leaves kRadius
    // pixels free. With 10 pixels of 3 bytes and radius 1 the interior is bytes 3 to 26: a 16-byte
    // group covers 3 to 18, and 19 to 26 are left over. Groups may start in mid-pixel, as each
    // byte's neighbours are a fixed distance away.
    for (; i + kGroup <= end; i += kGroup)
        group(source + i, out + i);
    if (kRadius == 1) {
        BlurRow3Interior(source, out, step, i, end);
        BlurRow3Range(source, out, width, step, 0, 1);
        BlurRow3Range(source, out, width, step, width - 1, width);
    } else {
        // Any radius other than 1 lands here, so the template is only valid for 1 and 2.
        BlurRow5Interior(source, out, step, i, end);
        BlurRow5Range(source, out, width, step, 0, 2);
        BlurRow5Range(source, out, width, step, width - 2, width);
    }
}

}  // namespace

void SharpenInnerRowSse2(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out,
                         int bytes, int step, int centreWeight, int neighbourWeight) {
    const __m128i centreWeights = _mm_set1_epi16(int16_t(centreWeight));
    const __m128i neighbourWeights = _mm_set1_epi16(int16_t(neighbourWeight));
    int i = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i n[8] = {Load16(above + i - step), Load16(above + i),       Load16(above + i + step),
                              Load16(row + i - step),   Load16(row + i + step),  Load16(below + i - step),
                              Load16(below + i),        Load16(below + i + step)};
        __m128i sumLow = Low(n[0]), sumHigh = High(n[0]);
        // Neighbours are widened before they are added, since eight of them can reach 2040, far
        // beyond a byte.
        for (int k = 1; k < 8; ++k) {
            sumLow = _mm_add_epi16(sumLow, Low(n[k]));
            sumHigh = _mm_add_epi16(sumHigh, High(n[k]));
        }
        const __m128i centre = Load16(row + i);
        const __m128i low = SharpenWords(Low(centre), sumLow, centreWeights, neighbourWeights);
        const __m128i high = SharpenWords(High(centre), sumHigh, centreWeights, neighbourWeights);
        // Packing low before high restores the original byte order.
        Store16(out + i, _mm_packus_epi16(low, high));
    }
    // Finishes the last 0 to 15 bytes; a count of 0 does nothing. For 16 pixels of 3 bytes the
    // inner row has 42 bytes: two groups, then 10 bytes here.
    SharpenInnerRowPortable(above + i, row + i, below + i, out + i, bytes - i, step, centreWeight,
                            neighbourWeight);
}

void SharpenInnerRowMmx(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out,
                        int bytes, int step, int centreWeight, int neighbourWeight) {
    const __m128i centreWeights = _mm_set1_epi16(int16_t(centreWeight));
    const __m128i neighbourWeights = _mm_set1_epi16(int16_t(neighbourWeight));
    int i = 0;
    for (; i + 4 <= bytes; i += 4) {
        const __m128i sum = _mm_add_epi16(
            _mm_add_epi16(_mm_add_epi16(Low(Load4(above + i - step)), Low(Load4(above + i))),
                          _mm_add_epi16(Low(Load4(above + i + step)), Low(Load4(row + i - step)))),
            _mm_add_epi16(_mm_add_epi16(Low(Load4(row + i + step)), Low(Load4(below + i - step))),
                          _mm_add_epi16(Low(Load4(below + i)), Low(Load4(below + i + step)))));
        const __m128i value = SharpenWords(Low(Load4(row + i)), sum, centreWeights, neighbourWeights);
        // Only the low four lanes hold pixels, so packing the value with itself merely fills the
        // upper half, which is not stored.
        Store4(out + i, _mm_packus_epi16(value, value));
    }
    SharpenInnerRowPortable(above + i, row + i, below + i, out + i, bytes - i, step, centreWeight,
                            neighbourWeight);
}

void BlurRow3Sse2(const uint8_t* source, uint8_t* out, int width, int step) {
    BlurRowBy<1, 16>(source, out, width, step, [step](const uint8_t* s, uint8_t* o) {
        Store16(o, Binomial3(Load16(s - step), Load16(s), Load16(s + step)));
    });
}

void BlurRow3Mmx(const uint8_t* source, uint8_t* out, int width, int step) {
    // Binomial3 stays in bytes, so eight fit the low half of a register; the 5-tap form below
    // needs 16-bit lanes and takes four.
    BlurRowBy<1, 8>(source, out, width, step, [step](const uint8_t* s, uint8_t* o) {
        Store8(o, Binomial3(Load8(s - step), Load8(s), Load8(s + step)));
    });
}

void BlurRow5Sse2(const uint8_t* source, uint8_t* out, int width, int step) {
    BlurRowBy<2, 16>(source, out, width, step, [step](const uint8_t* s, uint8_t* o) {
        const __m128i a = Load16(s - 2 * step), b = Load16(s - step), c = Load16(s), d = Load16(s + step),
                      e = Load16(s + 2 * step);
        const __m128i low = Binomial5Words(Low(a), Low(b), Low(c), Low(d), Low(e));
        const __m128i high = Binomial5Words(High(a), High(b), High(c), High(d), High(e));
        Store16(o, _mm_packus_epi16(low, high));
    });
}

void BlurRow5Mmx(const uint8_t* source, uint8_t* out, int width, int step) {
    BlurRowBy<2, 4>(source, out, width, step, [step](const uint8_t* s, uint8_t* o) {
        const __m128i value = Binomial5Words(Low(Load4(s - 2 * step)), Low(Load4(s - step)), Low(Load4(s)),
                                             Low(Load4(s + step)), Low(Load4(s + 2 * step)));
        Store4(o, _mm_packus_epi16(value, value));
    });
}

void BlurColumn3Sse2(const uint8_t* const* rows, uint8_t* out, int bytes) {
    int i = 0;
    for (; i + 16 <= bytes; i += 16) {
        // The middle row must be the second argument, as that one carries the double weight.
        Store16(out + i, Binomial3(Load16(rows[0] + i), Load16(rows[1] + i), Load16(rows[2] + i)));
    }
    // The caller's row pointers are left as they are; shifted copies let the portable form count
    // from 0 over the remaining bytes.
    const uint8_t* rest[3] = {rows[0] + i, rows[1] + i, rows[2] + i};
    BlurColumn3Portable(rest, out + i, bytes - i);
}

void BlurColumn3Mmx(const uint8_t* const* rows, uint8_t* out, int bytes) {
    int i = 0;
    for (; i + 8 <= bytes; i += 8) {
        Store8(out + i, Binomial3(Load8(rows[0] + i), Load8(rows[1] + i), Load8(rows[2] + i)));
    }
    const uint8_t* rest[3] = {rows[0] + i, rows[1] + i, rows[2] + i};
    BlurColumn3Portable(rest, out + i, bytes - i);
}

void BlurColumn5Sse2(const uint8_t* const* rows, uint8_t* out, int bytes) {
    int i = 0;
    for (; i + 16 <= bytes; i += 16) {
        __m128i r[5];
        for (int k = 0; k < 5; ++k)
            r[k] = Load16(rows[k] + i);
        // Sixteen bytes need two sets of eight lanes, because the weighted sum does not fit in a
        // byte.
        const __m128i low = Binomial5Words(Low(r[0]), Low(r[1]), Low(r[2]), Low(r[3]), Low(r[4]));
        const __m128i high = Binomial5Words(High(r[0]), High(r[1]), High(r[2]), High(r[3]), High(r[4]));
        Store16(out + i, _mm_packus_epi16(low, high));
    }
    const uint8_t* rest[5] = {rows[0] + i, rows[1] + i, rows[2] + i, rows[3] + i, rows[4] + i};
    BlurColumn5Portable(rest, out + i, bytes - i);
}

void BlurColumn5Mmx(const uint8_t* const* rows, uint8_t* out, int bytes) {
    int i = 0;
    for (; i + 4 <= bytes; i += 4) {
        const __m128i value =
            Binomial5Words(Low(Load4(rows[0] + i)), Low(Load4(rows[1] + i)), Low(Load4(rows[2] + i)),
                           Low(Load4(rows[3] + i)), Low(Load4(rows[4] + i)));
        Store4(out + i, _mm_packus_epi16(value, value));
    }
    // At most three bytes remain, and nothing beyond the given count is read or written in any
    // row.
    const uint8_t* rest[5] = {rows[0] + i, rows[1] + i, rows[2] + i, rows[3] + i, rows[4] + i};
    BlurColumn5Portable(rest, out + i, bytes - i);
}
