/*
 * Maps an adjustment code to its colour filter and passes on the parameters, the two images and
 * the cancel flag. Each case first checks that the variant holds the record its code needs, and a
 * mismatch returns 0 before any filter touches the target.
 */
#include "import/editor/EditOperation.h"

namespace {

template <class Params>
const Params* ParamsOf(const EditParams& params) {
    // Gives null instead of throwing when the variant holds another record.
    return std::get_if<Params>(&params);
}

}  // namespace

int RunEditFilter(int code, const EditParams& params, CImgBlock* target, CImgBlock* source,
                  const CancelFlag* cancel) {
    switch (code) {
        case kEditOpBrightness:
            if (const auto* curves = ParamsOf<EditCurves>(params)) {
                return AdjustBrightnessWhiteness(target, source, curves->brightness.data(),
                                                 curves->whiteness.data(), cancel);
            }
            return 0;
        case kEditOpFlatten:
            if (const auto* flatten = ParamsOf<EditStrength>(params)) {
                return FlattenBrightness(target, cancel, flatten->strength, source);
            }
            return 0;
        case kEditOpUpperColorSlider:
            // Only the first level counts for codes 64 and 128: levels of 70, 50, 50 pass 70 to
            // the filter.
            if (const auto* level = ParamsOf<EditLevels>(params)) {
                return AdjustColorIntensity(target, source, level->levels[0], cancel);
            }
            return 0;
        case kEditOpMiddleColorSlider:
            if (const auto* level = ParamsOf<EditLevels>(params)) {
                return AdjustColorSaturation(target, source, level->levels[0], cancel);
            }
            return 0;
        case kEditOpColorBalance:
            if (const auto* balance = ParamsOf<EditLevels>(params)) {
                return AdjustColorBalance(target, source, balance->levels[0], balance->levels[1],
                                          balance->levels[2], cancel);
            }
            return 0;
        default:
            return 0;
    }
}
