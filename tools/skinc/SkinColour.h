// Colours of skin sources: "#rrggbb" or "#rrggbbaa".
#pragma once

#include <cstdint>
#include <string>

namespace skinc {

struct Colour {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Raises std::runtime_error naming the word when it is not a colour.
Colour ParseColour(const std::string& word);

// The colour `percent` of the way from `from` to `to` (every channel, alpha included).
Colour MixColour(Colour from, Colour to, int percent);

}  // namespace skinc
