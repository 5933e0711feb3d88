// The image edit view's local save: the library step, the browser shown the saved medium, and the editor
// reopening it.
#include <memory>

#include "browse/WaitCursor.h"
#include "browse/grid/MediaGridView.h"
#include "browse/host/SingleBrowserWnd.h"
#include "browse/lists/DateListView.h"
#include "browse/lists/TagNavList.h"
#include "browse/model/CategoryView.h"
#include "browse/model/LibraryOps.h"
#include "browse/model/TagModel.h"
#include "import/editor/ImageEditView.h"
#include "shell/app/SharedLibrary.h"

namespace {

// The shared library operations for one save.
class SharedOperations {
  public:
    // Acquire here and Release in the destructor form a pair. Copying is deleted because a second
    // object would release the same acquisition again.
    SharedOperations() : m_ops(CLibraryOps::Acquire()) {}
    ~SharedOperations() { CLibraryOps::Release(); }
    SharedOperations(const SharedOperations&) = delete;
    SharedOperations& operator=(const SharedOperations&) = delete;
    CLibraryOps& operator*() const { return *m_ops; }

  private:
    CLibraryOps* m_ops;
};

}  // namespace

// An overwritten medium keeps its place, so only its thumbnail is refreshed. A new one first has
// the list behind the grid reloaded, then its position is looked up, and only then are the grid
// and the single browser moved to it.
void ShowSavedMedium(IEditPaneHost& host, std::int64_t mediaId, bool newMedium, const GridPosition* placed) {
    CMediaGridView* grid = host.GetMediaGrid();
    CSingleBrowserWnd* single = host.GetSingleBrowser();
    if (!newMedium) {
        if (grid && single) grid->UpdateItemThumbnail(single->ShownPosition(), nullptr, 0);
        return;
    }
    // The shown position is the starting value, passed on if no branch below replaces it.
    GridPosition position = single ? single->ShownPosition() : GridPosition{};
    CTagModel* model = grid ? grid->TagModel() : nullptr;
    // In the date category the position is always looked up by id after the reload; the placed
    // position is used only in the other branch.
    if (model && model->CurrentKind() == kDateCategory) {
        if (CDateListView* dates = host.GetDateListView()) dates->Reload();
        if (grid) grid->FindItemById(mediaId, &position);
    } else {
        if (CTagNavList* tags = host.GetTagNavList()) tags->LoadSelectionMedia();
        // The library operations know where they put the medium in the model's current list.
        if (placed && grid && model && grid->GetShownList() == model->GetCurrentMediaList())
            position = *placed;
        else if (grid)
            grid->FindItemById(mediaId, &position);
    }
    if (!grid) return;
    // The grid is reloaded at the new position before the single browser opens its medium.
    grid->ReloadAndShow(&position);
    if (single) single->OpenMedia(CSingleBrowserWnd::kFocused);
}

CImgBlock* CImageEditView::EditedImage() {
    return m_document ? m_document->GetImage(-1, -1) : nullptr;
}

EditSaveOutcome CImageEditView::SaveToLibrary(const EditSaveRequest& request) {
    // The library is declared before the operations, so on return the operations are released
    // first, while the library object still exists.
    SharedLibrary library;
    SharedOperations operations;
    return SaveEditedPhoto(request, library.Library(), *operations, m_host.MediaObjects());
}

// Saves the document's current image, then updates the browser, the totals and the editor in that
// order. It returns false without an image or a photo, or when the save fails; the browser and the
// editor's edits are then left as they were.
bool CImageEditView::SaveEdited(const std::string& target, bool newMedium, bool replace, int quality) {
    CWaitCursorScope wait;
    CImgBlock* image = EditedImage();
    if (!image || !m_media) return false;
    EditSaveRequest request;
    request.image = image;
    // The preview carries the selection shading when there is one; otherwise the plain display
    // copy is handed over.
    request.screenCopy = m_preview ? m_preview.get() : m_display.get();
    request.photo = m_media.get();
    request.target = target;
    request.newMedium = newMedium;
    request.replace = replace;
    request.quality = quality;
    const EditSaveOutcome outcome = SaveToLibrary(request);
    if (!outcome.saved) return false;
    ShowSavedMedium(m_host, outcome.mediaId, outcome.newMedium, &outcome.position);
    m_host.RefreshLibraryTotals();
    // Every edit is dropped: the editor shows the file as saved.
    OpenMediaById(outcome.mediaId);
    return true;
}
