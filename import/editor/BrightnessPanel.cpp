/*
 * Lets the user shape two tone curves with vertical sliders, bend them with preset buttons, and
 * set a flatten strength with a horizontal slider. The values live in the view's shared
 * adjustments, so each handler writes there first and then asks the view to preview or queue the
 * operation. Slider ids are consecutive along a curve, which makes the id minus the first id the
 * index of the curve point. Creation and reset put the stored values and the sliders back to zero
 * together, so that the two stay in step.
 */
#include "import/editor/BrightnessPanel.h"

#include "browse/WaitCursor.h"
#include "import/editor/ToolPanelTables.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinContainer.h"
#include "shell/skin/SkinSlider.h"

namespace {

constexpr int kCurveLeft = 134;
constexpr int kCurveStep = 22;
constexpr int kBrightnessTop = 29;
constexpr int kWhitenessTop = 145;

// Track is a position during a drag, end-scroll its release, and thumb position a single jump.
// Other scroll codes are ignored by both handlers.
bool IsScrollChange(UINT code) {
    return code == SB_THUMBTRACK || code == SB_THUMBPOSITION || code == SB_ENDSCROLL;
}

}  // namespace

BEGIN_MESSAGE_MAP(CBrightnessPanel, CToolPanel)
ON_WM_CREATE()
ON_WM_VSCROLL()
ON_WM_HSCROLL()
ON_COMMAND_RANGE(CBrightnessPanel::kBrightnessPresetId,
                 CBrightnessPanel::kWhitenessPresetId + kPresetCount - 1, OnPreset)
ON_MESSAGE(WM_EDITPANEL_RESET, OnReset)
END_MESSAGE_MAP()

CBrightnessPanel::CBrightnessPanel(IEditToolPane& pane) : CToolPanel(pane) {}

// The header only forward-declares CGraphButton, so the destructor has to be defined here, where
// the type is complete and the owned buttons can be deleted.
CBrightnessPanel::~CBrightnessPanel() {
    m_presets.clear();
}

CGraphButton* CBrightnessPanel::PresetButton(int id) const {
    // One vector holds both groups, as OnCreate adds the brightness buttons before the whiteness
    // ones: id 807 is index 7. Ids outside the vector give null.
    const int index = id - kBrightnessPresetId;
    if (index < 0 || index >= int(m_presets.size())) return nullptr;
    return m_presets[size_t(index)].get();
}

void CBrightnessPanel::ClearValues() {
    IEditToolView* view = View();
    if (!view) return;
    EditAdjustments& values = view->Adjustments();
    // Empty braces set every point of the curve to zero.
    values.brightness = {};
    values.whiteness = {};
    values.flattenStrength = 0;
}

void CBrightnessPanel::AddPresetButtons(int firstId, int top) {
    for (int k = 0; k < kPresetCount; ++k) {
        auto button = std::make_unique<CGraphButton>(firstId + k);
        button->LoadImages(GetSkinFolder().c_str(), "bw");
        button->SetText(PresetTexts()[size_t(k)]);
        Font(kFontBold)->GetLogFont(&button->m_captionFont);
        // Two columns, filled row by row: with top 51, button 3 lands at x 66 and y 51 + 26 * 1 =
        // 77.
        const int x = k % 2 == 0 ? 11 : 66;
        const int y = top + 26 * (k / 2);
        // A size of at least 1 keeps the rectangle from being empty when a button has no width or
        // height.
        const CRect rect(x, y, x + std::max<int>(button->width, 1), y + std::max<int>(button->height, 1));
        // The vector takes ownership only of a button whose window was created; otherwise the
        // button is deleted at the end of this pass.
        if (button->CButton::Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rect, this, UINT(firstId + k)))
            m_presets.push_back(std::move(button));
    }
}

