/*
 * Ties one slider, with 0 in the middle as the neutral position, to levelA in the view's shared
 * adjustments. Creation and reset both set the value and the slider to 0, and each drag position
 * is stored before the preview is asked for, since the operation code alone carries no level.
 */
#include "import/editor/BlurSharpPanel.h"

#include "shell/skin/SkinSlider.h"

BEGIN_MESSAGE_MAP(CBlurSharpPanel, CToolPanel)
ON_WM_CREATE()
ON_WM_HSCROLL()
ON_MESSAGE(WM_EDITPANEL_RESET, OnReset)
END_MESSAGE_MAP()

int CBlurSharpPanel::OnCreate(LPCREATESTRUCT cs) {
    // Returning -1 from OnCreate makes the window's creation fail.
    if (CToolPanel::OnCreate(cs) == -1) return -1;
    if (IEditToolView* view = View()) view->Adjustments().levelA = 0;
    AddSlider(kSliderId, "edithscrollbar", 64, 69, -128, 128, 0);
    AddText({74, 38, 129, 58}, "Blur", kFontBold);
    AddText({256, 38, 311, 58}, "Sharp", kFontBold);
    return 0;
}

void CBlurSharpPanel::OnHScroll(UINT code, UINT, CScrollBar* bar) {
    CSkinSlider* slider = SliderOf(bar);
    IEditToolView* view = View();
    // The release of a drag (end-scroll) adds nothing: every position was already applied.
    if (!slider || !view || (code != SB_THUMBTRACK && code != SB_THUMBPOSITION)) return;
    view->Adjustments().levelA = slider->Position();
    view->PreviewOperation(kEditOpBlurSharpen);
}

LRESULT CBlurSharpPanel::OnReset(WPARAM, LPARAM) {
    // The view may be absent; the slider still goes back to the middle.
    if (IEditToolView* view = View()) view->Adjustments().levelA = 0;
    if (CSkinSlider* slider = Slider(kSliderId)) slider->SetPos(0);
    return 0;
}
