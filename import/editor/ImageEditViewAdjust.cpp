// The image edit view's adjustments: the live preview on the display copy, the queue of the edit document,
// blur and sharpen on the full image, Apply, Cancel and reloading the file.
#include <algorithm>

#include "core/db/MediaRecord.h"
#include "import/editor/EditOperation.h"
#include "import/editor/ImageEditView.h"
#include "media/edit/SharpenBlur.h"

namespace {

// The panels' values as the queued adjustment of a code; code 0 for a code the document does not queue.
EditOperation OperationOf(const CImageEditView& view, int code) {
    // Blur and sharpen has no case here, so it comes back as code 0 and QueueOperation leaves it
    // alone; its output has already gone to the document through SetResult.
    switch (code) {
        case kEditOpBrightness: {
            EditCurves curves;
            std::copy(std::begin(view.brightnessCurve), std::end(view.brightnessCurve),
                      curves.brightness.begin());
            std::copy(std::begin(view.whitenessCurve), std::end(view.whitenessCurve),
                      curves.whiteness.begin());
            return {code, curves};
        }
        case kEditOpFlatten:
            return {code, EditStrength{view.flattenStrength}};
        case kEditOpUpperColorSlider:
            // One slider moves only the first of the three levels; levelA at 70 gives {70, 50,
            // 50}.
            return {code, EditLevels{{view.levelA, 50, 50}}};
        case kEditOpMiddleColorSlider:
            return {code, EditLevels{{view.levelB, 50, 50}}};
        case kEditOpColorBalance:
            return {code, EditLevels{{view.balance[0], view.balance[1], view.balance[2]}}};
        default:
            return {};
    }
}

}  // namespace

void CImageEditView::PreviewOperation(int code) {
    if (!m_display) return;
    // Blur and sharpen keeps the current zoom because it works on the full image. The other kinds
    // filter the display copy, which is rebuilt at fit size first and may be gone afterwards,
    // hence the second null check.
    if (code != kEditOpBlurSharpen && !m_fit) {
        m_fit = true;
        BuildFitDisplay();
        EnterFitZoom();
        Invalidate(FALSE);
        if (!m_display) return;
    }
    // The previous kind of adjustment stays visible under the new one.
    if (code != m_previewCode && m_preview) CopyBlockPixels(m_display.get(), m_preview.get());
    if (!m_preview)
        m_preview =
            std::make_unique<CDIB>(m_display->bitsPerPixel, m_display->width, m_display->height, false);
    if (code == kEditOpBlurSharpen) {
        CImgBlock* image = m_document ? m_document->GetImage(-1, -1) : nullptr;
        // Read before SetResult changes the image size, so that Rerender goes back to the same
        // spot.
        const auto centre = GetCentre();
        if (image) SetResult(BlurSharpen(image, levelA));
        Rerender(centre.x, centre.y);
    } else {
        const EditOperation operation = OperationOf(*this, code);
        // Reads the display copy and writes the preview, so moving one slider repeatedly starts
        // from the same pixels each time and does not add up.
        RunEditFilter(operation.code, operation.params, m_preview.get(), m_display.get(), nullptr);
    }
    // Set last, since the comparison above needs the previous kind. QueueOperation later queues
    // whatever kind is stored here.
    m_previewCode = code;
    Invalidate(FALSE);
}

void CImageEditView::QueueOperation() {
    EditOperation operation = OperationOf(*this, m_previewCode);
    if (operation.code != 0 && m_document) m_document->AddOperation(std::move(operation));
}

std::unique_ptr<CImgBlock> CImageEditView::BlurSharpen(CImgBlock* image, int level) {
    if (!image) return nullptr;
    auto output = std::make_unique<CDIB>(image->bitsPerPixel, image->width, image->height, false);
    // Levels from -63 to -1 blur with the flag false, -64 and below with it true. Zero and up
    // sharpen at twice the level, so 30 passes 60. The source block is left unchanged and the
    // caller owns the output.
    if (level < 0) {
        BlurBlock(image, output.get(), level < -63);
    } else {
        SharpenBlock(image, output.get(), level * 2);
    }
    return output;
}

void CImageEditView::SetResult(std::unique_ptr<CImgBlock> image) {
    if (!image || !m_document) return;
    // The sizes are taken before the move empties the pointer.
    m_imageWidth = image->width;
    m_imageHeight = image->height;
    m_document->SetResult(std::move(image));
}

void CImageEditView::ApplyEdits() {
    // The preview copy is kept. With the code at 0, the next adjustment differs even if it is of
    // the same kind, so PreviewOperation first folds the applied preview into the display copy.
    m_previewCode = 0;
    if (!m_document || !m_document->HasWorkingImage()) return;
    m_document->Commit(m_currentTool);
    if (CImgBlock* image = m_document->GetImage(-1, -1)) {
        m_imageWidth = image->width;
        m_imageHeight = image->height;
    }
}

void CImageEditView::CancelEdits() {
    const auto centre = GetCentre();
    // The display and preview copies still show the discarded adjustment, so they go before
    // Rerender draws the reverted image.
    FreeCopies();
    m_previewCode = 0;
    if (m_document && m_document->HasWorkingImage()) {
        m_document->Revert(m_currentTool);
        if (CImgBlock* image = m_document->GetImage(-1, -1)) {
            m_imageWidth = image->width;
            m_imageHeight = image->height;
        }
    }
    Rerender(centre.x, centre.y);
}

void CImageEditView::ReloadFromFile() {
    const auto centre = GetCentre();
    FreeCopies();
    m_previewCode = 0;
    if (!m_media || !m_document) return;
    m_document->SetMedia(m_media.get(), m_media->fileType);
    // The size comes from the record, so nothing has to be decoded to know it.
    m_imageWidth = m_media->width;
    m_imageHeight = m_media->height;
    Rerender(centre.x, centre.y);
}
