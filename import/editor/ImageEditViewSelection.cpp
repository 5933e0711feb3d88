// The image edit view's selection rectangle: drawing, moving and resizing it with the mouse, the shading
// around it, red-eye removal inside it, and crop and resize of the image.
#include "browse/WaitCursor.h"
#include "import/editor/ImageEditView.h"
#include "media/edit/RedEye.h"
#include "media/image/BlockBlit.h"
#include "media/image/PixelOps.h"

namespace {

constexpr uint32_t kRedEyeTint = 0x808080;

// The test lets a press land one pixel outside the picture. For a visible span of 8 to 788 it
// accepts x from 7 to 788, because PtInRect excludes the right and bottom edges.
bool InsideGrown(const CRect& visible, CPoint point) {
    CRect grown = visible;
    grown.InflateRect(1, 1);
    return grown.PtInRect(point);
}

}  // namespace

bool CImageEditView::SelectionActive() const {
    return m_tracker && m_fit;
}

void CImageEditView::BeginSelection(int mode, int ratioWidth, int ratioHeight, bool redEye) {
    // A selection is active only in fit mode, so a zoomed view is switched back and its display
    // copy rebuilt before the tracker is set up.
    if (!m_fit) {
        m_fit = true;
        BuildFitDisplay();
        EnterFitZoom();
        Invalidate(FALSE);
    }
    // Must be set before SetSelectionMode, which returns early in red-eye mode and so places no
    // starting rectangle.
    m_redEye = redEye;
    SetSelectionMode(mode, ratioWidth, ratioHeight);
    RepaintNow();
}

void CImageEditView::RemoveSelection() {
    if (m_tracker) {
        m_tracker.reset();
        // Reads m_redEye before it is cleared below: only a crop selection drops its shaded
        // preview here.
        if (!m_redEye) m_preview.reset();
    }
    m_hit = -1;
    m_redEye = false;
    RepaintNow();
}

void CImageEditView::SetSelectionMode(int mode, int ratioWidth, int ratioHeight) {
    // Remembers whether the tracker is new, because an existing one keeps its rectangle unless the
    // ratio branch below replaces it.
    const bool made = !m_tracker;
    if (made) m_tracker = std::make_unique<CSelectionTracker>(*this);
    m_tracker->mode = mode;
    m_tracker->ratio = {ratioWidth, ratioHeight};
    if (m_redEye) return;
    const CRect visible = GetVisibleImageRect();
    // Compares the wanted ratio with the picture's own. For 3:2 on a 4000 x 3000 picture, 1.5
    // differs from 1.33, so fitting starts from the whole visible picture. The height tests
    // prevent a division by zero.
    const bool otherRatio = mode == selection::kRatio && ratioHeight > 0 && m_imageHeight > 0 &&
                            double(ratioWidth) / ratioHeight != double(m_imageWidth) / m_imageHeight;
    if (otherRatio) {
        m_tracker->rect = visible;
    } else if (made) {
        m_tracker->rect = selection::MiddleHalf(visible);
    }
    FitSelectionToRatio();
}

void CImageEditView::FitSelectionToRatio() {
    if (!m_tracker) return;
    // In ratio mode the rectangle is refitted, and left alone if no fit is found. In free mode the
    // same rectangle goes through UpdateSelection again, which clips it to the current picture and
    // redraws the shading.
    if (m_tracker->mode == selection::kRatio) {
        if (const auto fitted =
                selection::FitToRatio(m_tracker->rect, GetVisibleImageRect(), m_tracker->ratio))
            UpdateSelection(*fitted, false);
    } else if (!m_tracker->rect.IsRectEmpty()) {
        UpdateSelection(m_tracker->rect, false);
    }
}

BOOL CImageEditView::FitRectInside(CRect* rectangle, const CRect& bounds) {
    const auto moved = selection::FitRectInside(*rectangle, bounds);
    if (!moved) return FALSE;
    *rectangle = *moved;
    return TRUE;
}

