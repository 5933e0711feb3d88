// Deterministic noise for the sample scenes: the same numbers on every build and machine, from an integer
// hash rather than a library random engine.
#pragma once

#include <cstdint>

namespace sample {

// A value in [0, 1) for a lattice point and a seed.
float Hash(int x, int y, uint32_t seed);
// Smooth value noise in [0, 1).
float ValueNoise(float x, float y, uint32_t seed);
// Octaves of value noise, each at twice the frequency and half the weight; in [0, 1).
float Fbm(float x, float y, int octaves, uint32_t seed);
// Sharp-crested noise for mountain ridges: octaves of 1 - |2n - 1|; in [0, 1).
float Ridged(float x, int octaves, uint32_t seed);

}  // namespace sample
