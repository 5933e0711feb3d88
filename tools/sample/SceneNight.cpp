// Scenes after dark: a summer night under the galaxy, northern lights over a lake, city lights out of focus.
#include <cmath>

#include "tools/sample/Noise.h"
#include "tools/sample/SceneParts.h"
#include "tools/sample/Scenes.h"

namespace sample {

// Sky and hills are painted first, stars are added to them, and the tent comes last so that it
// covers what lies behind it.
void PaintNightSky(Canvas& canvas) {
    const float aspect = float(canvas.Width()) / float(canvas.Height());
    static const Stop kSky[] = {
        {0.0f, {0.01f, 0.015f, 0.06f}}, {0.7f, {0.05f, 0.07f, 0.18f}}, {0.82f, {0.13f, 0.13f, 0.26f}}};
    const Profile hills(canvas, [](float u) {
        // A triangle wave peaks in the middle of each 1/60 cell, and cubing narrows it to a
        // treetop. The comparison counts as 0 or 1, so about half the cells get a tree.
        const float pines =
            std::pow(1 - std::fabs(2 * Fract(u * 60.0f) - 1), 3.0f) * (Hash(int(u * 60), 0, 173) < 0.5f);
        return 0.83f - 0.07f * Fbm(u * 2.0f, 0.2f, 5, 179) - 0.05f * pines;
    });
    // Distance from the band of the galaxy, a line across the sky from lower left to upper right.
    auto band = [](float u, float v) { return ((u - 0.1f) * 0.74f + (v - 1.0f) * 0.67f); };
    // Falls to about 37% at 0.118 from the band's centre. The dust below uses a narrower curve,
    // 0.055, so it darkens just the core.
    auto glow = [&](float u, float v) { return std::exp(-band(u, v) * band(u, v) / 0.014f); };
    // Set slightly below the hill line so that no sky shows under the tent.
    const float tentX = aspect * 0.74f, tentBase = hills.At(tentX) + 0.004f;
    canvas.Paint([&](float u, float v) {
        if (v >= hills.At(u)) return Rgb{0.008f, 0.012f, 0.025f};
        Rgb colour = Gradient(kSky, v);
        const float clouds = Fbm(u * 7.0f, v * 7.0f, 6, 181);
        const float dust = SmoothStep(0.55f, 0.7f, Fbm(u * 11.0f, v * 11.0f, 5, 191)) *
                           std::exp(-band(u, v) * band(u, v) / 0.003f);
        colour =
            colour + Rgb{0.30f, 0.27f, 0.40f} * (glow(u, v) * (0.35f + 0.65f * clouds) * (1 - 0.7f * dust));
        return colour;
    });
    // Stars stop a little above the hills to keep their glow off the ridge. Density runs from 0.35
    // far from the band to 1 at its centre, so nearly three times as many survive there.
    AddStars(
        canvas, 5000, 0.9f, 193, [&](float u, float v) { return v < hills.At(u) - 0.003f; },
        [&](float u, float v) { return 0.35f + 0.65f * glow(u, v); });
    // A tent lit from inside on the hill.
    const float scale = float(canvas.Height());
    // These loops are not clamped to the canvas, so the tent must lie wholly inside the picture.
    for (int y = int((tentBase - 0.045f) * scale); y < int(tentBase * scale); ++y) {
        for (int x = int((tentX - 0.04f) * scale); x < int((tentX + 0.04f) * scale); ++x) {
            const float u = (float(x) + 0.5f) / scale, v = (float(y) + 0.5f) / scale;
            // The half width grows from 0 at the tip to 0.035 at the base. Rounding can start the
            // first row above the tip, where it is negative; the strict test below rejects that
            // row and also keeps the division by half away from zero.
            const float half = 0.035f * (v - (tentBase - 0.045f)) / 0.045f;
            if (std::fabs(u - tentX) < half)
                canvas.At(x, y) =
                    Mix(Rgb{1.0f, 0.62f, 0.24f}, Rgb{0.75f, 0.32f, 0.10f}, std::fabs(u - tentX) / half);
        }
    }
    canvas.AddGlow(tentX * scale, (tentBase - 0.015f) * scale, 40.0f, {0.22f, 0.11f, 0.03f});
}

void PaintNorthernLights(Canvas& canvas) {
    static const Stop kSky[] = {{0.0f, {0.01f, 0.02f, 0.07f}}, {0.62f, {0.03f, 0.09f, 0.16f}}};
    const float shore = 0.7f;
    // Squaring flattens the low ground and leaves sharp peaks. The line lies between 0.48 and
    // 0.68, above the shore at 0.7, so there is no gap of sky between mountains and lake.
    const Profile mountains(
        canvas, [](float u) { return 0.68f - 0.2f * std::pow(Ridged(u * 1.6f + 5.0f, 6, 197), 2.0f); });
    const Profile curtain(canvas, [](float u) {
        return 0.40f + 0.06f * std::sin(u * 3.1f + 1.0f) + 0.08f * (Fbm(u * 3.0f, 0, 4, 199) - 0.5f);
    });
    auto aurora = [&](float u, float v) {
        const float above = curtain.At(u) - v;
        if (above < -0.02f) return Rgb{};
        const float rays = 0.35f + 0.65f * std::pow(Fbm(u * 45.0f + v * 4.0f, v * 1.5f, 4, 211), 1.5f);
        const float folds = 0.55f + 0.45f * std::sin(u * 7.0f + 2.0f + 2 * Fbm(u, 0, 2, 223));
        // Brightest at the lower edge and fading upwards: 0.2 above the curtain, the exponential
        // leaves about a third. The noise makes that lower edge waver.
        const float strength =
            std::exp(-std::max(above, 0.0f) * 5.5f) *
            SmoothStep(-0.02f, 0.03f, above + 0.02f * (Fbm(u * 20.0f, 0.5f, 3, 207) - 0.5f)) * rays * folds;
        return Mix(Rgb{0.12f, 0.95f, 0.52f}, Rgb{0.55f, 0.22f, 0.80f}, SmoothStep(0.06f, 0.32f, above)) *
               strength;
    };
    // Colour of the scene above the shore, used both directly and for the lake's reflection, so
    // the two cannot drift apart.
    auto above = [&](float u, float v) {
        if (v >= mountains.At(u)) {
            const float snow = Fbm(u * 25.0f, v * 25.0f, 4, 227);
            return Mix(Rgb{0.03f, 0.05f, 0.09f}, Rgb{0.16f, 0.24f, 0.30f},
                       snow * SmoothStep(0.06f, 0.0f, v - mountains.At(u))) +
                   Rgb{0.0f, 0.04f, 0.03f};
        }
        return Gradient(kSky, v) + aurora(u, v);
    };
    canvas.Paint([&](float u, float v) {
        if (v < shore) return above(u, v);
        const float t = v - shore;
        if (v > 0.9f - 0.03f * Fbm(u * 3.0f, 0.5f, 3, 229)) {
            // Snow on the near shore, blue in the night with a green cast from the sky.
            const float drift = Fbm(u * 3.0f, v * 14.0f, 4, 233);
            return Mix(Rgb{0.10f, 0.16f, 0.26f}, Rgb{0.30f, 0.45f, 0.52f}, drift);
        }
        // Ripples widen from the far shore towards the viewer. The noise runs 25 times faster in v
        // than in u, which stretches them into flat streaks.
        const float ripple = (Fbm(u * 6.0f, v * 150.0f, 3, 239) - 0.5f) * (0.003f + 0.02f * t);
        // Mirrors the scene at the shore: without ripple, v = 0.8 shows what is at 0.595. The
        // limit at 0 keeps the lookup inside the picture.
        return above(u + ripple * 0.2f, std::max(0.0f, shore - t * 1.05f + ripple)) * 0.6f +
               Rgb{0.01f, 0.02f, 0.04f};
    });
    // The mountain line lies above the lake, so this test also keeps stars off the water. A
    // density of 1 drops none, as Hash stays below 1.
    AddStars(
        canvas, 2500, 0.7f, 241, [&](float u, float v) { return v < mountains.At(u) - 0.003f; },
        [](float, float) { return 1.0f; });
}

void PaintBokeh(Canvas& canvas) {
    const float aspect = float(canvas.Width()) / float(canvas.Height());
    static const Stop kBackground[] = {
        {0.0f, {0.02f, 0.05f, 0.10f}}, {0.55f, {0.12f, 0.05f, 0.16f}}, {1.0f, {0.24f, 0.10f, 0.05f}}};
    canvas.Paint([&](float u, float v) {
        // Dividing u by the aspect makes the darkening reach all four corners alike: the centre
        // keeps full brightness, a corner half.
        const float vignette =
            1 - 0.5f * SmoothStep(0.3f, 0.95f, std::hypot(u / aspect - 0.5f, v - 0.5f) * 1.4f);
        return Gradient(kBackground, (u / aspect + v) * 0.5f) * vignette;
    });
    const Rgb palette[] = {{1.0f, 0.60f, 0.20f},
                           {1.0f, 0.80f, 0.42f},
                           {1.0f, 0.36f, 0.45f},
                           {0.25f, 0.80f, 0.90f},
                           {0.95f, 0.92f, 0.85f}};
    const float scale = float(canvas.Height());
    // The second Hash argument selects the property, so each light's place, size and colour are
    // independent and repeatable.
    for (int i = 0; i < 90; ++i) {
        const float cx = Hash(i, 0, 251) * float(canvas.Width()),
                    cy = (0.1f + 0.85f * Hash(i, 1, 251)) * scale;
        // Squaring favours small discs: a hash of 0.5 gives a radius of about 35. The unit is
        // pixels, so discs do not grow with the canvas.
        const float radius = 14.0f + 85.0f * std::pow(Hash(i, 2, 251), 2.0f);
        // Warm lights low in the picture, cool ones higher up, as in a street at night.
        const int pick =
            Hash(i, 3, 251) < cy / scale ? int(Hash(i, 4, 251) * 3) : 3 + int(Hash(i, 4, 251) * 2);
        const Rgb colour = palette[pick % 5] * (0.12f + 0.28f * Hash(i, 5, 251));
        // The box is 2 pixels larger than the disc to hold its soft edge, and cut to the canvas
        // because lights may overlap the border.
        for (int y = std::max(0, int(cy - radius - 2)); y < std::min(canvas.Height(), int(cy + radius + 2));
             ++y) {
            for (int x = std::max(0, int(cx - radius - 2));
                 x < std::min(canvas.Width(), int(cx + radius + 2)); ++x) {
                const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
                const float disc = SmoothStep(radius + 1.0f, radius - 1.0f, d);
                const float rim = SmoothStep(radius - 6.0f, radius - 1.0f, d) * disc;
                // Adds to what is there, so lights brighten where they overlap.
                canvas.At(x, y) =
                    canvas.At(x, y) + colour * (disc * (0.8f + 0.2f * d / radius) + 0.45f * rim);
            }
        }
    }
}

}  // namespace sample
