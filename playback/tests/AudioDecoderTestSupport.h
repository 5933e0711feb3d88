// Streams made by ffmpeg and the comparison of our decoded PCM with ffmpeg's decode of the same file.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "playback/audio/AudioDecoder.h"
#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"

namespace audio_test {

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A test signal per channel: two tones and a click every 0.3 s (commas escaped for the filter graph). Quiet
// enough that no decoder clips after the downmix.
inline std::string ChannelExpression(int channel) {
    const int tone = 220 * (channel + 1) + 37;
    return "0.06*sin(2*PI*" + std::to_string(tone) + "*t)+0.02*sin(2*PI*" + std::to_string(tone * 7) +
           "*t)+if(lt(mod(t+0.0" + std::to_string(channel) + "\\,0.3)\\,0.003)\\,0.12\\,0)";
}

// Encodes `seconds` of the test signal with ffmpeg; returns the file's bytes (empty on failure).
// `channelLayout` names the signal's layout for ffmpeg (its default for the channel count when empty).
inline std::vector<std::uint8_t> MakeStream(const test_support::TempDir& dir, const std::string& name,
                                            int channels, int rate, const std::string& codecArgs,
                                            double seconds = 1.0, const std::string& channelLayout = {}) {
    std::string expression;
    for (int ch = 0; ch < channels; ++ch)
        expression += (ch ? "|" : "") + ChannelExpression(ch);
    const std::string path = dir / name;
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i " +
                                test_support::Quote("aevalsrc=" + expression + ":s=" + std::to_string(rate) +
                                                    ":d=" + std::to_string(seconds) +
                                                    (channelLayout.empty() ? "" : ":c=" + channelLayout)) +
                                " " + codecArgs + " " + test_support::Quote(path);
    const auto result = test_support::RunCommand(command);
    EXPECT_TRUE(result.Ok()) << command << "\n" << result.errors;
    return ReadBytes(path);
}

// ffmpeg's decode of a file as interleaved doubles with `channels` channels (0: all the stream's channels,
// in ffmpeg's order, unmixed).
inline std::vector<double> FfmpegDecode(const std::string& path, int channels) {
    const std::string command = "ffmpeg -nostdin -v error -i " + test_support::Quote(path) +
                                " -f f64le -c:a pcm_f64le " +
                                (channels ? "-ac " + std::to_string(channels) + " " : std::string()) + "-";
    const auto result = test_support::RunCommand(command);
    EXPECT_TRUE(result.Ok()) << command << "\n" << result.errors;
    std::vector<double> samples(result.output.size() / sizeof(double));
    std::memcpy(samples.data(), result.output.data(), samples.size() * sizeof(double));
    return samples;
}

// Decodes the whole input with a new record in chunks of `chunk` bytes.
inline std::vector<std::int16_t> DecodeAll(int type, const std::vector<std::uint8_t>& input,
                                           std::size_t chunk = 4096) {
    AudioDecoder record;
    AudioDecoder::Create(type, record);
    std::vector<std::int16_t> pcm;
    std::vector<std::uint8_t> out(1 << 20);
    for (std::size_t pos = 0; pos < input.size(); pos += chunk) {
        const std::size_t n = std::min(chunk, input.size() - pos);
        const int written =
            AudioDecoder::Decode(input.data() + pos, n, static_cast<int>(out.size()), record, out.data());
        const auto* samples = reinterpret_cast<const std::int16_t*>(out.data());
        pcm.insert(pcm.end(), samples, samples + written / 2);
    }
    return pcm;
}

// SNR in dB of ours against the reference over [begin, end) values, with the given gain on the reference.
inline double SnrWithGain(const std::vector<std::int16_t>& ours, const std::vector<double>& reference,
                          double gain, std::size_t begin, std::size_t end) {
    double signal = 0, noise = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const double expected = gain * reference[i];
        signal += expected * expected;
        noise += (ours[i] - expected) * (ours[i] - expected);
    }
    return noise > 0 ? 10.0 * std::log10(signal / noise) : 200.0;
}

// SNR in dB of ours against the reference after the best scalar gain on the reference.
inline double SnrAfterGain(const std::vector<std::int16_t>& ours, const std::vector<double>& reference,
                           double* gainOut = nullptr) {
    const std::size_t n = std::min(ours.size(), reference.size());
    double cross = 0, refEnergy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        cross += ours[i] * reference[i];
        refEnergy += reference[i] * reference[i];
    }
    const double gain = refEnergy > 0 ? cross / refEnergy : 0;
    if (gainOut) *gainOut = gain;
    return SnrWithGain(ours, reference, gain, 0, n);
}

}  // namespace audio_test
