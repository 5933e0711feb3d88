// The numbers behind the tool panels, apart from any window: the brightness presets, the crop panel's
// print sizes, the resize panel's size list and percentages, and the number edit's limits.
#pragma once

#include <array>
#include <optional>
#include <string>

// ---- Brightness and whiteness presets ----

inline constexpr int kPresetCount = 6;  // "+ + +", "-  -  -", "+ -", "- +", "+ - +", "- + -"
const std::array<const char*, kPresetCount>& PresetTexts();
// How much the preset raises curve point `column` (0..8).
double PresetOffset(int preset, int column);

// A curve slider's position (-100..100) as the curve value it stands for: position / 10 within -10..10,
// negated (the top of the slider, its minimum, is the brightest).
double CurveValueFromSlider(int position);
// One press of a preset on a column whose slider is at `position`: the slider's new position and the
// column's new curve value (the curve value grows by the preset's offset, within -10..10).
struct PresetStep {
    int sliderPosition;
    double curveValue;
};
PresetStep ApplyPresetStep(int position, double offset);

// ---- Crop panel print sizes ----

inline constexpr int kPrintSizeCount = 16;
const std::array<const char*, kPrintSizeCount>& PrintSizeTexts();
// The selection a print-size entry asks for on a W x H photo; nothing for an index outside the list.
struct SelectionRequest {
    int ratioMode;  // 0 free, 1 held to the ratio
    int ratioWidth;
    int ratioHeight;
    bool operator==(const SelectionRequest&) const = default;
};
std::optional<SelectionRequest> PrintSizeSelection(int entry, int width, int height);

// ---- Resize panel ----

struct PixelSize {
    int width;
    int height;
    bool operator==(const PixelSize&) const = default;
};

inline constexpr int kResizeListCount = 8;
// The longer side of each entry of the size list.
const std::array<int, kResizeListCount>& ResizeListSizes();
// Entry `index` of the list for a W x H photo: its longer side the list size, the other in proportion.
PixelSize ResizeListEntry(int index, int width, int height);
std::string ResizeListText(int index, int width, int height);
// The entry whose size is nearest to the photo's longer side (ties keep the earlier entry).
int NearestResizeListEntry(int width, int height);
// 75, 50 or 25 % of W x H: the longer side scaled, the other following the aspect ratio.
PixelSize PercentSize(int percent, int width, int height);
// The other side for a typed side, by the aspect ratio `to` : `from` (typed x to / from).
int FollowAspect(int typed, int from, int to);

// ---- Number edit ----

inline constexpr int kResizeMinimum = 1;
inline constexpr int kResizeMaximum = 10000;
// The decimal number at the start of the text: 0 for no digits; a number beyond int saturates.
int ParseLeadingNumber(const std::string& text);
// A double truncated toward zero and held within int's range.
int TruncateToInt(double value);
