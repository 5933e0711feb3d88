/*
 * Adds Gaussian light to the float pixels and converts them to 8-bit ones. Sums stay unbounded
 * while painting and are clamped only in the conversion, so overlapping glows add up in full.
 */
#include "tools/sample/Canvas.h"

#include <cstdint>

#include "media/image/ImgBlock.h"
#include "tools/sample/Noise.h"

namespace sample {

void Canvas::AddGlow(float cx, float cy, float radius, Rgb colour) {
    // At three radii the weight is down to exp(-4.5), about 0.011, so the cut-off hardly shows.
    const int reach = int(std::ceil(radius * 3));
    const int x0 = std::max(0, int(cx) - reach), x1 = std::min(m_width - 1, int(cx) + reach);
    const int y0 = std::max(0, int(cy) - reach), y1 = std::min(m_height - 1, int(cy) + reach);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
            const float weight = std::exp(-(dx * dx + dy * dy) / (2 * radius * radius));
            At(x, y) = At(x, y) + colour * weight;
        }
    }
}

std::unique_ptr<CDIB> Canvas::ToDib() const {
    auto dib = std::make_unique<CDIB>(24, m_width, m_height, false);
    if (!dib->pixels) return nullptr;
    auto toByte = [](float value, float dither) {
        // The cast truncates: 0.5 becomes 127.5, which a dither of 0.5 lifts from 127 to 128.
        return uint8_t(std::clamp(value * 255.0f + dither, 0.0f, 255.0f));
    };
    for (int y = 0; y < m_height; ++y) {
        uint8_t* row = dib->pixels + size_t(y) * dib->stride;
        for (int x = 0; x < m_width; ++x) {
            const Rgb& p = m_pixels[size_t(y) * m_width + x];
            // One value serves all three channels, so the dither shifts brightness rather than
            // hue.
            const float dither = Hash(x, y, 977);
            row[3 * x + 0] = toByte(p.b, dither);
            row[3 * x + 1] = toByte(p.g, dither);
            row[3 * x + 2] = toByte(p.r, dither);
        }
    }
    return dib;
}

}  // namespace sample
