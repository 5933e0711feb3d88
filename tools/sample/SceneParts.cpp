/*
 * Holds the pieces the scenes share: ridge lines, clouds and stars. Profile evaluates a height
 * function once per pixel column, so that painting a pixel costs a table lookup instead of noise.
 * CloudySky calls CloudCover twice to shade a cloud, and AddStars scatters glows over a finished
 * picture, with the caller's functions deciding where.
 */
#include "tools/sample/SceneParts.h"

#include "tools/sample/Noise.h"

namespace sample {

Profile::Profile(const Canvas& canvas, const std::function<float(float)>& heightAt)
    : m_values(size_t(canvas.Width())), m_scale(float(canvas.Height())) {
    for (size_t x = 0; x < m_values.size(); ++x)
        m_values[x] = heightAt((float(x) + 0.5f) / m_scale);
}

// Points beyond either side take the edge column, so Slope flattens out there. The canvas needs at
// least one column.
float Profile::At(float u) const {
    const int x = std::clamp(int(u * m_scale), 0, int(m_values.size()) - 1);
    return m_values[size_t(x)];
}

float Profile::Slope(float u, float reach) const {
    // Without a reach, the slope is taken over two pixels to each side.
    const float step = reach > 0 ? reach : 2 / m_scale;
    return (At(u + step) - At(u - step)) / (2 * step);
}

float CloudCover(float u, float v, float top, float bottom, uint32_t seed) {
    // The larger factor on v squashes the noise into wide, flat clouds.
    const float shape = Fbm(u * 2.2f, v * 5.0f, 6, seed);
    const float fade = 1 - SmoothStep(top, bottom, v);
    // Below the bottom limit the shape is scaled by 0.55, which leaves at most a trace above the
    // 0.52 threshold.
    return SmoothStep(0.52f, 0.68f, shape * (0.55f + 0.55f * fade));
}

Rgb CloudySky(Rgb sky, float u, float v, float top, float bottom, uint32_t seed) {
    const float cover = CloudCover(u, v, top, bottom, seed);
    // Clear sky skips the second, equally costly noise lookup.
    if (cover <= 0) return sky;
    // Thicker cloud just below means this point is a lit top; thinner means a shaded underside.
    const float below = CloudCover(u, v + 0.02f, top, bottom, seed);
    const float light = Clamp01(0.75f + (cover - below) * 1.2f - (v - top) * 0.4f);
    const Rgb cloud = Mix({0.66f, 0.70f, 0.80f}, {1.0f, 0.99f, 0.97f}, light);
    return Mix(sky, cloud, cover * 0.95f);
}

void AddStars(Canvas& canvas, int count, float brightness, uint32_t seed,
              const std::function<bool(float, float)>& visible,
              const std::function<float(float, float)>& density) {
    const float scale = float(canvas.Height());
    const Rgb tints[] = {{1.0f, 1.0f, 1.0f}, {0.75f, 0.85f, 1.0f}, {1.0f, 0.9f, 0.72f}};
    for (int i = 0; i < count; ++i) {
        const float x = Hash(i, 1, seed) * float(canvas.Width());
        const float y = Hash(i, 2, seed) * scale;
        const float u = x / scale, v = y / scale;
        if (!visible(u, v) || Hash(i, 3, seed) > density(u, v)) continue;
        // Many faint stars, a few bright ones.
        const float magnitude = Hash(i, 4, seed);
        // The fourth power keeps most stars faint: a magnitude of 0.5 gives a factor of 0.35, one
        // near 1 gives 1.85.
        const float strength = brightness * (0.25f + 1.6f * magnitude * magnitude * magnitude * magnitude);
        const Rgb tint = tints[int(Hash(i, 5, seed) * 3) % 3];
        canvas.AddGlow(x, y, 0.55f + 0.9f * magnitude * magnitude, tint * strength);
    }
}

}  // namespace sample
