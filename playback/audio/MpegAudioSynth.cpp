#include "playback/audio/MpegAudioSynth.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include <emmintrin.h>

#include "playback/audio/MpegAudioTables.h"

namespace {

// The window as doubles, completed once per process.
const std::array<float, 512>& Window() {
    static std::array<float, 512> window;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < 512; ++i)
            window[i] = static_cast<float>(mpa::kSynthesisWindow[i] / 65536.0);
    });
    return window;
}

// 1 / (2 cos((2k + 1) pi / (2 N))) for the butterflies of an N-point stage.
template <int N>
const std::array<float, N / 2>& ButterflyScales() {
    static const std::array<float, N / 2> scales = [] {
        std::array<float, N / 2> s{};
        for (int k = 0; k < N / 2; ++k)
            s[k] = static_cast<float>(1.0 / (2.0 * std::cos((2 * k + 1) * std::numbers::pi / (2 * N))));
        return s;
    }();
    return scales;
}

// Unnormalised DCT-II in single precision (its error stays far below the 16-bit output step), X[m] = sum x[k]
// cos(m (2k + 1) pi / 2N), by the recursive even/odd split: the sums give the even outputs, the scaled
// differences the odd ones as neighbouring pairs.
template <int N>
void FastDct(const float* in, float* out) {
    if constexpr (N == 1) {
        out[0] = in[0];
    } else {
        const auto& scales = ButterflyScales<N>();
        std::array<float, N / 2> sums;
        std::array<float, N / 2> differences;
        for (int k = 0; k < N / 2; ++k) {
            sums[k] = in[k] + in[N - 1 - k];
            differences[k] = (in[k] - in[N - 1 - k]) * scales[k];
        }
        std::array<float, N / 2> even;
        std::array<float, N / 2> odd;
        FastDct<N / 2>(sums.data(), even.data());
        FastDct<N / 2>(differences.data(), odd.data());
        for (int m = 0; m < N / 2; ++m) {
            out[2 * m] = even[m];
            out[2 * m + 1] = odd[m] + (m + 1 < N / 2 ? odd[m + 1] : 0.0f);
        }
    }
}

}  // namespace

MpegAudioSynth::MpegAudioSynth() {
    Window();
}

void MpegAudioSynth::Dct32(const std::array<float, 32>& in, std::array<float, 32>& out) const {
    FastDct<32>(in.data(), out.data());
}

void MpegAudioSynth::Synthesize(int channel, const std::array<float, 32>& subbands, std::int16_t* out,
                                int stride) {
    std::array<float, 32> x;
    Dct32(subbands, x);
    // V[i] = X[16 + i] with X[32] = 0, X[64 - m] = -X[m] and X[64 + m] = -X[m].
    std::array<float, 64> v;
    for (int i = 0; i < 16; ++i)
        v[i] = x[16 + i];
    v[16] = 0;
    for (int i = 17; i < 48; ++i)
        v[i] = -x[48 - i];
    for (int i = 48; i < 64; ++i)
        v[i] = -x[i - 48];
    auto& history = history_[channel];
    history[slot_] = v;
    history[slot_ + 16] = v;

    // Four outputs at a time: their window taps and history values are adjacent. Single precision: sixteen
    // terms of at most full scale keep the error far below the output's step.
    const float* window = Window().data();
    const __m128 bottom = _mm_set1_ps(-32768.0f), top = _mm_set1_ps(32767.0f);
    for (int j = 0; j < 32; j += 4) {
        __m128 sum = _mm_setzero_ps();
        for (int t = 0; t < 16; ++t) {
            // The vector of t slots ago; even ages contribute their first half, odd ages their second.
            const float* old = history[slot_ + t].data() + (t & 1) * 32 + j;
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(window + j + 32 * t), _mm_loadu_ps(old)));
        }
        // To the nearest integer (halves to even) after clamping, so the conversion cannot overflow.
        const __m128i rounded = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(sum, bottom), top));
        alignas(16) std::array<std::int32_t, 4> values;
        _mm_store_si128(reinterpret_cast<__m128i*>(values.data()), rounded);
        for (int i = 0; i < 4; ++i)
            out[(j + i) * stride] = static_cast<std::int16_t>(values[i]);
    }
}