// Every change of the rectangle by the mouse handlers or the ratio fitting passes through here.
// The rectangle is clipped to the visible picture and stored, even without a display copy; then
// the preview is rebuilt and repainted.
void CImageEditView::UpdateSelection(const CRect& rectangle, bool keepPlain) {
    if (!m_tracker) return;
    const CRect visible = GetVisibleImageRect();
    CRect clipped;
    clipped.IntersectRect(&rectangle, &visible);
    m_tracker->rect = clipped;
    if (!m_display) return;
    if (!m_preview)
        m_preview =
            std::make_unique<CDIB>(m_display->bitsPerPixel, m_display->width, m_display->height, false);
    // The shading is written into the preview's pixels, so each update starts from the plain copy
    // again. Otherwise the dimming or tint of earlier steps would pile up during a drag.
    CopyBlockPixels(m_preview.get(), m_display.get());
    // Only an empty rectangle together with keepPlain leaves the preview unshaded.
    if (!(keepPlain && clipped.IsRectEmpty())) {
        // Converts client coordinates to preview coordinates: a left edge at 108 with the picture
        // starting at 8 gives x = 100.
        const int x = clipped.left - visible.left, y = clipped.top - visible.top;
        if (m_redEye) {
            TintRect(kRedEyeTint, kRedEyeTintStrength, m_preview.get(), x, y, clipped.Width(),
                     clipped.Height());
        } else {
            DimOutsideRect(m_preview.get(), x, y, clipped.Width(), clipped.Height());
        }
    }
    RepaintNow();
}

// Needs an existing tracker. The hit decides what later moves do: shift the rectangle, draw a new
// one from the pressed point, or resize it from a fixed corner. m_hit and m_anchor carry that
// choice to the move and release handlers.
void CImageEditView::OnSelectionButtonDown(CPoint point) {
    m_gesture = true;
    m_hit = m_tracker->HitTest(point);
    if (m_hit == CEBaseRectTracker::HitInside) {
        m_anchor = point;
        m_dragOffset = CPoint(point.x - m_tracker->rect.left, point.y - m_tracker->rect.top);
    } else if (m_hit == CEBaseRectTracker::HitNone) {
        SetCapture();
        m_anchor = point;
    } else if (m_tracker->mode == selection::kRatio) {
        SetCapture();
        // The corner opposite the grabbed one stays fixed, so resizing becomes the same operation
        // as drawing a new rectangle from an anchor.
        m_anchor = selection::OppositeCorner(m_tracker->rect, m_hit);
    } else {
        // Free mode: the tracker's own loop runs the handle drag, re-shading at each step.
        if (m_tracker->Track(this, point)) {
            // Dragging a handle past the opposite side can leave left greater than right, so the
            // edges are put in order before clipping.
            m_tracker->rect.NormalizeRect();
            UpdateSelection(m_tracker->rect, false);
        }
        // The drag is already over when Track returns, so the gesture ends here and a later
        // button-up is ignored.
        m_hit = -1;
        m_gesture = false;
    }
}

void CImageEditView::OnSelectionMouseMove(CPoint point) {
    if (!m_gesture) return;
    const CRect visible = GetVisibleImageRect();
    // Handles in this range do not resize in ratio mode.
    if (m_hit >= CEBaseRectTracker::HitTop && m_hit <= CEBaseRectTracker::HitLeft) {
        if (m_tracker->mode != selection::kRatio && InsideGrown(visible, m_anchor))
            DragSelectionFromAnchor(point);
    } else if (m_hit == CEBaseRectTracker::HitInside) {
        CRect moved = m_tracker->rect;
        // Keeps the grabbed spot under the pointer: a pointer at x = 150 with a drag offset of 30
        // puts the left edge at 120.
        moved.OffsetRect(point.x - m_dragOffset.x - moved.left, point.y - m_dragOffset.y - moved.top);
        // Pushes the rectangle back inside the picture at full size, where the clipping in
        // UpdateSelection alone would cut it smaller.
        FitRectInside(&moved, visible);
        UpdateSelection(moved, false);
    } else if (InsideGrown(visible, m_anchor)) {
        DragSelectionFromAnchor(point);
    }
}

