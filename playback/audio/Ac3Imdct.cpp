/*
 * Turns the weighted coefficients of several channels into 256 samples for one output line.
 * Ac3Spectrum::Mix first sums the sources into a long part and a short part, so Transform runs
 * each kind of transform at most once, however many channels feed the line. Long and Short pack
 * pairs of real coefficients into complex values at bit-reversed places, run the shared inverse
 * FFT, twiddle again and window the result. The first 256 samples overlap with the delay and the
 * other 256 replace it, so a line's blocks must be passed in order with the same delay array. The
 * constructor fills the tables, which the transforms only read.
 */
#include "playback/audio/Ac3Imdct.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <utility>

#include <emmintrin.h>

#include "playback/audio/Ac3Tables.h"

namespace {

struct Cf {
    float re, im;
};

// The scalar complex product for Short's pre-twiddle, whose inputs are too scattered to load four
// at a time.
inline Cf Mul(Cf a, float br, float bi) {
    return {a.re * br - a.im * bi, a.re * bi + a.im * br};
}

// z[n] *= w[n] for every n, four at a time (Points is a multiple of four).
template <int Points, typename Complexes>
void MultiplyInPlace(Complexes& z, const Complexes& w) {
    for (int n = 0; n < Points; n += 4) {
        // Both parts of z are loaded before either is stored, because each result needs the old
        // real and the old imaginary values. The aligned loads rely on the 16-byte alignment of
        // Complexes and on Points being a multiple of four, which keeps im aligned too.
        const __m128 zr = _mm_load_ps(&z.re[n]), zi = _mm_load_ps(&z.im[n]);
        const __m128 wr = _mm_load_ps(&w.re[n]), wi = _mm_load_ps(&w.im[n]);
        _mm_store_ps(&z.re[n], _mm_sub_ps(_mm_mul_ps(zr, wr), _mm_mul_ps(zi, wi)));
        _mm_store_ps(&z.im[n], _mm_add_ps(_mm_mul_ps(zr, wi), _mm_mul_ps(zi, wr)));
    }
}

// The overlap-add of a block's samples with the line's delay: the first half adds the delay and is output,
// the second half becomes the delay.
struct OverlapSink {
    std::array<double, 256>& output;
    std::array<double, 256>& delay;
    // Reads delay[n], so it must run before Second(n) overwrites that entry with the current
    // block's tail.
    void First(int n, double value) { output[n] = value + delay[n]; }
    void Second(int n, double value) { delay[n] = value; }
};

// Adds a second transform's samples to a block already overlapped.
struct AccumulateSink {
    std::array<double, 256>& output;
    std::array<double, 256>& delay;
    // Leaves the old delay out: the long transform has already added it to the output and put its
    // own second half in its place.
    void First(int n, double value) { output[n] += value; }
    void Second(int n, double value) { delay[n] += value; }
};

}  // namespace

// Builds the bit-reversal table and the roots. With 128 points there are seven bits, so index 1
// maps to 64 and index 3 to 96. The stages take 4, 8, 16, ... roots, Points - 4 in all, which fits
// the array.
template <int Points>
void Ac3Imdct::Fft<Points>::Init() {
    int bits = 0;
    while ((1 << bits) < Points)
        ++bits;
    for (int i = 0; i < Points; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        reversed[i] = r;
    }
    int at = 0;
    for (int size = 8; size <= Points; size *= 2)
        for (int k = 0; k < size / 2; ++k, ++at) {
            // The positive angle makes this the inverse direction.
            const double angle = 2.0 * std::numbers::pi * k / size;
            stageRoots.re[at] = static_cast<float>(std::cos(angle));
            stageRoots.im[at] = static_cast<float>(std::sin(angle));
        }
}

