// The adjustments the edit document computes on the full image: their codes, their parameter records and
// the filter each code runs. The view previews the same codes on its screen copy with RunEditFilter.
#pragma once

#include <array>
#include <cstdint>
#include <variant>

#include "media/edit/ColorAdjust.h"
#include "media/edit/FilterBlocks.h"

// Codes of the queued adjustments.
inline constexpr int kEditOpBrightness = 1;  // brightness and whiteness curves
inline constexpr int kEditOpFlatten = 2;     // flatten the brightness distribution
// The colour panel's upper slider, labelled "Color Saturation", sends 64 and runs the intensity filter; the
// middle one, labelled "Color Intensity", sends 128 and runs the saturation filter. The crossing is what
// users of the panel know; it is kept and a test records it.
inline constexpr int kEditOpUpperColorSlider = 64;
inline constexpr int kEditOpMiddleColorSlider = 128;
inline constexpr int kEditOpColorBalance = 256;
// Blur and sharpen: previewed by the view, which applies it to the full image itself; never queued.
inline constexpr int kEditOpBlurSharpen = 512;

// Tools of the edit pane whose images Commit and Revert treat apart.
inline constexpr int kEditToolRedEye = 104;
inline constexpr int kEditToolCrop = 105;
inline constexpr int kEditToolResize = 106;

// Code 1: the two curves at kCurvePoints points, each value -10..10.
struct EditCurves {
    std::array<double, kCurvePoints> brightness{};
    std::array<double, kCurvePoints> whiteness{};
};
// Code 2: strength 0..100.
struct EditStrength {
    double strength = 0.0;
};
// Codes 64 and 128 (the first level used) and 256 (red, green, blue); levels 0..100, 50 no change.
struct EditLevels {
    std::array<int32_t, 3> levels{50, 50, 50};
};
using EditParams = std::variant<EditCurves, EditStrength, EditLevels>;

// One queued adjustment; the queue owns its parameters.
struct EditOperation {
    int code = 0;
    EditParams params;
};

// Runs the filter of the code over source into target (same size and depth). 1 when done; 0 when cancelled,
// when the filter failed, or for a code not in the table or parameters not of the code's kind.
int RunEditFilter(int code, const EditParams& params, CImgBlock* target, CImgBlock* source,
                  const CancelFlag* cancel);
