/*
 * Connects five horizontal sliders to the colour values in the view's shared adjustments. A moved
 * slider is identified by its id, its position is stored, and the matching operation is then
 * previewed, queued or both, depending on the scroll code. Creation and reset write the neutral
 * value to the adjustments and the sliders alike.
 */
#include "import/editor/ColorPanel.h"

#include "shell/skin/SkinSlider.h"

namespace {

constexpr int kSliderIds[] = {CColorPanel::kLevelASliderId, CColorPanel::kLevelBSliderId,
                              CColorPanel::kBalanceSliderId, CColorPanel::kBalanceSliderId + 1,
                              CColorPanel::kBalanceSliderId + 2};
// Paired by index with kSliderIds, so both arrays need the same length and order: the third entry
// puts the red slider at 225.
constexpr int kSliderTops[] = {49, 137, 225, 253, 281};

}  // namespace

BEGIN_MESSAGE_MAP(CColorPanel, CToolPanel)
ON_WM_CREATE()
ON_WM_HSCROLL()
ON_MESSAGE(WM_EDITPANEL_RESET, OnReset)
END_MESSAGE_MAP()

void CColorPanel::SetNeutralValues() {
    IEditToolView* view = View();
    if (!view) return;
    EditAdjustments& values = view->Adjustments();
    // Neutral is 50 here and not 0, as the sliders run from 0 to 100 and can move either way from
    // the middle.
    values.levelA = values.levelB = kNeutral;
    values.balance = {kNeutral, kNeutral, kNeutral};
}

int CColorPanel::OnCreate(LPCREATESTRUCT cs) {
    if (CToolPanel::OnCreate(cs) == -1) return -1;
    SetNeutralValues();
    for (size_t i = 0; i < std::size(kSliderIds); ++i)
        AddSlider(kSliderIds[i], "edithscrollbar", 63, kSliderTops[i], 0, 100, kNeutral);
    AddText({136, 19, 276, 39}, "Color Saturation", kFontBold);
    AddText({136, 105, 276, 125}, "Color Intensity", kFontBold);
    AddText({136, 193, 276, 213}, "Color Balance", kFontBold);
    const UINT right = kOneLine | DT_RIGHT;
    AddText({6, 220, 52, 240}, "Red", kFontNormal, right);
    AddText({6, 247, 52, 267}, "Green", kFontNormal, right);
    AddText({6, 275, 52, 295}, "Blue", kFontNormal, right);
    return 0;
}

void CColorPanel::OnHScroll(UINT code, UINT, CScrollBar* bar) {
    CSkinSlider* slider = SliderOf(bar);
    IEditToolView* view = View();
    if (!slider || !view || (code != SB_THUMBTRACK && code != SB_THUMBPOSITION && code != SB_ENDSCROLL))
        return;
    EditAdjustments& values = view->Adjustments();
    const int position = slider->Position();
    int operation = 0;
    if (slider->controlId == kLevelASliderId) {
        values.levelA = position;
        operation = kEditOpUpperColorSlider;
    } else if (slider->controlId == kLevelBSliderId) {
        values.levelB = position;
        operation = kEditOpMiddleColorSlider;
    } else {
        // The remaining ids are the three balance sliders, so 601 gives index 1, green. A further
        // slider on this panel would need its own branch before this one, or its id would index
        // outside the array.
        values.balance[size_t(slider->controlId - kBalanceSliderId)] = position;
        operation = kEditOpColorBalance;
    }
    // A drag previews every position; its release (and a click) hands the value to the document.
    if (code != SB_ENDSCROLL) view->PreviewOperation(operation);
    if (code != SB_THUMBTRACK) view->QueueOperation();
}

// The values are reset even if a slider is missing, and no operation is previewed or queued from
// here.
LRESULT CColorPanel::OnReset(WPARAM, LPARAM) {
    SetNeutralValues();
    for (int id : kSliderIds)
        if (CSkinSlider* slider = Slider(id)) slider->SetPos(kNeutral);
    return 0;
}
