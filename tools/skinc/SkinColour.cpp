/*
 * Turns colour words into four 8-bit channels and blends two colours by whole percents.
 */
#include "SkinColour.h"

#include <stdexcept>

namespace skinc {

Colour ParseColour(const std::string& word) {
    const auto fail = [&]() {
        return std::runtime_error("colour \"" + word + "\" is not #rrggbb or #rrggbbaa");
    };
    if ((word.size() != 7 && word.size() != 9) || word[0] != '#') throw fail();
    if (word.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) throw fail();
    // Both digits are known to be hex by now, so stoi cannot fail.
    const auto hex = [&](size_t at) { return uint8_t(std::stoi(word.substr(at, 2), nullptr, 16)); };
    return {hex(1), hex(3), hex(5), word.size() == 9 ? hex(7) : uint8_t(255)};
}

Colour MixColour(Colour from, Colour to, int percent) {
    const auto mix = [&](uint8_t a, uint8_t b) {
        // The 50 rounds to nearest: 0 to 255 at 50 percent gives 12800 / 100 = 128. Percent
        // belongs in 0 to 100.
        return uint8_t((a * (100 - percent) + b * percent + 50) / 100);
    };
    return {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a)};
}

}  // namespace skinc
