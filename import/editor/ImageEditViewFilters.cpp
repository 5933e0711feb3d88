// The filters of the queued adjustments (kept apart from the decoders, whose cancel flag is another type).
#include "import/editor/ImageEditViewDocument.h"
#include "media/edit/ColorAdjust.h"

// Picks one filter by the adjustment's code and returns that filter's result, or 0 when the code
// has no case here. The colour sliders read only levels[0], while colour balance uses levels[0] to
// levels[2]. FlattenBrightness differs in argument order: its source comes last.
int RunAdjustment(const EditAdjustment& a, CImgBlock* target, CImgBlock* source) {
    switch (a.code) {
        case kOpBrightnessWhiteness:
            return AdjustBrightnessWhiteness(target, source, a.brightnessCurve, a.whitenessCurve, nullptr);
        case kOpFlattenBrightness:
            return FlattenBrightness(target, nullptr, a.strength, source);
        case kOpColorSaturationSlider:
            return AdjustColorIntensity(target, source, a.levels[0], nullptr);
        case kOpColorIntensitySlider:
            return AdjustColorSaturation(target, source, a.levels[0], nullptr);
        case kOpColorBalance:
            return AdjustColorBalance(target, source, a.levels[0], a.levels[1], a.levels[2], nullptr);
        default:
            return 0;
    }
}