void CImageEditView::DragSelectionFromAnchor(CPoint point) {
    UpdateSelection(
        selection::FromAnchor(m_anchor, point, GetVisibleImageRect(), m_tracker->mode, m_tracker->ratio),
        false);
}

void CImageEditView::OnSelectionButtonUp(CPoint point) {
    if (!m_gesture) return;
    m_gesture = false;
    const CRect drawn =
        selection::FromAnchor(m_anchor, point, GetVisibleImageRect(), m_tracker->mode, m_tracker->ratio);
    // Red-eye removal works on the rectangle stored by the last update, not on the one just
    // computed from the release point.
    if (m_redEye) {
        RemoveRedEyeInSelection();
    } else if (m_hit == CEBaseRectTracker::HitNone && (drawn.Width() < 1 || drawn.Height() < 1)) {
        // A click without a drag: no selection, the plain photo.
        m_tracker->rect.SetRectEmpty();
        UpdateSelection(CRect(), true);
    }
    m_hit = -1;
}

void CImageEditView::RemoveRedEyeInSelection() {
    if (!m_tracker || !m_display || m_tracker->rect.IsRectEmpty() || m_display->width < 1 || !m_document)
        return;
    CImgBlock* image = m_document->GetImage(-1, -1);
    if (!image) return;
    CWaitCursorScope wait;
    // The mapping needs the display copy's width, so it is done before FreeCopies.
    const CRect inPicture = selection::ToPicturePixels(m_tracker->rect, m_imageRect, m_display->width,
                                                       image->width, image->height);
    FreeCopies();
    // Changes the document's image in place; unlike crop and resize, no new block is passed to
    // SetResult.
    RemoveRedEye(inPicture, image);
    m_hit = -1;
    m_tracker->rect.SetRectEmpty();
    Rerender(0.5, 0.5);
}

// Returns 0 when something needed is missing or the scaling fails, and 1 when the work is done or
// there was nothing to do, such as an empty selection or an unchanged size.
int CImageEditView::ApplyCropOrResize(int width, int height, bool crop) {
    if (!m_document) return 0;
    if (crop) {
        CImgBlock* image = m_document->GetImage(-1, -1);
        if (!image) return 0;
        if (!m_tracker) return 0;
        const CRect r = m_tracker->rect;
        if (r.IsRectEmpty() || r.Width() < 1 || r.Height() < 1 || !m_preview) return 1;
        const CRect from =
            selection::ToPicturePixels(r, m_imageRect, m_preview->width, image->width, image->height);
        if (from.Width() < 1 || from.Height() < 1) return 1;
        auto cropped = std::make_unique<CDIB>(image->bitsPerPixel, from.Width(), from.Height(), false);
        const RECT to{0, 0, from.Width(), from.Height()};
        // On failure the document still holds its old image, because SetResult is reached only
        // after the pixels have been copied.
        if (!cropped->pixels || !StretchBltBlock(cropped.get(), &to, image, &from)) return 0;
        SetResult(std::move(cropped));
        FreeCopies();
        m_tracker->rect.SetRectEmpty();
    } else {
        if (width < 1 || height < 1) return 1;
        CImgBlock* image = m_document->GetImage(-1, -1);
        if (!image) return 0;
        if (image->width == width && image->height == height) return 1;
        // For the resize tool this drops an earlier resize and keeps the working image.
        m_document->Revert(m_currentTool);
        // Fetched again because Revert may have changed which image is current.
        CImgBlock* source = m_document->GetImage(-1, -1);
        if (!source) return 0;
        // Reverting can already give the wanted size. After 4000 x 3000 was resized to 2000 x
        // 1500, asking for 4000 x 3000 again needs no scaling.
        if (source->width != width || source->height != height) {
            auto resized = std::make_unique<CDIB>(source->bitsPerPixel, width, height, false);
            const RECT to{0, 0, width, height};
            const RECT from{0, 0, source->width, source->height};
            if (!resized->pixels || !StretchBltBlock(resized.get(), &to, source, &from)) return 0;
            SetResult(std::move(resized));
        }
        FreeCopies();
    }
    EnterFitZoom();
    Rerender(0.5, 0.5);
    return 1;
}
