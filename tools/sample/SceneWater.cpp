// Scenes with water: a sunset over the sea, a mountain lake in the morning, a harbour at dusk.
#include <cmath>
#include <vector>

#include "tools/sample/Noise.h"
#include "tools/sample/SceneParts.h"
#include "tools/sample/Scenes.h"

namespace sample {

// Paints sky above the horizon and reuses the same sky lambda for the sea, sampled at a mirrored
// height, so changing a sky colour changes its reflection too.
void PaintSunsetSea(Canvas& canvas) {
    const float aspect = float(canvas.Width()) / float(canvas.Height());
    const float horizon = 0.6f, sunX = aspect * 0.5f, sunY = 0.53f, sunRadius = 0.048f;
    static const Stop kSky[] = {{0.0f, {0.10f, 0.09f, 0.30f}},
                                {0.28f, {0.42f, 0.20f, 0.44f}},
                                {0.47f, {0.93f, 0.43f, 0.30f}},
                                {0.6f, {1.0f, 0.76f, 0.44f}}};
    auto sky = [&](float u, float v) {
        const float d = std::hypot(u - sunX, v - sunY);
        Rgb colour = Gradient(kSky, v) + Rgb{1.0f, 0.55f, 0.25f} * (0.55f * std::exp(-d * 7.0f));
        // Stretching v about seven times more than u turns the noise into long, flat streaks.
        const float band = Fbm(u * 3.0f, v * 22.0f, 5, 11);
        // Clouds are confined to a belt: none above v = 0.1, full strength from 0.22 to 0.42, none
        // below 0.5, which leaves most of the sun disc (0.482 to 0.578) clear.
        const float cloud =
            SmoothStep(0.5f, 0.7f, band) * SmoothStep(0.1f, 0.22f, v) * (1 - SmoothStep(0.42f, 0.5f, v));
        const Rgb lit = Mix({0.33f, 0.15f, 0.30f}, {1.0f, 0.62f, 0.42f}, std::exp(-d * 3.5f));
        colour = Mix(colour, lit, cloud * 0.85f);
        const float disc = 1 - SmoothStep(sunRadius - 0.002f, sunRadius + 0.002f, d);
        return Mix(colour, {1.0f, 0.95f, 0.82f}, disc * (1 - cloud * 0.7f));
    };
    canvas.Paint([&](float u, float v) {
        if (v < horizon) return sky(u, v);
        // Runs from 0 at the horizon to 1 at the bottom edge.
        const float t = (v - horizon) / (1 - horizon);
        // Perspective: about 33 at the horizon and 0.97 at the bottom, so waves shrink with
        // distance. The 0.03 keeps the division finite at t = 0.
        const float depth = 1 / (t + 0.03f);
        // Near the horizon the wave noise changes too fast for the pixel grid; calm fades it to a
        // flat 0.5 there.
        const float calm = SmoothStep(0.0f, 0.2f, t);
        const float wave = 0.5f + (Fbm((u - sunX) * depth * 1.6f, depth * 7.0f, 4, 23) - 0.5f) * calm;
        // The mirror is compressed by 0.7: v = 0.7 samples 0.6 - 0.07 = 0.53, the height of the
        // sun's centre, before the wave shifts it.
        const float mirrored = std::max(0.0f, horizon - (v - horizon) * 0.7f + (wave - 0.5f) * 0.06f * t);
        Rgb colour = Mix(sky(u, mirrored) * 0.8f, {0.05f, 0.06f, 0.17f}, std::pow(t, 0.7f) * 0.8f);
        colour = colour * (0.85f + 0.3f * wave);
        const float width = 0.025f + 0.16f * t;
        const float path = std::exp(-((u - sunX) / width) * ((u - sunX) / width));
        // The extra 0.08 makes up for the flattened wave: at t = 0 the value is 0.58, above the
        // 0.5 threshold, so the light path still starts faintly at the horizon.
        const float glitter = path * SmoothStep(0.5f, 0.72f, wave + 0.08f * (1 - calm));
        return colour + Rgb{1.0f, 0.68f, 0.38f} * (glitter * (1.2f - 0.6f * t));
    });
}

void PaintAlpineLake(Canvas& canvas) {
    const float shore = 0.72f;
    static const Stop kSky[] = {{0.0f, {0.20f, 0.40f, 0.76f}}, {0.5f, {0.64f, 0.79f, 0.93f}}};
    const Rgb haze{0.70f, 0.80f, 0.92f};
    // The inner lambda copies the parameters because it runs after this call has returned. The
    // height is subtracted since v grows downwards, and the power of 2.2 narrows the peaks.
    auto range = [](float base, float height, float frequency, float offset, uint32_t seed, int octaves) {
        return [=](float u) {
            return base - height * std::pow(Ridged(u * frequency + offset, octaves, seed), 2.2f);
        };
    };
    const Profile far(canvas, range(0.52f, 0.34f, 1.4f, 3.0f, 41, 6));
    const Profile middle(canvas, range(0.66f, 0.24f, 2.2f, 11.0f, 43, 5));
    const Profile forest(canvas, [](float u) {
        // A triangle wave, 0 at both ends of a cell and 1 in its middle, gives one treetop per
        // cell; the hash shifts each cell so the row looks uneven.
        const float teeth = 1 - std::fabs(2 * Fract(u * 95.0f + 0.4f * Hash(int(u * 95.0f), 0, 5)) - 1);
        return 0.705f - 0.035f * Fbm(u * 5.0f, 0.3f, 4, 47) - 0.018f * teeth * teeth;
    });
    // Rock in rough facets: where the relief noise falls towards the morning sun on the left it is lit.
    auto rock = [](float u, float v, float top, Rgb dark, Rgb light, float snowLine) {
        auto relief = [v](float x) { return Fbm(x * 9.0f, v * 5.0f + x * 2.0f, 5, 53); };
        const float facing = (relief(u - 0.004f) - relief(u + 0.004f)) * 7.0f;
        // Light drops with distance below the ridge: 0.1 further down costs 0.08.
        const float lit = Clamp01(0.6f + facing - (v - top) * 0.8f);
        const Rgb colour = Mix(dark, light, lit);
        // The edges are given high to low, so this needs a SmoothStep that accepts them reversed;
        // snow then lies above a line made ragged by the noise.
        const float snow =
            SmoothStep(0.02f, -0.02f, v - snowLine - 0.06f * (Fbm(u * 14.0f, v * 14.0f, 4, 59) - 0.5f));
        return Mix(colour, Mix(Rgb{0.66f, 0.72f, 0.86f}, Rgb{0.98f, 0.98f, 1.0f}, lit), snow);
    };
    // Tests run from the nearest layer to the farthest and the first that covers the point wins,
    // so their order decides what hides what. The lake calls this again for its reflection.
    auto land = [&](float u, float v) {
        if (v >= forest.At(u)) {
            const float texture = Fbm(u * 60.0f, v * 90.0f, 3, 61);
            return Mix(Rgb{0.04f, 0.12f, 0.07f}, Rgb{0.12f, 0.26f, 0.14f}, texture);
        }
        if (v >= middle.At(u)) {
            const Rgb colour = rock(u, v, middle.At(u), {0.18f, 0.24f, 0.26f}, {0.44f, 0.50f, 0.48f}, 0.49f);
            return Mix(colour, haze, 0.25f);
        }
        if (v >= far.At(u)) {
            const Rgb colour = rock(u, v, far.At(u), {0.30f, 0.34f, 0.44f}, {0.62f, 0.64f, 0.70f}, 0.36f);
            return Mix(colour, haze, 0.3f);
        }
        return CloudySky(Gradient(kSky, v), u, v, 0.12f, 0.4f, 3);
    };
    canvas.Paint([&](float u, float v) {
        if (v < shore) return land(u, v);
        const float t = v - shore;
        // A high frequency in v and a low one in u make thin horizontal ripples, whose strength
        // grows from the shore towards the viewer.
        const float ripple = (Fbm(u * 8.0f, v * 160.0f, 3, 67) - 0.5f) * (0.004f + 0.03f * t);
        // Ignoring the ripple, v = 0.82 gives t = 0.1 and samples the land at 0.615. The lower
        // bound keeps the sample inside the picture.
        const Rgb reflected = land(u + ripple * 0.3f, std::max(0.0f, shore - t * 1.05f + ripple));
        return Mix(reflected * 0.72f + Rgb{0.02f, 0.05f, 0.08f}, Rgb{0.05f, 0.14f, 0.20f}, Clamp01(t * 2.2f));
    });
}

namespace {

// Has no bottom edge: a facade reaches from top down to wherever the caller stops drawing, here
// the quay.
struct Building {
    float left, right, top;
    Rgb colour;
};

// Depends on the aspect ratio and fixed hash seeds alone, so the same canvas shape gives the same
// skyline.
std::vector<Building> Skyline(float aspect) {
    std::vector<Building> buildings;
    int i = 0;
    for (float left = -0.02f; left < aspect; ++i) {
        const float width = 0.035f + 0.06f * Hash(i, 0, 71);
        const bool tower = Hash(i, 1, 71) < 0.2f;
        const float top = tower ? 0.22f + 0.1f * Hash(i, 2, 71) : 0.40f + 0.16f * Hash(i, 2, 71);
        const float shade = 0.05f + 0.05f * Hash(i, 3, 71);
        buildings.push_back({left, left + width, top, {shade, shade, shade * 1.7f}});
        // With a hash from 0 to 1 the step is 70 to 100 percent of the width, so neighbours touch
        // or overlap and no gap opens. A width of 0.05 moves on by 0.035 to 0.05.
        left += width * (0.7f + 0.3f * Hash(i, 4, 71));
    }
    return buildings;
}

}  // namespace

void PaintHarbourDusk(Canvas& canvas) {
    const float aspect = float(canvas.Width()) / float(canvas.Height());
    const float quay = 0.62f;
    static const Stop kSky[] = {{0.0f, {0.06f, 0.09f, 0.28f}},
                                {0.35f, {0.30f, 0.26f, 0.52f}},
                                {0.55f, {0.90f, 0.52f, 0.42f}},
                                {0.62f, {1.0f, 0.74f, 0.50f}}};
    const std::vector<Building> buildings = Skyline(aspect);
    auto above = [&](float u, float v) {
        Rgb colour = Gradient(kSky, v);
        // The later building of an overlap stands in front.
        for (size_t i = buildings.size(); i-- > 0;) {
            const Building& b = buildings[i];
            if (u < b.left || u >= b.right || v < b.top) continue;
            colour = b.colour;
            // Windows form a grid counted from the building's left edge and from 0.012 below its
            // roof.
            const float column = (u - b.left) / 0.011f, row = (v - b.top - 0.012f) / 0.016f;
            // Leaves the wall colour in the roof strip, in the left 30 percent of a column and in
            // the top 40 percent of a row.
            if (row < 0 || Fract(column) < 0.3f || Fract(row) < 0.4f) break;
            // The hash takes whole cell numbers, so a window has one state across its pixels, and
            // its reflection shows the same one.
            const float lit = Hash(int(column), int(row), uint32_t(i) + 73);
            if (lit < 0.38f) {
                const Rgb warm{1.0f, 0.78f, 0.42f}, cool{0.75f, 0.88f, 1.0f};
                colour = Mix(warm, cool, Hash(int(column), int(row), uint32_t(i) + 79) < 0.2f ? 1.0f : 0.0f) *
                         (0.65f + lit);
            }
            break;
        }
        return colour;
    };
    canvas.Paint([&](float u, float v) {
        if (v < quay) return above(u, v);
        if (v < quay + 0.006f) return Rgb{0.03f, 0.03f, 0.05f};
        const float t = v - quay;
        const float ripple = (Fbm(u * 5.0f, v * 140.0f, 3, 83) - 0.5f) * (0.01f + 0.08f * t);
        // Uses the same function as the sky and buildings, so lit windows appear in the water,
        // squeezed by 1.1 and shaken by the ripple.
        const Rgb reflected = above(u + ripple * 0.15f, std::max(0.0f, quay - t * 1.1f + ripple));
        return Mix(reflected * 0.6f, Rgb{0.03f, 0.04f, 0.10f}, Clamp01(t * 1.4f));
    });
}

}  // namespace sample