int CBrightnessPanel::OnCreate(LPCREATESTRUCT cs) {
    if (CToolPanel::OnCreate(cs) == -1) return -1;
    CWaitCursorScope wait;
    ClearValues();
    AddPresetButtons(kBrightnessPresetId, 51);
    AddPresetButtons(kWhitenessPresetId, 168);
    for (int i = 0; i < kCurvePoints; ++i) {
        // The two sliders of a point share one x, so the curves line up: point 8 stands at 134 +
        // 22 * 8 = 310.
        AddSlider(kBrightnessSliderId + i, "editvscrollbar", kCurveLeft + kCurveStep * i, kBrightnessTop,
                  -100, 100, 0);
        AddSlider(kWhitenessSliderId + i, "editvscrollbar", kCurveLeft + kCurveStep * i, kWhitenessTop, -100,
                  100, 0);
    }
    AddSlider(kFlattenSliderId, "edithscrollbar", 63, 302, 0, 100, 0);
    AddText({134, 6, 219, 26}, "Darker areas", kFontNormal);
    AddText({245, 6, 330, 26}, "Brighter areas", kFontNormal);
    AddText({30, 24, 110, 44}, "Brightness", kFontBold);
    AddText({30, 141, 110, 161}, "Whiteness", kFontBold);
    AddText({85, 274, 305, 294}, "Flatten Brightness Distribution", kFontBold);
    return 0;
}

void CBrightnessPanel::PreviewAndQueue(UINT code, int operation) {
    IEditToolView* view = View();
    if (!view) return;
    // A track code only previews, an end-scroll only queues, since its position was previewed
    // already, and a thumb position does both.
    if (code != SB_ENDSCROLL) view->PreviewOperation(operation);
    if (code != SB_THUMBTRACK) view->QueueOperation();
}

void CBrightnessPanel::OnVScroll(UINT code, UINT, CScrollBar* bar) {
    CSkinSlider* slider = SliderOf(bar);
    IEditToolView* view = View();
    if (!slider || !view || !IsScrollChange(code)) return;
    const int id = slider->controlId;
    EditAdjustments& values = view->Adjustments();
    const double value = CurveValueFromSlider(slider->Position());
    // The id picks the curve and the point: brightness slider 603 writes point 3. An id outside
    // both ranges returns without a preview.
    if (id >= kBrightnessSliderId && id < kBrightnessSliderId + kCurvePoints)
        values.brightness[size_t(id - kBrightnessSliderId)] = value;
    else if (id >= kWhitenessSliderId && id < kWhitenessSliderId + kCurvePoints)
        values.whiteness[size_t(id - kWhitenessSliderId)] = value;
    else
        return;
    PreviewAndQueue(code, kEditOpBrightness);
}

void CBrightnessPanel::OnHScroll(UINT code, UINT, CScrollBar* bar) {
    CSkinSlider* slider = SliderOf(bar);
    IEditToolView* view = View();
    if (!slider || !view || slider->controlId != kFlattenSliderId || !IsScrollChange(code)) return;
    view->Adjustments().flattenStrength = std::clamp(slider->Position(), 0, 100);
    PreviewAndQueue(code, kEditOpFlatten);
}

void CBrightnessPanel::OnPreset(UINT id) {
    IEditToolView* view = View();
    if (!view) return;
    CWaitCursorScope wait;
    // The whiteness ids follow directly on the brightness ids, so one comparison separates them:
    // 803 is brightness preset 3, 808 is whiteness preset 2.
    const bool whiteness = int(id) >= kWhitenessPresetId;
    const int preset = int(id) - (whiteness ? kWhitenessPresetId : kBrightnessPresetId);
    auto& curve = whiteness ? view->Adjustments().whiteness : view->Adjustments().brightness;
    const int firstSlider = whiteness ? kWhitenessSliderId : kBrightnessSliderId;
    for (int i = 0; i < kCurvePoints; ++i) {
        CSkinSlider* slider = Slider(firstSlider + i);
        // A point without a slider keeps its curve value, as the step is computed from the
        // slider's present position.
        if (!slider) continue;
        const PresetStep step = ApplyPresetStep(slider->Position(), PresetOffset(preset, i));
        // The step yields the slider position and the curve value together; both must be stored,
        // or the slider would no longer show the value in use.
        slider->SetPos(step.sliderPosition);
        curve[size_t(i)] = step.curveValue;
    }
    // One preview and one queued operation cover the whole curve, after all its points have been
    // changed.
    view->PreviewOperation(kEditOpBrightness);
    view->QueueOperation();
}

// Only the stored values and the sliders are reset here; no preview is asked for and nothing is
// queued.
LRESULT CBrightnessPanel::OnReset(WPARAM, LPARAM) {
    ClearValues();
    for (int i = 0; i < kCurvePoints; ++i)
        for (int first : {kBrightnessSliderId, kWhitenessSliderId})
            if (CSkinSlider* slider = Slider(first + i)) slider->SetPos(0);
    if (CSkinSlider* slider = Slider(kFlattenSliderId)) slider->SetPos(0);
    return 0;
}