// Decimation in time: each stage joins neighbouring half-size transforms, so input in bit-reversed
// places comes out in natural order. The sums are not divided by Points.
template <int Points>
void Ac3Imdct::Fft<Points>::InverseReordered(Complexes<Points>& data) const {
    float* re = data.re.data();
    float* im = data.im.data();
    // Sizes 2 and 4 need no products: their roots are 1 and i.
    for (int start = 0; start < Points; start += 4) {
        const float ar = re[start] + re[start + 1], ai = im[start] + im[start + 1];
        const float br = re[start] - re[start + 1], bi = im[start] - im[start + 1];
        const float cr = re[start + 2] + re[start + 3], ci = im[start + 2] + im[start + 3];
        const float dr = re[start + 2] - re[start + 3], di = im[start + 2] - im[start + 3];
        re[start] = ar + cr;
        im[start] = ai + ci;
        re[start + 2] = ar - cr;
        im[start + 2] = ai - ci;
        re[start + 1] = br - di;  // b + i d
        im[start + 1] = bi + dr;
        re[start + 3] = br + di;
        im[start + 3] = bi - dr;
    }
    // From size 8 on, a stage's half is a multiple of four: four butterflies at a time.
    const float* rootRe = stageRoots.re.data();
    const float* rootIm = stageRoots.im.data();
    for (int size = 8; size <= Points; size *= 2) {
        const int half = size / 2;
        for (int start = 0; start < Points; start += size)
            for (int k = 0; k < half; k += 4) {
                const int top = start + k, bottom = top + half;
                const __m128 wr = _mm_load_ps(rootRe + k), wi = _mm_load_ps(rootIm + k);
                const __m128 br = _mm_load_ps(re + bottom), bi = _mm_load_ps(im + bottom);
                const __m128 tr = _mm_sub_ps(_mm_mul_ps(br, wr), _mm_mul_ps(bi, wi));
                const __m128 ti = _mm_add_ps(_mm_mul_ps(br, wi), _mm_mul_ps(bi, wr));
                const __m128 ar = _mm_load_ps(re + top), ai = _mm_load_ps(im + top);
                // The top values were loaded before this store, so sum and difference both use the
                // old pair and the stage can work in place.
                _mm_store_ps(re + bottom, _mm_sub_ps(ar, tr));
                _mm_store_ps(im + bottom, _mm_sub_ps(ai, ti));
                _mm_store_ps(re + top, _mm_add_ps(ar, tr));
                _mm_store_ps(im + top, _mm_add_ps(ai, ti));
            }
        // Moves on to the next stage's roots. The offsets run 0, 4, 12, 28, ..., all multiples of
        // four, so the aligned root loads stay valid.
        rootRe += half;
        rootIm += half;
    }
}

Ac3Imdct::Ac3Imdct() {
    fft128_.Init();
    fft64_.Init();
    constexpr double pi = std::numbers::pi;
    for (int k = 0; k < 128; ++k) {
        // The angle is (k + 1/8) / 512 of a turn. Long uses the same factors before and after the
        // FFT, but in a different order before it.
        twiddle512_.re[k] = static_cast<float>(-std::cos(2 * pi * (8 * k + 1) / (8 * 512)));
        twiddle512_.im[k] = static_cast<float>(-std::sin(2 * pi * (8 * k + 1) / (8 * 512)));
    }
    // The long transform's pre-twiddle in the order its loop takes the inputs: lane l of group m is
    // k = m + 32 rev(l), rev(l) the two bits of l reversed.
    for (int m = 0; m < 32; ++m)
        for (int lane = 0; lane < 4; ++lane) {
            // Lanes 0 to 3 take k = m, m + 64, m + 32 and m + 96. This must match the order in
            // which Long gathers its inputs, or coefficients would meet the wrong factors.
            const int k = m + 32 * (((lane & 1) << 1) | (lane >> 1));
            preTwiddle512_.re[4 * m + lane] = twiddle512_.re[k];
            preTwiddle512_.im[4 * m + lane] = twiddle512_.im[k];
        }
    for (int k = 0; k < 64; ++k) {
        twiddle256_.re[k] = static_cast<float>(-std::cos(2 * pi * (8 * k + 1) / (4 * 512)));
        twiddle256_.im[k] = static_cast<float>(-std::sin(2 * pi * (8 * k + 1) / (4 * 512)));
    }
    for (int n = 0; n < 256; ++n) {
        window_[n] = 2.0 * ac3::kImdctWindow[n];
        // The mirrored half makes window_[511 - n] equal window_[n], which Short relies on when it
        // windows its second half from the rising values.
        window_[511 - n] = 2.0 * ac3::kImdctWindow[n];
    }
}

