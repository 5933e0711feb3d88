#include "playback/audio/Ac3Imdct.h"

#include <cmath>
#include <numbers>

#include "playback/audio/Ac3Tables.h"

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
    for (int i = 0; i < Points / 2; ++i)
        roots[i] = std::polar(1.0, 2.0 * std::numbers::pi * i / Points);
}

template <int Points>
void Ac3Imdct::Fft<Points>::Inverse(std::array<std::complex<double>, Points>& data) const {
    for (int i = 0; i < Points; ++i)
        if (i < reversed[i]) std::swap(data[i], data[reversed[i]]);
    for (int size = 2; size <= Points; size *= 2) {
        const int half = size / 2;
        const int step = Points / size;
        for (int start = 0; start < Points; start += size)
            for (int k = 0; k < half; ++k) {
                const std::complex<double> t = data[start + k + half] * roots[k * step];
                data[start + k + half] = data[start + k] - t;
                data[start + k] += t;
            }
    }
}

Ac3Imdct::Ac3Imdct() {
    fft128_.Init();
    fft64_.Init();
    constexpr double pi = std::numbers::pi;
    for (int k = 0; k < 128; ++k)
        twiddle512_[k] = {-std::cos(2 * pi * (8 * k + 1) / (8 * 512)),
                          -std::sin(2 * pi * (8 * k + 1) / (8 * 512))};
    for (int k = 0; k < 64; ++k)
        twiddle256_[k] = {-std::cos(2 * pi * (8 * k + 1) / (4 * 512)),
                          -std::sin(2 * pi * (8 * k + 1) / (4 * 512))};
    for (int n = 0; n < 256; ++n) {
        window_[n] = ac3::kImdctWindow[n];
        window_[511 - n] = ac3::kImdctWindow[n];
    }
}

void Ac3Imdct::Long(const std::array<double, 256>& x, std::array<double, 512>& out) {
    std::array<std::complex<double>, 128> z;
    for (int k = 0; k < 128; ++k)
        z[k] = std::complex<double>(x[255 - 2 * k], x[2 * k]) * twiddle512_[k];
    fft128_.Inverse(z);
    for (int n = 0; n < 128; ++n)
        z[n] *= twiddle512_[n];
    constexpr int N = 512;
    const auto& w = window_;
    for (int n = 0; n < N / 8; ++n) {
        out[2 * n] = -z[N / 8 + n].imag() * w[2 * n];
        out[2 * n + 1] = z[N / 8 - n - 1].real() * w[2 * n + 1];
        out[N / 4 + 2 * n] = -z[n].real() * w[N / 4 + 2 * n];
        out[N / 4 + 2 * n + 1] = z[N / 4 - n - 1].imag() * w[N / 4 + 2 * n + 1];
        out[N / 2 + 2 * n] = -z[N / 8 + n].real() * w[N / 2 - 2 * n - 1];
        out[N / 2 + 2 * n + 1] = z[N / 8 - n - 1].imag() * w[N / 2 - 2 * n - 2];
        out[3 * N / 4 + 2 * n] = z[n].imag() * w[N / 4 - 2 * n - 1];
        out[3 * N / 4 + 2 * n + 1] = -z[N / 4 - n - 1].real() * w[N / 4 - 2 * n - 2];
    }
}

void Ac3Imdct::Short(const std::array<double, 256>& x, std::array<double, 512>& out) {
    std::array<std::complex<double>, 64> z1;
    std::array<std::complex<double>, 64> z2;
    for (int k = 0; k < 64; ++k) {
        // X1[k] = X[2k], X2[k] = X[2k + 1]; each pre-twiddle pairs X[128 - 2k - 1] with X[2k] of its half.
        z1[k] = std::complex<double>(x[2 * (127 - 2 * k)], x[2 * (2 * k)]) * twiddle256_[k];
        z2[k] = std::complex<double>(x[2 * (127 - 2 * k) + 1], x[2 * (2 * k) + 1]) * twiddle256_[k];
    }
    fft64_.Inverse(z1);
    fft64_.Inverse(z2);
    for (int n = 0; n < 64; ++n) {
        z1[n] *= twiddle256_[n];
        z2[n] *= twiddle256_[n];
    }
    constexpr int N = 512;
    const auto& w = window_;
    for (int n = 0; n < N / 8; ++n) {
        out[2 * n] = -z1[n].imag() * w[2 * n];
        out[2 * n + 1] = z1[N / 8 - n - 1].real() * w[2 * n + 1];
        out[N / 4 + 2 * n] = -z1[n].real() * w[N / 4 + 2 * n];
        out[N / 4 + 2 * n + 1] = z1[N / 8 - n - 1].imag() * w[N / 4 + 2 * n + 1];
        out[N / 2 + 2 * n] = -z2[n].real() * w[N / 2 - 2 * n - 1];
        out[N / 2 + 2 * n + 1] = z2[N / 8 - n - 1].imag() * w[N / 2 - 2 * n - 2];
        out[3 * N / 4 + 2 * n] = z2[n].imag() * w[N / 4 - 2 * n - 1];
        out[3 * N / 4 + 2 * n + 1] = -z2[N / 8 - n - 1].real() * w[N / 4 - 2 * n - 2];
    }
}

void Ac3Imdct::Transform(const std::array<double, 256>& coefficients, bool shortBlocks,
                         std::array<double, 256>& delay, std::array<double, 256>& output) {
    std::array<double, 512> windowed;
    if (shortBlocks)
        Short(coefficients, windowed);
    else
        Long(coefficients, windowed);
    for (int n = 0; n < 256; ++n) {
        output[n] = 2.0 * (windowed[n] + delay[n]);
        delay[n] = windowed[256 + n];
    }
}
