// The inverse transforms of A/52: the 512-sample IMDCT and the pair of 256-sample IMDCTs of a switched block,
// each as pre-twiddle, complex inverse FFT (128 or 64 points, radix 2) and post-twiddle, then the window and
// the overlap-add with the output line's delay line. The FFT runs in single precision on separate real and
// imaginary arrays, four butterflies at a time: its error stays far below the 16-bit output's step.
#pragma once

#include <array>

// One channel's share of an output line: its coefficients (only the first `bins` may be nonzero), its block
// kind and its weight in the line.
struct Ac3Source {
    const std::array<double, 256>* coefficients = nullptr;
    int bins = 0;
    bool shortBlocks = false;
    double weight = 0.0;
};

// The coefficients of one output line: the part of channels coded in long blocks and the part of channels
// coded in switched blocks, either of which may be empty. The transforms are linear, so channels weighted and
// summed here come out as the weighted sum of their own transforms.
struct Ac3Spectrum {
    static constexpr int kMaxSources = 6;

    std::array<double, 256> longPart{};
    std::array<double, 256> shortPart{};
    // Bins of each part that may be nonzero (0: the part is empty).
    int longBins = 0;
    int shortBins = 0;

    // Sets each part to the weighted sum of the sources of its block kind, bin by bin in the sources' order.
    void Mix(const Ac3Source* sources, int count);
};

class Ac3Imdct {
  public:
    Ac3Imdct();

    // 256 output samples from the spectrum; delay holds the second half of the previous block.
    void Transform(const Ac3Spectrum& spectrum, std::array<double, 256>& delay,
                   std::array<double, 256>& output);

  private:
    // Complex values as separate real and imaginary arrays, aligned for four-lane loads. Left unset when
    // made: a transform's working copies are written in full before they are read.
    template <int Points>
    struct alignas(16) Complexes {
        std::array<float, Points> re;
        std::array<float, Points> im;
    };

    template <int Points>
    struct Fft {
        // The roots of each stage from size 8 up, stored contiguously stage after stage.
        Complexes<Points> stageRoots{};
        std::array<int, Points> reversed{};
        void Init();
        // In place on data already in bit-reversed order.
        void InverseReordered(Complexes<Points>& data) const;
    };

    // The long transform overlapped with the delay line: the first half of its windowed samples plus the
    // delay is output, the second half becomes the delay.
    void Long(const std::array<double, 256>& coefficients, std::array<double, 256>& output,
              std::array<double, 256>& delay);
    // The pair of short transforms; it hands its 512 windowed samples to the sink, the first half by
    // First(n, value) before the second half's sample n by Second(n, value).
    template <typename Sink>
    void Short(const std::array<double, 256>& coefficients, Sink& sink);

    Fft<128> fft128_;
    Fft<64> fft64_;
    Complexes<128> twiddle512_{};
    Complexes<128> preTwiddle512_{};  // twiddle512_ in the order the long pre-twiddle takes it
    Complexes<64> twiddle256_{};
    // The window, doubled: the overlap-add's factor of 2 is taken in here.
    std::array<double, 512> window_{};
};
