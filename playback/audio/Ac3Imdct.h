// The inverse transforms of A/52: the 512-sample IMDCT and the pair of 256-sample IMDCTs of a switched block,
// each as pre-twiddle, complex inverse FFT (128 or 64 points, radix 2) and post-twiddle, then the window and
// the overlap-add with the channel's delay line.
#pragma once

#include <array>
#include <complex>

class Ac3Imdct {
  public:
    Ac3Imdct();

    // 256 coefficients in, 256 output samples out; delay holds the second half of the previous block.
    void Transform(const std::array<double, 256>& coefficients, bool shortBlocks,
                   std::array<double, 256>& delay, std::array<double, 256>& output);

  private:
    template <int Points>
    struct Fft {
        std::array<std::complex<double>, Points / 2> roots{};
        std::array<int, Points> reversed{};
        void Init();
        void Inverse(std::array<std::complex<double>, Points>& data) const;
    };

    void Long(const std::array<double, 256>& coefficients, std::array<double, 512>& windowed);
    void Short(const std::array<double, 256>& coefficients, std::array<double, 512>& windowed);

    Fft<128> fft128_;
    Fft<64> fft64_;
    std::array<std::complex<double>, 128> twiddle512_{};
    std::array<std::complex<double>, 64> twiddle256_{};
    std::array<double, 512> window_{};
};
