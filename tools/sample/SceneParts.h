// Pieces several sample scenes share: a height line across the picture, fair-weather clouds and stars.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/sample/Canvas.h"

namespace sample {

// A value per pixel column (a skyline, a ridge, a shore) computed once from a function of u.
class Profile {
  public:
    Profile(const Canvas& canvas, const std::function<float(float)>& heightAt);
    // The value of the column under u (clamped to the picture).
    float At(float u) const;
    // The change per unit of u between u - reach and u + reach (for light falling on a slope); by default
    // over two pixels.
    float Slope(float u, float reach = 0) const;

  private:
    std::vector<float> m_values;
    float m_scale;
};

// Fair-weather clouds over a sky colour: their cover (0..1) at a point, densest near `top` and thinning
// towards `bottom`.
float CloudCover(float u, float v, float top, float bottom, uint32_t seed);
// The sky with those clouds painted in, lit from above.
Rgb CloudySky(Rgb sky, float u, float v, float top, float bottom, uint32_t seed);

// Scatters `count` stars over the canvas above `horizon` (return true where a star may shine), denser
// where `density` (0..1) is high.
void AddStars(Canvas& canvas, int count, float brightness, uint32_t seed,
              const std::function<bool(float, float)>& visible,
              const std::function<float(float, float)>& density);

}  // namespace sample
