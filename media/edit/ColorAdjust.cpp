// Colour filters of the photo editor, in double precision; conversions to int truncate toward zero.
#include "media/edit/ColorAdjust.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Truncation to a channel. Values of valid levels are already inside 0..255; the clamp keeps levels outside
// 0..100 from wrapping around.
int ToChannel(double value) {
    return value <= 0 ? 0 : value >= 255 ? 255 : int(value);
}

int Max3(const PixelRgb& c) {
    return std::max({c.r, c.g, c.b});
}
int Min3(const PixelRgb& c) {
    return std::min({c.r, c.g, c.b});
}

// Limits the deviations from the mean so that each channel pushed by its deviation stays inside 0..255:
// the first channel found outside scales every deviation, until none is.
void LimitDeviations(const int (&channels)[3], int (&deviations)[3]) {
    double scale = 1.0;
    for (;;) {
        for (int& deviation : deviations)
            deviation = int(deviation * scale);
        bool inside = true;
        for (int i = 0; i < 3; ++i) {
            const int pushed = channels[i] + deviations[i];
            if (pushed > 255) {
                scale = double(255 - channels[i]) / deviations[i];
            } else if (pushed < 0) {
                scale = double(-channels[i]) / deviations[i];
            } else {
                continue;
            }
            inside = false;
            break;
        }
        if (inside) return;
    }
}

// Linear interpolation between the curve's points at 0, 1/8, ..., 1 of the brightness d.
double CurveAt(const double* curve, int index, double position) {
    if (index >= kCurvePoints - 1) return curve[kCurvePoints - 1];
    return curve[index] + (curve[index + 1] - curve[index]) * (position - index);
}

constexpr int kHistogramBins = 2560;

int LuminanceBin(const PixelRgb& c) {
    const double luminance = 0.25 * c.r + 0.65 * c.g + 0.1 * c.b;
    return std::min(int(luminance * 10), kHistogramBins - 1);
}

}  // namespace

int AdjustColorSaturation(CImgBlock* target, CImgBlock* source, int level, const CancelFlag* cancel) {
    if (level >= 50) {
        const double gain = (level - 50) * 0.02;
        return MapPixels(target, source, cancel, [gain](PixelRgb c) {
            const int max = Max3(c);
            const double s = std::sqrt(double(max - Min3(c)) / (max + 1));
            const double factor = 1.0 / (std::sqrt(max / 255.0) * s + (1.0 - s));
            const auto boost = [&](int channel) {
                return ToChannel((int(channel * factor) - channel) * gain + channel);
            };
            return PixelRgb{boost(c.r), boost(c.g), boost(c.b)};
        });
    }
    const double gain = level * 0.02;
    return MapPixels(target, source, cancel, [gain](PixelRgb c) {
        const int mean = (c.r + c.g + c.b) / 3;
        const auto blend = [&](int channel) { return ToChannel((channel - mean) * gain + mean); };
        return PixelRgb{blend(c.r), blend(c.g), blend(c.b)};
    });
}

int AdjustColorIntensity(CImgBlock* target, CImgBlock* source, int level, const CancelFlag* cancel) {
    const double gain = 1.0 + (level - 50) * 0.02;
    const bool push = level >= 50;
    return MapPixels(target, source, cancel, [gain, push](PixelRgb c) {
        const int mean = (c.r + c.g + c.b + 1) / 3;
        const int channels[3] = {c.r, c.g, c.b};
        int deviations[3] = {c.r - mean, c.g - mean, c.b - mean};
        int out[3];
        if (!push) {
            for (int i = 0; i < 3; ++i)
                out[i] = ToChannel(mean + deviations[i] * gain);
        } else {
            LimitDeviations(channels, deviations);
            for (int i = 0; i < 3; ++i)
                out[i] = ToChannel(channels[i] + deviations[i] * (gain - 1.0));
        }
        return PixelRgb{out[0], out[1], out[2]};
    });
}