void Ac3Imdct::Long(const std::array<double, 256>& x, std::array<double, 256>& output,
                    std::array<double, 256>& delay) {
    Complexes<128> z;
    const auto& tw = twiddle512_;
    // Four inputs at a time whose bit-reversed places are adjacent: k = m + 32 i lands at 4 rev(m) + rev(i).
    for (int m = 0; m < 32; ++m) {
        const auto gather = [&](auto at) {
            return _mm_movelh_ps(_mm_cvtpd_ps(_mm_set_pd(x[at(m + 64)], x[at(m)])),
                                 _mm_cvtpd_ps(_mm_set_pd(x[at(m + 96)], x[at(m + 32)])));
        };
        // The real parts are the odd bins from the top down and the imaginary parts the even bins
        // from the bottom up: k = 0 pairs x[255] with x[0], and k = 127 pairs x[1] with x[254].
        const __m128 re = gather([](int k) { return 255 - 2 * k; });
        const __m128 im = gather([](int k) { return 2 * k; });
        const __m128 wr = _mm_load_ps(&preTwiddle512_.re[4 * m]), wi = _mm_load_ps(&preTwiddle512_.im[4 * m]);
        // As m is below 32, its seven-bit reversal is a multiple of four, so the stores are
        // aligned. For m = 1 it is 64, and places 64 to 67 receive k = 1, 65, 33 and 97. The 32
        // groups together fill all 128 places of z, which starts unset.
        const int at = fft128_.reversed[m];
        _mm_store_ps(&z.re[at], _mm_sub_ps(_mm_mul_ps(re, wr), _mm_mul_ps(im, wi)));
        _mm_store_ps(&z.im[at], _mm_add_ps(_mm_mul_ps(re, wi), _mm_mul_ps(im, wr)));
    }
    fft128_.InverseReordered(z);
    MultiplyInPlace<128>(z, tw);
    // The 512 samples in output order, four values of each quarter's even and odd samples at a time (the
    // odd ones read backwards), then windowed and overlapped in double precision.
    alignas(16) std::array<float, 512> samples;
    const __m128 sign = _mm_set1_ps(-0.0f);
    const auto backwards = [](const float* p) {
        return _mm_shuffle_ps(_mm_load_ps(p), _mm_load_ps(p), 0x1B);
    };
    const auto interleave = [&](int at, __m128 even, __m128 odd) {
        _mm_store_ps(&samples[at], _mm_unpacklo_ps(even, odd));
        _mm_store_ps(&samples[at + 4], _mm_unpackhi_ps(even, odd));
    };
    for (int n = 0; n < 64; n += 4) {
        // For n = 0 this writes -im[64], re[63], -im[65], re[62] and so on. The XOR with -0.0
        // flips only the sign bit, and backwards reverses the four lanes.
        interleave(2 * n, _mm_xor_ps(_mm_load_ps(&z.im[64 + n]), sign), backwards(&z.re[60 - n]));
        interleave(128 + 2 * n, _mm_xor_ps(_mm_load_ps(&z.re[n]), sign), backwards(&z.im[124 - n]));
        interleave(256 + 2 * n, _mm_xor_ps(_mm_load_ps(&z.re[64 + n]), sign), backwards(&z.im[60 - n]));
        interleave(384 + 2 * n, _mm_load_ps(&z.im[n]), _mm_xor_ps(backwards(&z.re[124 - n]), sign));
    }
    const double* w = window_.data();
    for (int n = 0; n < 256; n += 4) {
        const __m128 first = _mm_load_ps(&samples[n]), second = _mm_load_ps(&samples[256 + n]);
        const auto windowed = [&](__m128 values, int at) {
            return std::pair{
                _mm_mul_pd(_mm_cvtps_pd(values), _mm_loadu_pd(w + at)),
                _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(values, values)), _mm_loadu_pd(w + at + 2))};
        };
        const auto [firstLow, firstHigh] = windowed(first, n);
        const auto [secondLow, secondHigh] = windowed(second, 256 + n);
        // The old delay is added before the stores below replace the same entries, so output and
        // delay must be different arrays.
        _mm_storeu_pd(&output[n], _mm_add_pd(firstLow, _mm_loadu_pd(&delay[n])));
        _mm_storeu_pd(&output[n + 2], _mm_add_pd(firstHigh, _mm_loadu_pd(&delay[n + 2])));
        _mm_storeu_pd(&delay[n], secondLow);
        _mm_storeu_pd(&delay[n + 2], secondHigh);
    }
}

