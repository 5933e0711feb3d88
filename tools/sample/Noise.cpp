/*
 * Turns integer lattice points into repeatable numbers and blends them into smooth noise.
 * ValueNoise eases between the Hash values of a cell's four corners; Fbm and Ridged sum octaves of
 * it, each with its own seed, and divide by the weights used. Nothing is stored between calls.
 */
#include "tools/sample/Noise.h"

#include <cmath>

namespace sample {

float Hash(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216 and 1 is not
    // reached.
    return float(h >> 8) / float(1u << 24);
}

float ValueNoise(float x, float y, uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
    const float c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
    const float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

// Needs at least one octave: with none, the final division is 0 by 0.
float Fbm(float x, float y, int octaves, uint32_t seed) {
    float sum = 0, weight = 0.5f, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += ValueNoise(x, y, seed + uint32_t(i)) * weight;
        total += weight;
        x *= 2.03f;
        y *= 2.03f;
        weight *= 0.5f;
    }
    return sum / total;
}

float Ridged(float x, int octaves, uint32_t seed) {
    float sum = 0, weight = 0.5f, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += (1 - std::fabs(2 * ValueNoise(x, 0.5f, seed + uint32_t(i)) - 1)) * weight;
        total += weight;
        x *= 2.1f;
        weight *= 0.5f;
    }
    return sum / total;
}

}  // namespace sample
