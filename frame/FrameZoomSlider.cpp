// The frame's size slider while the edit pane shows a photo: it zooms the photo from the fit percentage
// (its minimum) up to the largest zoom whose display copy can be held.
#include <cstdint>

#include "browse/host/SingleBrowserWnd.h"
#include "frame/MainFrame.h"
#include "import/editor/EditPane.h"
#include "shell/skin/SkinSlider.h"

namespace {

constexpr int kMaxZoomPercent = 400;
constexpr int kZoomStep = 10;
// The largest 32-bit display copy a zoom may ask for.
constexpr std::int64_t kMaxZoomBytes = std::int64_t{1} << 30;

int LargestZoom(int width, int height, int fit) {
    for (int zoom = kMaxZoomPercent; zoom > fit; zoom -= kZoomStep) {
        const std::int64_t bytes = std::int64_t{width} * zoom / 100 * (std::int64_t{height} * zoom / 100) * 4;
        if (bytes <= kMaxZoomBytes) return zoom;
    }
    return fit;
}

}  // namespace

CImageEditView* CMyFrameWnd::ShownEditView() {
    CSingleBrowserWnd* single = GetSingleBrowser();
    auto* pane = single ? dynamic_cast<CEditPane*>(single->Pane()) : nullptr;
    return pane ? &pane->View() : nullptr;
}

void CMyFrameWnd::EnableSizeSlider(BOOL enable) {
    if (CSkinSlider* slider = SizeSlider()) slider->Enable(enable, TRUE);
}

void CMyFrameWnd::SetZoomSlider(int, BOOL recompute) {
    CImageEditView* view = ShownEditView();
    CSkinSlider* slider = SizeSlider();
    if (!view || !slider) return;
    const int fit = view->FitPercent();
    const int maximum = recompute || slider->Maximum() <= fit
                            ? LargestZoom(view->ImageWidth(), view->ImageHeight(), fit)
                            : slider->Maximum();
    slider->SetRange(fit, maximum, FALSE);
    slider->SetPos(fit, TRUE);
}

void CMyFrameWnd::SetZoomSliderPosition(int percent) {
    if (CSkinSlider* slider = SizeSlider(); slider && ShownEditView()) slider->SetPos(percent, TRUE);
}