template <typename Sink>
void Ac3Imdct::Short(const std::array<double, 256>& x, Sink& out) {
    Complexes<64> z1;
    Complexes<64> z2;
    const auto& tw = twiddle256_;
    for (int k = 0; k < 64; ++k) {
        // X1[k] = X[2k], X2[k] = X[2k + 1]; each pre-twiddle pairs X[128 - 2k - 1] with X[2k] of its half.
        const Cf t1 = Mul({static_cast<float>(x[2 * (127 - 2 * k)]), static_cast<float>(x[2 * (2 * k)])},
                          tw.re[k], tw.im[k]);
        const Cf t2 =
            Mul({static_cast<float>(x[2 * (127 - 2 * k) + 1]), static_cast<float>(x[2 * (2 * k) + 1])},
                tw.re[k], tw.im[k]);
        const int at = fft64_.reversed[k];
        z1.re[at] = t1.re;
        z1.im[at] = t1.im;
        z2.re[at] = t2.re;
        z2.im[at] = t2.im;
    }
    fft64_.InverseReordered(z1);
    fft64_.InverseReordered(z2);
    MultiplyInPlace<64>(z1, tw);
    MultiplyInPlace<64>(z2, tw);
    constexpr int N = 512;
    const auto& w = window_;
    for (int n = 0; n < N / 8; ++n) {
        out.First(2 * n, -z1.im[n] * w[2 * n]);
        out.First(2 * n + 1, z1.re[N / 8 - n - 1] * w[2 * n + 1]);
        out.First(N / 4 + 2 * n, -z1.re[n] * w[N / 4 + 2 * n]);
        out.First(N / 4 + 2 * n + 1, z1.im[N / 8 - n - 1] * w[N / 4 + 2 * n + 1]);
        // The first transform supplies the block's first half and the second its tail. The window
        // index runs downwards here because w[256 + 2n] equals w[255 - 2n] by symmetry.
        out.Second(2 * n, -z2.re[n] * w[N / 2 - 2 * n - 1]);
        out.Second(2 * n + 1, z2.im[N / 8 - n - 1] * w[N / 2 - 2 * n - 2]);
        out.Second(N / 4 + 2 * n, z2.im[n] * w[N / 4 - 2 * n - 1]);
        out.Second(N / 4 + 2 * n + 1, -z2.re[N / 8 - n - 1] * w[N / 4 - 2 * n - 2]);
    }
}

