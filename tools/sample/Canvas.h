// A floating-point RGB picture the sample scenes paint into, and the small colour arithmetic they share.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

class CDIB;

namespace sample {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb operator*(Rgb a, float k) {
    return {a.r * k, a.g * k, a.b * k};
}
inline Rgb operator*(Rgb a, Rgb b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b};
}
inline Rgb Mix(Rgb a, Rgb b, float t) {
    return a * (1 - t) + b * t;
}

inline float Clamp01(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}
inline float SmoothStep(float edge0, float edge1, float x) {
    const float t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}
inline float Fract(float x) {
    return x - std::floor(x);
}

// One stop of a colour gradient.
struct Stop {
    float at;
    Rgb colour;
};

// The colour at t of stops sorted by position; outside them the end colours.
template <size_t N>
Rgb Gradient(const Stop (&stops)[N], float t) {
    if (t <= stops[0].at) return stops[0].colour;
    for (size_t i = 1; i < N; ++i) {
        if (t <= stops[i].at) {
            const float span = stops[i].at - stops[i - 1].at;
            return Mix(stops[i - 1].colour, stops[i].colour, span > 0 ? (t - stops[i - 1].at) / span : 1);
        }
    }
    return stops[N - 1].colour;
}

class Canvas {
  public:
    Canvas(int width, int height) : m_width(width), m_height(height), m_pixels(size_t(width) * height) {}

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Rgb& At(int x, int y) { return m_pixels[size_t(y) * m_width + x]; }

    // Paints every pixel with shade(u, v): u runs 0..width/height across (the aspect kept), v 0..1 down,
    // both at the pixel's centre.
    template <class Shade>
    void Paint(Shade&& shade) {
        const float scale = 1.0f / float(m_height);
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                At(x, y) = shade((float(x) + 0.5f) * scale, (float(y) + 0.5f) * scale);
    }

    // Adds a soft round light of `radius` pixels (a Gaussian) at a point given in pixels.
    void AddGlow(float cx, float cy, float radius, Rgb colour);

    // The picture as 24-bit pixels, with a little deterministic dither so gradients do not band.
    std::unique_ptr<CDIB> ToDib() const;

  private:
    int m_width;
    int m_height;
    std::vector<Rgb> m_pixels;
};

}  // namespace sample
