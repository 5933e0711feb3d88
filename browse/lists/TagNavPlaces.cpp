// The navigation list's place commands, run in the mini geotag pane: adding a place, moving one, and giving a
// tag's media the place of the tag's name.
#include <memory>

#include "browse/geo/MiniGeotagPane.h"
#include "browse/grid/MediaGridView.h"
#include "browse/host/BrowseFrame.h"
#include "browse/host/WaitCursor.h"
#include "browse/lists/TagNavList.h"
#include "browse/model/LibraryOps.h"
#include "browse/model/MediaGroups.h"
#include "browse/model/TagModel.h"
#include "core/db/MediaDb.h"
#include "core/db/PlaceTable.h"

namespace {

// A modal pane may leave the frame disabled when it could not run.
void EnableFrameAgain() {
    IBrowseFrame* frame = GetBrowseFrame();
    CWnd* window = frame ? frame->FrameWindow() : nullptr;
    if (window && !window->IsWindowEnabled()) window->EnableWindow(TRUE);
}

// Posted rather than sent, so the frame takes the change from its message queue and not in the
// middle of the command that caused it.
void NoteCloudLibraryChanged() {
    IBrowseFrame* frame = GetBrowseFrame();
    if (frame && frame->FrameWindow()) frame->FrameWindow()->PostMessage(kCloudLibraryChangedMessage, 1, 0);
}

// Both accepted results let a command go on. The callers store a position only for 1;
// kSavedUnchanged brings nothing new to write.
bool Saved(int result) {
    return result == 1 || result == CMiniGeotagPane::kSavedUnchanged;
}

}  // namespace

// Puts the pane at the cell's lower left corner. A cell outside m_cells, such as -1, falls back to
// the top left corner of the client area.
CPoint CTagNavList::CellCornerOnScreen(int cell) {
    CPoint corner(0, 0);
    if (cell >= 0 && cell < static_cast<int>(m_cells.size())) {
        const RECT& rect = m_cells[size_t(cell)].rect;
        corner = CPoint(rect.left, rect.bottom);
    }
    ClientToScreen(&corner);
    return corner;
}

BOOL CTagNavList::InsertNewPlace(CTagTree* anchor) {
    std::unique_ptr<CTagTree> place;
    {
        // The block ends the pane's life before the place is stored; TakeNewPlace hands the place
        // over first, so that it outlives the pane.
        CMiniGeotagPane pane(nullptr, &m_model);
        if (RunMiniGeotagPane(nullptr, pane) != 1) {
            EnableFrameAgain();
            return 0;
        }
        place = pane.TakeNewPlace();
    }
    if (!place) return 0;
    CWaitCursorScope wait;
    BOOL inserted = FALSE;
    if (!m_ops.InsertCategoryItem(place, anchor, kPlaceCategory, &inserted)) return 0;
    Refresh(-1);
    if (IBrowseFrame* frame = GetBrowseFrame()) frame->UpdateStatusText(nullptr, 1);
    return 1;
}

BOOL CTagNavList::LocatePlace(CTagTree* node, int cell) {
    CPoint corner = CellCornerOnScreen(cell);
    int result = 0;
    {
        CMiniGeotagPane pane(node, &m_model);
        result = RunMiniGeotagPane(&corner, pane);
    }
    if (!Saved(result)) {
        EnableFrameAgain();
        return 0;
    }
    // An accepted but unchanged position counts as success, yet skips the write, the marker
    // refresh and the cloud notice.
    if (result != 1) return 1;
    CWaitCursorScope wait;
    if (!UpdateLocation(node, dynamic_cast<CPlaceTable*>(Table()))) return 0;
    IBrowseFrame* frame = GetBrowseFrame();
    if (frame && EarthLayout()) frame->RefreshEarthMarkers();
    if (Cloud()) NoteCloudLibraryChanged();
    return 1;
}

// Works in two steps: the place is settled in the pane and stored, then it is given to the tag's
// media. A cancelled pane ends the method before either step writes.
BOOL CTagNavList::LocateTagPlace(CTagTree* tag, int cell) {
    if (!tag->name || !*tag->name) return 0;
    auto* places = dynamic_cast<CPlaceTable*>(m_model.Library().GetTable("Tbl_Place", Cloud()));
    if (!places) return 0;
    // The place of the tag's name, or a new one named like the tag, stored only once the pane saved it.
    std::unique_ptr<CTagTree> place = FindPlaceByName(places, tag->name);
    if (!place) {
        place = std::make_unique<CTagTree>(TRUE);
        place->SetName(tag->name);
    }
    CPoint corner = CellCornerOnScreen(cell);
    int result = 0;
    {
        CMiniGeotagPane pane(place.get(), &m_model);
        result = RunMiniGeotagPane(&corner, pane);
    }
    if (!Saved(result)) {
        EnableFrameAgain();
        return 0;
    }
    CWaitCursorScope wait;
    std::int64_t placeId = place->id;
    // An id above 0 marks a place that is already stored, so its location is updated; one made
    // above from the tag's name is inserted instead.
    if (result == 1 && placeId > 0) {
        if (!UpdateLocation(place.get(), places)) return 0;
    } else if (result == 1) {
        // The insert may empty place, so the new id is read afterwards through this raw pointer.
        const CTagTree* stored = place.get();
        BOOL inserted = FALSE;
        // Taken by the cached place list when it is built; else still ours and freed here.
        if (!m_ops.InsertCategoryItem(place, nullptr, kPlaceCategory, &inserted)) return 0;
        placeId = stored->id;
    }
    if (!AssignPlaceToTagMedia(places, placeId, tag->id)) return 0;
    ReloadPlaceMedia(places, placeId);
    MarkTagMediaPlaced(tag->id);
    if (result == 1 && Cloud()) NoteCloudLibraryChanged();
    return 1;
}

// Brings the cached place and its list's total up to date; with no cached list or node there is
// nothing to correct. The total changes by the difference only: 3 media before and 5 after add 2.
// The old count must be taken before LoadPlaceMedia changes the children.
void CTagNavList::ReloadPlaceMedia(CPlaceTable* places, std::int64_t placeId) {
    CTagModel::NodeList* list = m_model.GetCategoryList(kPlaceCategory, false);
    if (!list) return;
    CTagTree* cached = m_model.FindCategoryItem(kPlaceCategory, placeId);
    if (!cached) return;
    const std::int64_t before = cached->children ? static_cast<std::int64_t>(cached->children->size()) : 0;
    if (LoadPlaceMedia(places, cached)) {
        browse::AddToListTotal(list, static_cast<std::int64_t>(cached->children->size()) - before);
    } else {
        m_model.ReloadCategory(kPlaceCategory);  // the current view keeps showing the rebuilt list
    }
}

// The marks are changed before RedrawBand, so that the grid draws the new state. With no table the
// id list stays empty and just the redraws run.
void CTagNavList::MarkTagMediaPlaced(std::int64_t tagId) {
    CTagTable::IdList mediaIds;
    if (CTagTable* tags = Table()) GetMediaIds(tags, tagId, &mediaIds);
    for (const std::int64_t id : mediaIds)
        m_model.SetMediaMark(id, false);
    IBrowseFrame* frame = GetBrowseFrame();
    if (!frame) return;
    if (CMediaGridView* grid = frame->GetMediaGrid()) grid->RedrawBand();
    frame->RefreshRelatedTags();
}
