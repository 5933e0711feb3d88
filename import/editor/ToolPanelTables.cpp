/*
 * Turns presets, slider positions, print sizes and size-list entries into the numbers the tool
 * panels work with, purely from the arguments and fixed tables. No function keeps changing state,
 * so they can be called in any order. Fractional results that must become whole numbers go through
 * TruncateToInt, which cuts toward zero and can't overflow. An index outside its range is clamped,
 * refused or given a neutral result.
 */
#include "import/editor/ToolPanelTables.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double kPi = 3.14159;  // the presets' curves are defined with this value

}  // namespace

// A text's index is the preset number that PresetOffset switches on, so the two must keep the same
// order.
const std::array<const char*, kPresetCount>& PresetTexts() {
    static const std::array<const char*, kPresetCount> texts{"+ + +", "-  -  -", "+ -",
                                                             "- +",   "+ - +",   "- + -"};
    return texts;
}

// Columns 0 to 8 span an angle from 0 to about pi. The cosine presets tilt the curve: preset 2
// gives 0.5 at column 0, about 0 at column 4 and -0.5 at column 8. The sine presets leave the ends
// alone and bend the middle: preset 4 lowers column 4 by 0.5. An unknown preset changes nothing.
double PresetOffset(int preset, int column) {
    const double angle = column * kPi / 8;
    switch (preset) {
        case 0:
            return 0.5;
        case 1:
            return -0.5;
        case 2:
            return 0.5 * std::cos(angle);
        case 3:
            return -0.5 * std::cos(angle);
        case 4:
            return -0.5 * std::sin(angle);
        case 5:
            return 0.5 * std::sin(angle);
        default:
            return 0;
    }
}

double CurveValueFromSlider(int position) {
    return -std::clamp(position / 10.0, -10.0, 10.0);
}

// Position 20 with offset 0.5 gives 2.0 - 0.5 = 1.5: the slider goes to 15 and the curve value
// rises from -2 to -1.5. At position -100 the same press changes nothing, as the curve is already
// at 10.
PresetStep ApplyPresetStep(int position, double offset) {
    // The slider runs the other way from the curve: a higher point is a slider further up (lower).
    const double slider = std::clamp(position / 10.0 - offset, -10.0, 10.0);
    // Only the position is truncated: from position 0, an offset of 0.354 moves the slider to -3
    // while the curve value becomes 0.354.
    return {TruncateToInt(slider * 10), -slider};
}

const std::array<const char*, kPrintSizeCount>& PrintSizeTexts() {
    static const std::array<const char*, kPrintSizeCount> texts{
        "Manual",
        "Original",
        "2.5 X 3.5\" (Wallet)",
        "3.5 X 5\" (3R)",
        "4 X 6\" (4R)",
        "5 X 7\" (5R)",
        "6 X 8\" (6R)",
        "8 X 10\" (8R)",
        "8 X 12\" (S8R)",
        "10 X 12\" (10R)",
        "10 X 15\" (S10R)",
        "11 X 14\" (11R)",
        "12 X 18\" (Poster)",
        "16 X 20\" (Poster)",
        "20 X 30\" (Large Poster)",
        "Square",
    };
    return texts;
}

// The ratios are whole numbers, so sizes with half inches are doubled: 3.5 x 5 is held as 7 : 10.
std::optional<SelectionRequest> PrintSizeSelection(int entry, int width, int height) {
    // Short side : long side of the print sizes, entries 2 to 14.
    static constexpr std::array<std::array<int, 2>, 13> kPrints{{
        {5, 7},
        {7, 10},
        {4, 6},
        {5, 7},
        {6, 8},
        {8, 10},
        {8, 12},
        {10, 12},
        {10, 15},
        {11, 14},
        {12, 18},
        {16, 20},
        {20, 30},
    }};
    if (entry < 0 || entry >= kPrintSizeCount) return std::nullopt;
    if (entry == 0) return SelectionRequest{0, 0, 0};
    if (entry == 1) return SelectionRequest{1, width, height};
    if (entry == kPrintSizeCount - 1) return SelectionRequest{1, 1, 1};
    // Manual and Original have no row, hence the 2: entry 4, "4 X 6", reads row 2. Square has
    // returned above, so the index ends at 12.
    const auto [shortSide, longSide] = kPrints[size_t(entry - 2)];
    // A print follows the photo's orientation: portrait short : long, landscape or square long : short.
    if (width < height) return SelectionRequest{1, shortSide, longSide};
    return SelectionRequest{1, longSide, shortSide};
}

const std::array<int, kResizeListCount>& ResizeListSizes() {
    static const std::array<int, kResizeListCount> sizes{200, 320, 480, 640, 800, 1024, 1280, 1600};
    return sizes;
}

// For a 3000 x 2000 photo, index 3 (640) gives 640 x 426, cut from 426.67. An index outside the
// list takes its first or last entry.
PixelSize ResizeListEntry(int index, int width, int height) {
    const int size = ResizeListSizes()[size_t(std::clamp(index, 0, kResizeListCount - 1))];
    if (width < height) return {TruncateToInt(double(size) / height * width), size};
    // Square photos come here too, and the width test keeps a 0 x 0 photo from dividing by zero.
    return {size, width > 0 ? TruncateToInt(double(size) / width * height) : 0};
}

std::string ResizeListText(int index, int width, int height) {
    const PixelSize size = ResizeListEntry(index, width, height);
    char text[64];
    std::snprintf(text, sizeof text, "%d x %d Pixels", size.width, size.height);
    return text;
}

// The strict comparison settles ties: a longer side of 400 is 80 away from both 320 and 480 and
// yields index 1.
int NearestResizeListEntry(int width, int height) {
    const long long longest = std::max(width, height);
    const auto& sizes = ResizeListSizes();
    int nearest = 0;
    for (int i = 0; i < kResizeListCount; ++i)
        if (std::llabs(sizes[size_t(i)] - longest) < std::llabs(sizes[size_t(nearest)] - longest))
            nearest = i;
    return nearest;
}

PixelSize PercentSize(int percent, int width, int height) {
    if (width <= 0 || height <= 0) return {0, 0};
    if (width >= height) {
        const int w = TruncateToInt(double(percent) * width / 100);
        return {w, TruncateToInt(double(w) / width * height)};
    }
    const int h = TruncateToInt(double(percent) * height / 100);
    return {TruncateToInt(double(h) / height * width), h};
}

// For a 3000 x 2000 photo, a typed width of 800 gives the height 800 / 3000 * 2000, cut to 533.
int FollowAspect(int typed, int from, int to) {
    if (from == 0) return 0;
    return TruncateToInt(double(typed) / from * to);
}

int ParseLeadingNumber(const std::string& text) {
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        // Capping after each digit keeps the running value from overflowing, however long the text
        // is.
        value = std::min<long long>(value * 10 + (c - '0'), INT_MAX);
    }
    return int(value);
}

int TruncateToInt(double value) {
    // Clamping doesn't catch NaN, and converting it to int would be undefined; infinities end at
    // int's limits.
    if (std::isnan(value)) return 0;
    return int(std::clamp(std::trunc(value), double(INT_MIN), double(INT_MAX)));
}