int AdjustColorBalance(CImgBlock* target, CImgBlock* source, int redLevel, int greenLevel, int blueLevel,
                       const CancelFlag* cancel) {
    const auto scale = [](int channel, int level) { return ToChannel(channel * 0.01 * (level + 50)); };
    return MapPixels(target, source, cancel, [&](PixelRgb c) {
        return PixelRgb{scale(c.r, redLevel), scale(c.g, greenLevel), scale(c.b, blueLevel)};
    });
}

int AdjustBrightnessWhiteness(CImgBlock* target, CImgBlock* source, const double* brightnessCurve,
                              const double* whitenessCurve, const CancelFlag* cancel) {
    if (!brightnessCurve || !whitenessCurve) return 0;
    return MapPixels(target, source, cancel, [&](PixelRgb c) {
        // d is just below max / 257, so it stays under 1 and the curve index under 8.
        const double d = (Max3(c) + 1) * 0.003891;
        const double t = d * 8;
        const int index = int(t);
        const double e = CurveAt(brightnessCurve, index, t);
        const double w = CurveAt(whitenessCurve, index, t);
        // The curve moves mid-tones most: its effect fades to nothing at black and at white.
        const double brightness = e * 0.1 * std::sqrt(0.5 - std::fabs(d - 0.5)) + d;
        double gain = brightness > 0 ? brightness / d : 0.0;
        if (gain * d > 1) gain = 1 / d;
        const double lift = w * 0.1 * Min3(c);
        const auto apply = [&](int channel) {
            return ToChannel(std::min(gain * (channel + lift) + 0.49, 255.0));
        };
        return PixelRgb{apply(c.r), apply(c.g), apply(c.b)};
    });
}

int FlattenBrightness(CImgBlock* target, const CancelFlag* cancel, double strength, CImgBlock* source) {
    FilterBlocks blocks(target, source);
    if (!blocks) return 0;
    const int step = blocks.bytesPerPixel;
    const auto pixelAt = [](const uint8_t* p) { return PixelRgb{p[2], p[1], p[0]}; };

    // Per call, so that two editors never share (and corrupt) each other's counts.
    std::vector<double> gains(kHistogramBins, 0.0);
    for (int y = 0; y < blocks.height; ++y) {
        const uint8_t* in = blocks.SourceRow(y);
        for (int x = 0; x < blocks.width; ++x, in += step) {
            if (IsCancelled(cancel)) return 0;
            gains[LuminanceBin(pixelAt(in))] += 1;
        }
    }
    // Running counts, then the gain that maps each bin's luminance to its rank.
    const double pixelCount = double(blocks.width) * blocks.height;
    double running = 0;
    for (int bin = 0; bin < kHistogramBins; ++bin) {
        running += gains[bin];
        gains[bin] = running / pixelCount * kHistogramBins / (bin + 1);
    }

    const double share = strength * 0.01;
    for (int y = 0; y < blocks.height; ++y) {
        const uint8_t* in = blocks.SourceRow(y);
        uint8_t* out = blocks.TargetRow(y);
        for (int x = 0; x < blocks.width; ++x, in += step, out += step) {
            if (IsCancelled(cancel)) return 0;
            const PixelRgb c = pixelAt(in);
            const double gain = gains[LuminanceBin(c)];
            double channels[3] = {gain * c.b * share + c.b * (1 - share),
                                  gain * c.g * share + c.g * (1 - share),
                                  gain * c.r * share + c.r * (1 - share)};
            // Scaling all three down together keeps the hue when the brightest channel overflows.
            const double largest = std::max({channels[0], channels[1], channels[2]});
            if (largest > 255) {
                for (double& channel : channels)
                    channel *= 255 / largest;
            }
            for (int i = 0; i < 3; ++i)
                out[i] = uint8_t(ToChannel(channels[i] + 0.5));
        }
    }
    return 1;
}
