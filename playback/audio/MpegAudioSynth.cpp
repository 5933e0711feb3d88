#include "playback/audio/MpegAudioSynth.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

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

}  // namespace

MpegAudioSynth::MpegAudioSynth() {
    Window();
    for (int m = 0; m < 32; ++m)
        for (int k = 0; k < 32; ++k)
            cosines_[m][k] = std::cos(m * (2 * k + 1) * std::numbers::pi / 64);
}

void MpegAudioSynth::Dct32(const std::array<float, 32>& in, std::array<float, 32>& out) const {
    for (int m = 0; m < 32; ++m) {
        double sum = 0;
        for (int k = 0; k < 32; ++k)
            sum += cosines_[m][k] * in[k];
        out[m] = static_cast<float>(sum);
    }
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

    const auto& window = Window();
    for (int j = 0; j < 32; ++j) {
        double sum = 0;
        for (int t = 0; t < 16; ++t) {
            // The vector of t slots ago; even ages contribute their first half, odd ages their second.
            const auto& old = history[slot_ + t];
            sum += window[j + 32 * t] * old[(t & 1) * 32 + j];
        }
        out[j * stride] = static_cast<std::int16_t>(std::clamp(std::nearbyint(sum), -32768.0, 32767.0));
    }
}
