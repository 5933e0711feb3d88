// Scenes on land: green hills under a summer sky, desert dunes, a tulip field, a forest in morning mist.
#include <cmath>

#include "tools/sample/Noise.h"
#include "tools/sample/SceneParts.h"
#include "tools/sample/Scenes.h"

namespace sample {

// Coordinates are in picture heights for both axes, with v growing downwards, so a smaller profile
// value is a higher hill. Each pixel starts as sky and is painted over by the hills, then the
// tree, then the daisies.
void PaintGreenHills(Canvas& canvas) {
    static const Stop kSky[] = {{0.0f, {0.22f, 0.46f, 0.84f}}, {0.55f, {0.66f, 0.82f, 0.97f}}};
    struct Hill {
        Profile line;
        Rgb dark, light;
        float haze;
    };
    // Ordered far to near, because a later hill paints over an earlier one. The tree and the
    // daisies pick their hill by index, so reordering or inserting entries moves them too.
    const Hill hills[] = {
        {Profile(canvas,
                 [](float u) {
                     return 0.53f + 0.03f * std::sin(u * 4.0f + 1.0f) - 0.03f * Fbm(u * 3, 0, 3, 89);
                 }),
         {0.30f, 0.45f, 0.32f},
         {0.48f, 0.62f, 0.44f},
         0.35f},
        {Profile(
             canvas,
             [](float u) { return 0.63f + 0.05f * std::sin(u * 3.1f + 2.2f) + 0.02f * std::sin(u * 7.3f); }),
         {0.22f, 0.46f, 0.14f},
         {0.48f, 0.68f, 0.22f},
         0.12f},
        {Profile(
             canvas,
             [](float u) { return 0.80f + 0.06f * std::sin(u * 2.3f + 4.1f) + 0.015f * std::sin(u * 9.0f); }),
         {0.26f, 0.52f, 0.12f},
         {0.58f, 0.78f, 0.24f},
         0.0f},
    };
    const float treeX = 0.97f, treeBase = hills[1].line.At(treeX);
    auto tree = [&](float u, float v, Rgb colour) {
        if (std::fabs(u - treeX) < 0.006f && v > treeBase - 0.09f && v < treeBase + 0.005f)
            return Rgb{0.20f, 0.13f, 0.08f};
        // Each crown is an offset from the foot of the tree and a radius. The first one that
        // contains the point wins, so the table order decides which shows where they overlap.
        const float crowns[3][3] = {
            {0.0f, -0.13f, 0.055f}, {-0.035f, -0.10f, 0.04f}, {0.035f, -0.105f, 0.042f}};
        for (const auto& c : crowns) {
            const float d = std::hypot(u - treeX - c[0], v - treeBase - c[1]);
            if (d < c[2]) {
                // Lighter towards the top of each crown: before the noise, 0.05 above the centre
                // gives 1.0 and 0.05 below gives 0.2.
                const float light =
                    Clamp01(0.6f - (v - treeBase - c[1]) * 8 + (Fbm(u * 80, v * 80, 3, 97) - 0.5f));
                return Mix(Rgb{0.07f, 0.20f, 0.06f}, Rgb{0.26f, 0.48f, 0.14f}, light);
            }
        }
        return colour;
    };
    canvas.Paint([&](float u, float v) {
        Rgb colour = CloudySky(Gradient(kSky, v), u, v, 0.08f, 0.42f, 7);
        for (const Hill& hill : hills) {
            const float top = hill.line.At(u);
            // Goes on to the next hill instead of stopping, since a nearer one may still cover a
            // point that lies above this line.
            if (v < top) continue;
            const float grass = Fbm(u * 40.0f, v * 90.0f, 4, 101);
            // Grass darkens down the slope: with noise at 0.5, the crest has 0.75 and a point 0.1
            // below it 0.5.
            const float light = Clamp01(0.75f - (v - top) * 2.5f + (grass - 0.5f) * 0.6f);
            colour = Mix(Mix(hill.dark, hill.light, light), Rgb{0.70f, 0.80f, 0.92f}, hill.haze);
        }
        colour = tree(u, v, colour);
        // Daisies in the nearest grass.
        if (v > hills[2].line.At(u) + 0.01f) {
            // Cells grow towards the viewer, from 0.004 at v = 0.8 to 0.006 at the bottom edge.
            // The nearest hill does not rise above v = 0.725, so the size stays positive.
            const float cell = 0.004f + 0.01f * (v - 0.8f);
            const int cx = int(u / cell), cy = int(v / cell);
            const float fx = Fract(u / cell) - 0.5f, fy = Fract(v / cell) - 0.5f;
            // About 6 cells in 100 hold a flower, a disc of radius 0.3 cells. The colour needs its
            // own seed: a hash already known to be below 0.06 would also be below 0.7, and every
            // daisy would be white.
            if (Hash(cx, cy, 103) < 0.06f && fx * fx + fy * fy < 0.09f)
                colour = Hash(cx, cy, 107) < 0.7f ? Rgb{0.98f, 0.97f, 0.92f} : Rgb{0.98f, 0.84f, 0.20f};
        }
        return colour;
    });
}

void PaintDesertDunes(Canvas& canvas) {
    const float aspect = float(canvas.Width()) / float(canvas.Height());
    static const Stop kSky[] = {{0.0f, {0.28f, 0.50f, 0.84f}}, {0.48f, {0.94f, 0.82f, 0.66f}}};
    struct Dune {
        Profile crest;
        float haze;
    };
    auto duneLine = [](float base, float height, float frequency, float phase) {
        // Captures by value because the parameters are gone once duneLine returns. The phase also
        // picks the row of the noise, so each dune gets its own roughness.
        return [=](float u) {
            const float swell =
                0.5f + 0.5f * std::sin(u * frequency + phase + 0.9f * std::sin(u * frequency * 0.43f));
            return base - height * std::pow(swell, 1.6f) - 0.01f * Fbm(u * 6, phase, 3, 109);
        };
    };
    // Far to near, each painted over the last. A base of 0.96 and a height of 0.20 put the crest
    // between 0.96 and 0.76, less up to 0.01 of noise.
    const Dune dunes[] = {
        {Profile(canvas, duneLine(0.50f, 0.06f, 5.0f, 0.5f)), 0.45f},
        {Profile(canvas, duneLine(0.60f, 0.11f, 3.6f, 2.0f)), 0.25f},
        {Profile(canvas, duneLine(0.74f, 0.15f, 2.7f, 4.2f)), 0.1f},
        {Profile(canvas, duneLine(0.96f, 0.20f, 2.0f, 0.3f)), 0.0f},
    };
    const float sunX = aspect * 0.82f, sunY = 0.2f;
    canvas.Paint([&](float u, float v) {
        const float d = std::hypot(u - sunX, v - sunY);
        Rgb colour = Gradient(kSky, v) + Rgb{1.0f, 0.85f, 0.6f} * (0.35f * std::exp(-d * 5.0f));
        colour = Mix(colour, {1.0f, 0.98f, 0.9f}, 1 - SmoothStep(0.03f, 0.036f, d));
        for (const Dune& dune : dunes) {
            const float top = dune.crest.At(u);
            if (v < top) continue;
            // Faces rising towards the sun on the right are lit; the edge of the shadow slants down the face.
            const float lit = SmoothStep(0.25f, -0.35f, dune.crest.Slope(u - (v - top) * 0.9f, 0.02f));
            const float ripple = std::sin((v - top) * 700.0f + u * 30.0f + 12.0f * Fbm(u * 4, v * 8, 3, 113));
            Rgb sand = Mix({0.60f, 0.34f, 0.22f}, {0.97f, 0.73f, 0.46f}, lit);
            // Ripples fade with distance: at haze 0.45 a tenth of their strength is left. Haze
            // above 0.5 would turn them inside out.
            sand =
                sand * (1 - 0.12f * SmoothStep(0.0f, 0.3f, v - top) + 0.03f * ripple * (1 - dune.haze * 2));
            colour = Mix(sand, {0.93f, 0.80f, 0.70f}, dune.haze);
        }
        return colour;
    });
}

void PaintTulipField(Canvas& canvas) {
    const float aspect = float(canvas.Width()) / float(canvas.Height());
    const float horizon = 0.52f;
    static const Stop kSky[] = {{0.0f, {0.25f, 0.50f, 0.86f}}, {0.52f, {0.78f, 0.87f, 0.96f}}};
    const Rgb flowers[] = {{0.86f, 0.07f, 0.10f},
                           {0.98f, 0.80f, 0.10f},
                           {0.96f, 0.46f, 0.62f},
                           {0.50f, 0.14f, 0.56f},
                           {0.99f, 0.46f, 0.10f}};
    const Profile trees(canvas,
                        [&](float u) { return horizon - 0.012f - 0.03f * Fbm(u * 28.0f, 0.5f, 4, 127); });
    canvas.Paint([&](float u, float v) {
        if (v < horizon) {
            if (v >= trees.At(u)) return Mix(Rgb{0.12f, 0.26f, 0.15f}, Rgb{0.62f, 0.74f, 0.82f}, 0.35f);
            return CloudySky(Gradient(kSky, v), u, v, 0.05f, 0.35f, 131);
        }
        const float t = (v - horizon) / (1 - horizon);
        // Perspective: depth is about 67 at the horizon and 0.99 at the bottom edge. The small
        // addend keeps the division finite where t is 0.
        const float depth = 1 / (t + 0.015f);
        // Rows meet at the point 0.42 of the way across the horizon. At t = 0.1 there are about
        // 9.6 rows to a picture height, at the bottom about 1.1.
        const float across = (u - aspect * 0.42f) * depth * 1.1f;
        const float row = std::floor(across);
        const float inRow = across - row;
        // The width of one pixel in row units keeps the row edges smooth.
        const float pixel = std::min(0.3f, depth * 1.1f / float(canvas.Height()) * 1.5f);
        const float bloom = SmoothStep(0.0f, pixel, inRow) * (1 - SmoothStep(0.7f - pixel, 0.7f, inRow));
        // Rows left of the vanishing point are negative and so is their remainder; the second step
        // brings it back into the table, so row -1 takes colour 4.
        const int index = ((int(row) % 5) + 5) % 5;
        const float texture = Fbm(across * 6.0f, depth * 18.0f, 4, 137);
        // Single flower heads show in the near rows only; farther away they would flicker between pixels.
        const float near = SmoothStep(0.15f, 0.5f, t);
        const float heads = 0.5f + (ValueNoise(across * 28.0f, depth * 80.0f, 139) - 0.5f) * near;
        const Rgb flower = flowers[index] * (0.6f + 0.4f * texture + 0.4f * heads);
        const Rgb leaves = Rgb{0.16f, 0.38f, 0.12f} * (0.7f + 0.6f * texture);
        const float cover = SmoothStep(0.3f, 0.5f, texture + 0.15f) * SmoothStep(0.22f, 0.4f, heads);
        const Rgb colour = Mix(leaves, flower, bloom * cover);
        return Mix(colour, {0.72f, 0.74f, 0.80f}, std::exp(-t * 9.0f) * 0.8f);
    });
}

void PaintMistyForest(Canvas& canvas) {
    static const Stop kFog[] = {{0.0f, {0.70f, 0.76f, 0.77f}}, {1.0f, {0.84f, 0.87f, 0.83f}}};
    struct Layer {
        float ground, height, spacing, fog;
        uint32_t seed;
    };
    // Far to near: the ground sinks, the trees grow taller and stand wider apart, and the fog
    // thins. The painting loop relies on this order.
    const Layer layers[] = {{0.55f, 0.17f, 0.035f, 0.84f, 139},
                            {0.62f, 0.24f, 0.05f, 0.68f, 149},
                            {0.71f, 0.32f, 0.07f, 0.50f, 151},
                            {0.82f, 0.44f, 0.10f, 0.32f, 157},
                            {0.95f, 0.62f, 0.16f, 0.14f, 163}};
    const float pixel = 1.0f / float(canvas.Height());
    // How much of the point (u, v) a layer's pines cover.
    auto pines = [&](const Layer& layer, float u, float v) {
        float cover = 0;
        const int k = int(std::floor(u / layer.spacing));
        // A tree's centre stays within its own cell, 0.35 spacings either side of the middle, and
        // its half width is at most about 1.04 spacings. The cell of u and its two neighbours
        // therefore hold every tree that can reach the point; taller trees or closer spacing could
        // need more.
        for (int i = k - 1; i <= k + 1; ++i) {
            const float centre = (float(i) + 0.5f + (Hash(i, 0, layer.seed) - 0.5f) * 0.7f) * layer.spacing;
            const float height = layer.height * (0.65f + 0.5f * Hash(i, 1, layer.seed));
            const float top = layer.ground - height;
            if (v < top) continue;
            const float down = (v - top) / height;
            // A sawtooth makes seven tiers of boughs: the width factor climbs from 0.62 to nearly
            // 1, then jumps back.
            const float tiers = 0.62f + 0.38f * Fract(down * 7.0f);
            // The lowest 7% of the height is bare trunk. The caller skips points below the ground
            // line, so down does not pass 1.
            const float half = down > 0.93f ? height * 0.012f : height * 0.2f * down * tiers;
            // The larger cover is kept rather than the sum, so overlapping trees stay within 1 for
            // the mix.
            cover = std::max(cover, SmoothStep(half + pixel, half - pixel, std::fabs(u - centre)));
        }
        return cover;
    };
    canvas.Paint([&](float u, float v) {
        const Rgb fog =
            Gradient(kFog, v) + Rgb{0.16f, 0.13f, 0.08f} * std::exp(-std::hypot(u - 0.25f, v - 0.1f) * 2.5f);
        Rgb colour = fog;
        for (const Layer& layer : layers) {
            // The floor is opaque and hides the farther layers, but nearer trees may still stand
            // in front of it, so the loop goes on.
            if (v > layer.ground) {
                // The forest floor: moss and grass, misty like the trees standing on it.
                const float moss = Fbm(u * 30.0f, v * 60.0f, 4, 171);
                colour = Mix(Mix(Rgb{0.16f, 0.24f, 0.12f}, Rgb{0.32f, 0.40f, 0.20f}, moss), fog, layer.fog);
                continue;
            }
            const float cover = pines(layer, u, v);
            if (cover > 0) colour = Mix(colour, Mix(Rgb{0.06f, 0.14f, 0.11f}, fog, layer.fog), cover);
        }
        // Sun rays through the mist from the upper left.
        const float angle = std::atan2(v + 0.2f, u - 0.15f);
        const float rays =
            std::pow(0.5f + 0.5f * std::sin(angle * 40.0f + 3 * Fbm(angle * 6, 0, 2, 167)), 4.0f) *
            ValueNoise(angle * 25.0f, 0.5f, 169);
        return colour + Rgb{1.0f, 0.94f, 0.80f} * (0.07f * rays * (1 - SmoothStep(0.1f, 0.9f, v)));
    });
}

}  // namespace sample