namespace {

// part[bin] = 0 + w0 c0[bin] + w1 c1[bin] + ... over [from, to), all the sources at once, two bins at a time;
// the sum starts from zero and adds in the sources' order, as adding them one by one to a cleared part does.
template <int Count>
void MixRange(double* part, const Ac3Source* const* sources, int count, int from, int to) {
    // A Count above zero fixes the number of sources at compile time; zero takes it from the count
    // argument and sizes the arrays for the maximum.
    constexpr int kMost = Count > 0 ? Count : Ac3Spectrum::kMaxSources;
    const int n = Count > 0 ? Count : count;
    std::array<const double*, kMost> coefficients{};
    std::array<double, kMost> weights{};
    for (int i = 0; i < n; ++i) {
        coefficients[i] = sources[i]->coefficients->data();
        weights[i] = sources[i]->weight;
    }
    int bin = from;
    // A stretch may start at an odd bin, hence the unaligned loads. From 0 to 5, two passes cover
    // bins 0 to 3 and the scalar step below covers bin 4.
    for (; bin + 2 <= to; bin += 2) {
        __m128d sum = _mm_setzero_pd();
        for (int i = 0; i < n; ++i)
            sum = _mm_add_pd(sum, _mm_mul_pd(_mm_set1_pd(weights[i]), _mm_loadu_pd(coefficients[i] + bin)));
        _mm_storeu_pd(part + bin, sum);
    }
    if (bin < to) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += weights[i] * coefficients[i][bin];
        part[bin] = sum;
    }
}

void MixPart(std::array<double, 256>& part, int& used, const Ac3Source* sources, int count,
             bool shortBlocks) {
    std::array<const Ac3Source*, Ac3Spectrum::kMaxSources> mine{};
    int mineCount = 0;
    int most = 0;
    for (int i = 0; i < count; ++i)
        if (sources[i].shortBlocks == shortBlocks && sources[i].bins > 0) {
            assert(sources[i].bins <= 256);
            mine[mineCount++] = &sources[i];
            most = std::max(most, sources[i].bins);
        }
    // Bins from `used` up are zero between calls. If the last block filled 200 bins and this one
    // fills 120, bins 120 to 199 must be cleared, as the transforms read all 256.
    if (used > most) std::fill(part.begin() + most, part.begin() + used, 0.0);
    used = most;
    // Stretches of bins covered by the same sources: each up to the nearest end of a source still covering.
    for (int from = 0; from < most;) {
        std::array<const Ac3Source*, Ac3Spectrum::kMaxSources> active{};
        int activeCount = 0;
        int to = most;
        // With sources of 100, 60 and 100 bins, the first stretch is 0 to 59 with three sources
        // and the second 60 to 99 with two. Each stretch ends where at least one source does, so
        // the loop advances, and the sources keep their order.
        for (int i = 0; i < mineCount; ++i)
            if (mine[i]->bins > from) {
                active[activeCount++] = mine[i];
                to = std::min(to, mine[i]->bins);
            }
        switch (activeCount) {
            case 1:
                MixRange<1>(part.data(), active.data(), 1, from, to);
                break;
            case 2:
                MixRange<2>(part.data(), active.data(), 2, from, to);
                break;
            case 3:
                MixRange<3>(part.data(), active.data(), 3, from, to);
                break;
            default:
                MixRange<0>(part.data(), active.data(), activeCount, from, to);
                break;
        }
        from = to;
    }
}

}  // namespace

void Ac3Spectrum::Mix(const Ac3Source* sources, int count) {
    assert(count <= kMaxSources);
    MixPart(longPart, longBins, sources, count, false);
    MixPart(shortPart, shortBins, sources, count, true);
}

void Ac3Imdct::Transform(const Ac3Spectrum& spectrum, std::array<double, 256>& delay,
                         std::array<double, 256>& output) {
    // A silent block still has to output the previous block's tail; its own tail is zero.
    if (spectrum.longBins == 0 && spectrum.shortBins == 0) {
        output = delay;
        delay.fill(0.0);
        return;
    }
    OverlapSink overlap{output, delay};
    AccumulateSink accumulate{output, delay};
    // Long must run first, since it assigns output and delay while the accumulating sink adds to
    // them. A short part on its own uses the overlapping sink, which brings in the old delay
    // itself.
    if (spectrum.longBins > 0) Long(spectrum.longPart, output, delay);
    if (spectrum.shortBins > 0) {
        if (spectrum.longBins > 0)
            Short(spectrum.shortPart, accumulate);
        else
            Short(spectrum.shortPart, overlap);
    }
}
