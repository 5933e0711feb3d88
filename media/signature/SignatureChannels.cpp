// Colour conversion of the signature's channels. The plain and SSE2 forms evaluate the same expressions in
// the same order (and the YUV chroma in signed 32-bit arithmetic in both), so they agree bit for bit.
#include <emmintrin.h>

#include "media/signature/ColourSignature.h"

namespace {

// 2^-15: turns the decomposed sum into about the channel's average / 256.
constexpr double kFirstCoefficientScale = 0.000030517578125;

// Runs the given decomposition over each channel and scales only element 0; the other 16383
// coefficients stay unscaled. An all-white luminance channel (255) ends at about 0.996: 255 / 256,
// less a little because 0.7071 is slightly under the square root of one half.
void DecomposeAndScale(void (*decompose)(double*), double* first, double* second, double* third) {
    decompose(first);
    first[0] *= kFirstCoefficientScale;
    decompose(second);
    second[0] *= kFirstCoefficientScale;
    decompose(third);
    third[0] *= kFirstCoefficientScale;
}

}  // namespace

void SignatureFromRgbPlain(double* r, double* g, double* b) {
    for (int i = 0; i < kSignatureValues; ++i) {
        const double red = r[i], green = g[i], blue = b[i];
        r[i] = 0.299 * red + 0.587 * green + 0.114 * blue;
        g[i] = 0.596 * red - 0.275 * green - 0.321 * blue;
        b[i] = 0.212 * red - 0.523 * green + 0.311 * blue;
    }
    DecomposeAndScale(HaarDecompose128, r, g, b);
}

// Takes two values per step; the count, 16384, is even, so no tail loop is needed.
void SignatureFromRgbSse2(double* r, double* g, double* b) {
    const auto k = [](double v) { return _mm_set1_pd(v); };
    for (int i = 0; i < kSignatureValues; i += 2) {
        const __m128d red = _mm_loadu_pd(r + i), green = _mm_loadu_pd(g + i), blue = _mm_loadu_pd(b + i);
        // The nesting follows the left-to-right evaluation of the plain form. Adding the products
        // in another order could round differently and break the bit-for-bit match.
        const __m128d y = _mm_add_pd(_mm_add_pd(_mm_mul_pd(k(0.299), red), _mm_mul_pd(k(0.587), green)),
                                     _mm_mul_pd(k(0.114), blue));
        const __m128d in = _mm_sub_pd(_mm_sub_pd(_mm_mul_pd(k(0.596), red), _mm_mul_pd(k(0.275), green)),
                                      _mm_mul_pd(k(0.321), blue));
        const __m128d q = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(k(0.212), red), _mm_mul_pd(k(0.523), green)),
                                     _mm_mul_pd(k(0.311), blue));
        _mm_storeu_pd(r + i, y);
        _mm_storeu_pd(g + i, in);
        _mm_storeu_pd(b + i, q);
    }
    DecomposeAndScale(HaarDecompose128Sse2, r, g, b);
}

void SignatureFromYuvPlain(double* iOut, const uint8_t* yPlane, const uint8_t* uPlane, const uint8_t* vPlane,
                           double* yOut, double* qOut) {
    for (int i = 0; i < kSignatureValues; ++i) {
        const int u = uPlane[i], v = vPlane[i];
        yOut[i] = yPlane[i];
        // The samples enter as stored, without 128 taken off: u = v = 128 gives 15232 >> 8 = 59
        // here and 27776 >> 8 = 108 for Q.
        iOut[i] = (188 * v - 69 * u) >> 8;  // arithmetic shift: a negative I stays negative
        qOut[i] = (118 * v + 99 * u) >> 8;
    }
    DecomposeAndScale(HaarDecompose128, yOut, iOut, qOut);
}

void SignatureFromYuvSse2(double* iOut, const uint8_t* yPlane, const uint8_t* uPlane, const uint8_t* vPlane,
                          double* yOut, double* qOut) {
    const __m128i zero = _mm_setzero_si128();
    // Pairs (V, U) times (188, -69) and (118, 99), summed into signed 32-bit lanes.
    const __m128i iFactors = _mm_set_epi16(-69, 188, -69, 188, -69, 188, -69, 188);
    // _mm_set_epi16 takes the highest lane first, so the last argument, 118, meets V in the lowest
    // lane.
    const __m128i qFactors = _mm_set_epi16(99, 118, 99, 118, 99, 118, 99, 118);
    for (int i = 0; i < kSignatureValues; i += 4) {
        int packedY, packedU, packedV;
        // Copies exactly four bytes, so the planes need no alignment and the last step ends at the
        // plane's end.
        __builtin_memcpy(&packedY, yPlane + i, 4);
        __builtin_memcpy(&packedU, uPlane + i, 4);
        __builtin_memcpy(&packedV, vPlane + i, 4);
        const __m128i y16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(packedY), zero);
        const __m128i u16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(packedU), zero);
        const __m128i v16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(packedV), zero);
        const __m128i vu = _mm_unpacklo_epi16(v16, u16);
        const __m128i y32 = _mm_unpacklo_epi16(y16, zero);
        // The products are summed in 32 bits because 188 * 255 = 47940 does not fit a signed
        // 16-bit lane.
        const __m128i i32 = _mm_srai_epi32(_mm_madd_epi16(vu, iFactors), 8);
        const __m128i q32 = _mm_srai_epi32(_mm_madd_epi16(vu, qFactors), 8);
        _mm_storeu_pd(yOut + i, _mm_cvtepi32_pd(y32));
        // _mm_cvtepi32_pd converts only the two low lanes, so the upper two are shifted down by 8
        // bytes first.
        _mm_storeu_pd(yOut + i + 2, _mm_cvtepi32_pd(_mm_srli_si128(y32, 8)));
        _mm_storeu_pd(iOut + i, _mm_cvtepi32_pd(i32));
        _mm_storeu_pd(iOut + i + 2, _mm_cvtepi32_pd(_mm_srli_si128(i32, 8)));
        _mm_storeu_pd(qOut + i, _mm_cvtepi32_pd(q32));
        _mm_storeu_pd(qOut + i + 2, _mm_cvtepi32_pd(_mm_srli_si128(q32, 8)));
    }
    DecomposeAndScale(HaarDecompose128Sse2, yOut, iOut, qOut);
}
