// The grid's tagging services: attaching the selection to a tag or place (the left lists' drops, the
// attach-tag popup, the geotag window) and detaching tags and places, in the library and in the cached
// lists the panes show.
#include <algorithm>

#include "browse/WaitCursor.h"
#include "browse/grid/GridLayout.h"
#include "browse/grid/MediaGridView.h"
#include "browse/model/LibraryOps.h"
#include "browse/model/TagModel.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"

namespace {

// Picks the media table of the library now shown, cloud or local. Null without a model or when the
// table is of another type, so callers test it before use.
CMediaTable* MediaTableOf(CTagModel* model) {
    return model ? dynamic_cast<CMediaTable*>(model->Library().GetTable("Tbl_Media", model->CloudShown()))
                 : nullptr;
}

// The node stays owned by the list; null when the list is missing or holds no such id.
CTagTree* FindNode(CTagTable::NodeList* list, std::int64_t id) {
    if (!list) return nullptr;
    const auto it =
        std::find_if(list->begin(), list->end(), [id](const auto& node) { return node->id == id; });
    return it == list->end() ? nullptr : it->get();
}

// Copies the ids out while the entries still exist: the callers then remove entries from the
// cached lists and must not touch the media pointers after that.
std::vector<std::int64_t> IdsOf(const std::vector<CMedia*>& media) {
    std::vector<std::int64_t> ids;
    ids.reserve(media.size());
    for (const CMedia* m : media)
        ids.push_back(m->mediaId);
    return ids;
}

// "The tag" or "The place", as the user is told of a failed change.
std::string ThingOf(int kind) {
    return kind == kPlaceCategory ? "The place" : "The tag";
}

// Closes the single-media view when the grid has no medium left to show in it.
void CloseSingleViewWhenEmpty(CMediaGridView& grid) {
    IGridHost& host = grid.Host();
    // The focus is moved only when a single view is open. If an item can take the focus, the view
    // stays open.
    if (!host.SingleBrowserWindow() || grid.FocusFirstVisibleItem()) return;
    host.CloseSingleView();
}

}  // namespace

// With a point, the medium under it decides what is attached; without one, the current selection
// is used. The library is changed first and the cached place lists follow only on success. Returns
// 1 when the media were attached or nothing was selected, and 0 for a miss, another kind or a
// failure.
BOOL CMediaGridView::AttachSelectionToCategory(const CPoint* point, std::int64_t id, int kind) {
    m_owner.AssertOwner();
    if (id <= 0) return 0;
    CWaitCursorScope wait;
    bool redraw = false;
    if (point) {
        GridPosition hit;
        int part = 0;
        // The point is relative to the visible band, while the cache works in scrolled positions:
        // y 50 with the grid scrolled by 300 is tested at 350.
        if (!m_cache->HitTestPart(point->x, point->y + m_scrollBar->Position(), &hit, &part) ||
            !GetItemAt(hit))
            return 0;
        // Dropping on a selected medium takes the whole selection along; dropping on an unselected
        // one selects and takes that one alone.
        if (!m_selection.IsSelected(hit)) {
            m_selection.SelectOnly(hit);
            redraw = true;
        }
    }
    const int currentKind = m_model ? m_model->CurrentKind() : kNoCategory;
    // Kind 0 stands for the category the grid is showing.
    if (kind == 0) kind = currentKind;
    NodeList* shown = GetShownList();
    BOOL result = 0;
    if ((kind == kTagCategory || kind == kPlaceCategory) && shown) {
        if (m_selection.Empty()) return 1;
        std::vector<CMedia*> media;
        std::vector<GridPosition> positions;
        for (const GridPosition position : m_selection.Positions()) {
            CMedia* entry = GetItemAt(position);
            // Media already shown under the target are left as they are.
            if (!entry || (kind == currentKind && (*shown)[size_t(position.group)]->id == id)) continue;
            media.push_back(entry);
            // Both vectors grow together, so index i names the same medium in each; the move below
            // relies on that to find the node holding it.
            positions.push_back(position);
        }
        // The watch has to exist before the table is used, so that a failure during the call can
        // be told to the user.
        const DbFailureWatch watch;
        CMediaTable* table = MediaTableOf(m_model);
        const bool attached =
            !media.empty() && table && table->AddListToTag(id, kind, &media, m_model->CloudShown());
        // When the whole selection was already under the target, the table is not called and no
        // failure is recorded, so no message appears and the result is 0.
        if (!attached) TellLibraryFailure(ThingOf(kind) + " could not be attached", watch.First());
        if (attached) {
            result = 1;
            if (kind == kPlaceCategory) {
                NodeList* places = m_model->GetCategoryList(kPlaceCategory, false);
                if (CTagTree* target = FindNode(places, id)) {
                    // If the pane shows this very list, its entries can be moved between nodes.
                    // Otherwise the places list gets its own copies and the shown entries stay
                    // where they are.
                    if (currentKind == kPlaceCategory && shown == places) {
                        // The entries move from the nodes that hold them to the target.
                        for (size_t i = 0; i < media.size(); ++i) {
                            CTagTree* holder = (*shown)[size_t(positions[i].group)].get();
                            auto& children = *holder->children;
                            // Only the pointer leaves the holder's list; the entry itself lives on
                            // and is added to the target below. childCount is changed by hand at
                            // both ends to stay in step.
                            children.erase(std::find(children.begin(), children.end(), media[i]));
                            --holder->childCount;
                        }
                        // A place without media may have no entry list yet.
                        if (!target->children) target->children = new CTagTree::EntryList;
                        for (CMedia* entry : media) {
                            entry->status |= CMedia::kHasPlace;
                            target->children->push_back(entry);
                        }
                        target->childCount += static_cast<int>(media.size());
                    } else {
                        for (const CMedia* entry : media) {
                            CMedia copy = *entry;
                            copy.status &= ~CMedia::kHasPlace;
                            // Also from the target, so that a medium already there is not listed twice.
                            if (browse::RemoveMediaFromGroups(places, copy.mediaId,
                                                              browse::RemoveFrom::kEveryGroup) == 0)
                                browse::AddToListTotal(places, 1);
                            browse::AppendMediaToGroup(target, copy);
                        }
                    }
                    for (const CMedia* entry : media)
                        m_model->SetMediaMark(entry->mediaId, false);
                    RefreshAfterAttach(id, redraw);
                    // RefreshAfterAttach has already dealt with the redraw, so the check further
                    // down must not draw the cells a second time.
                    redraw = false;
                }
            }
        }
    }
    // Reached with the flag still set when the drop changed the selection but no place list was
    // refreshed; the new selection has to show even if attaching failed.
    if (redraw && BandShown()) RedrawAllCells();
    if (!result) return 0;
    if (m_model->CloudShown()) m_host.SetWebDbDirty(1);
    if (currentKind == kTagCategory) {
        // If the host reloaded the untagged tab, the old scroll position no longer fits its
        // contents, so the grid starts from the top, and a single view with nothing left to show
        // is closed.
        if (m_host.ReloadUntaggedTab()) {
            ResetAndScrollTo(0);
            CloseSingleViewWhenEmpty(*this);
        }
        m_host.RefreshRelatedTags();
    }
    return 1;
}

// Does as much as the shown category needs: a redraw outside the places, new markers in the earth
// layout, and otherwise a new layout with the attached media selected and in view.
void CMediaGridView::RefreshAfterAttach(std::int64_t id, bool redraw) {
    const int currentKind = m_model->CurrentKind();
    if (currentKind != kPlaceCategory) {
        if (BandShown()) RedrawAllCells();
        return;
    }
    const CCategoryView* view = m_model->CurrentView();
    if (view && view->placesLayout == 1) {
        m_host.RefreshEarthMarkers();
        if (redraw && BandShown()) RedrawAllCells();
        return;
    }
    // Entries have moved between groups, so the old group and item numbers may name other media.
    // The layout is made again and the selection dropped before a new one is set.
    LayoutGroups();
    m_selection.Clear();
    NodeList* shown = GetShownList();
    for (size_t g = 0; shown && g < shown->size(); ++g) {
        if ((*shown)[g]->id != id) continue;
        // Attached media are appended, so the last item is one of them: in a group of 8 that is
        // item 7. An empty group gives -1 and selects nothing.
        const int last = GroupMediaCount((*shown)[g].get()) - 1;
        if (last >= 0) m_selection.SelectOnly(GridPosition{static_cast<int>(g), last});
        break;
    }
    BOOL scrolled = FALSE;
    ScrollToItem(&scrolled, nullptr, false);
    // If no scrolling was needed, the grid is still reset at its present position so that the new
    // layout is shown.
    if (!scrolled) ResetAndScrollTo(m_scrollBar->Position());
}

// Detaches one tag or place from the selection. The library goes first; if it refuses, the user is
// told and the cached lists stay untouched.
BOOL CMediaGridView::DetachTagFromSelection(const CTagTree* tag) {
    m_owner.AssertOwner();
    if (!tag || !m_model) return 0;
    std::vector<CMedia*> media;
    if (!GetSelectedItems(&media) || media.empty()) return 0;
    const int kind = m_model->CurrentKind();
    const DbFailureWatch watch;
    CMediaTable* table = MediaTableOf(m_model);
    if (!table || !table->RemoveListFromTag(tag->id, kind, &media)) {
        TellLibraryFailure(ThingOf(kind) + " could not be detached", watch.First());
        return 0;
    }
    const std::int64_t tagId = tag->id;  // the node may go with the entries below
    const std::vector<std::int64_t> ids = IdsOf(media);
    NodeList* shown = GetShownList();
    // A medium leaves the shown list only when that list is grouped by what was detached. In the
    // tags pane's plain media list, and under dates, it stays and only the related tags need
    // refreshing.
    const bool listChanges =
        (kind == kTagCategory && shown != m_model->GetMediaList(kTagCategory)) || kind == kPlaceCategory;
    if (listChanges) {
        CTagTree* node = FindNode(shown, tagId);
        for (const std::int64_t id : ids)
            CTagTree::RemoveChild(node, id);
        if (kind == kPlaceCategory) {
            NodeList* places = m_model->GetCategoryList(kPlaceCategory, false);
            // When the shown list is not the cached places list itself, the medium is taken out of
            // that one too, and its total drops only for media really found there.
            if (places && places != shown) {
                CTagTree* placeNode = FindNode(places, tagId);
                for (const std::int64_t id : ids)
                    if (CTagTree::RemoveChild(placeNode, id)) browse::AddToListTotal(places, -1);
            }
        }
    }
    FollowDetach(listChanges, kind == kPlaceCategory, ids);
    return 1;
}

// Shared ending of both selection detaches, called after the cached lists are changed. A changed
// list needs a reset at the present scroll position; an unchanged one only needs its related tags
// refreshed.
void CMediaGridView::FollowDetach(bool listChanged, bool places, const std::vector<std::int64_t>& ids) {
    if (listChanged) {
        ResetAndScrollTo(m_scrollBar->Position());
        m_host.ShowRelatedTags(0);
    } else {
        m_host.RefreshRelatedTags();
    }
    if (places)
        for (const std::int64_t id : ids)
            m_model->SetMediaMark(id, true);
}

BOOL CMediaGridView::DetachAllFromSelection() {
    m_owner.AssertOwner();
    if (!m_model) return 0;
    std::vector<CMedia*> media;
    if (!GetSelectedItems(&media) || media.empty()) return 0;
    const int kind = m_model->CurrentKind();
    const bool places = kind == kPlaceCategory;
    // The question comes before the library is touched, and a No returns 0 with nothing changed.
    if (!Ask(places ? "Are you sure you want to detach All GeoTag?"
                    : "Are you sure you want to detach All Tag?",
             places ? "Detach GeoTag" : "Detach Tag"))
        return 0;
    CWaitCursorScope wait;
    const DbFailureWatch watch;
    CMediaTable* table = MediaTableOf(m_model);
    // Dates detach the tags (the kind the table takes for events).
    const int tableKind = places ? kPlaceCategory : kTagCategory;
    if (!table || !table->RemoveListFromAllTags(tableKind, &media)) {
        TellLibraryFailure(places ? "The places could not be detached" : "The tags could not be detached",
                           watch.First());
        return 0;
    }
    const std::vector<std::int64_t> ids = IdsOf(media);
    // Under the tags, media leave the shown list only while a tag is selected in the navigation
    // list; for places the list changes in each case.
    const bool listChanges = places || (kind == kTagCategory && m_host.NavSelectedTag() > 0);
    if (listChanges) {
        NodeList* shown = GetShownList();
        for (const std::int64_t id : ids)
            browse::RemoveMediaFromGroups(shown, id, browse::RemoveFrom::kEveryGroup);
        if (places) {
            NodeList* placeList = m_model->GetCategoryList(kPlaceCategory, false);
            // The total falls by the number of entries removed, so a medium listed under two
            // places lowers it by 2 and one not listed leaves it alone.
            if (placeList && placeList != shown)
                for (const std::int64_t id : ids)
                    browse::AddToListTotal(placeList, -browse::RemoveMediaFromGroups(
                                                          placeList, id, browse::RemoveFrom::kEveryGroup));
        }
    }
    FollowDetach(listChanges, places, ids);
    // The message is posted, not sent, so the frame handles it after this command has returned.
    if (CWnd* main = m_host.FrameWindow(); main && m_model->CloudShown())
        main->PostMessage(kCloudLibraryChangedMessage, 1, 0);
    return 1;
}

// Works on one medium by its ids, without regard to the selection. As in the other detaches, the
// library is changed before the cached lists.
BOOL CMediaGridView::DetachTagFromMedia(int kind, std::int64_t mediaId, std::int64_t tagId) {
    m_owner.AssertOwner();
    if (mediaId <= 0 || tagId <= 0 || !m_model) return 0;
    const DbFailureWatch watch;
    CMediaTable* table = MediaTableOf(m_model);
    if (!table || !table->RemoveFromTag(kind, tagId, mediaId)) {
        TellLibraryFailure(ThingOf(kind) + " could not be detached", watch.First());
        return 0;
    }
    if (kind == kTagCategory) {
        NodeList* shown = GetShownList();
        // Returns from inside once the shown tag group has lost the medium, because
        // ShowRelatedTags has then already renewed the related tags. Otherwise control reaches the
        // refresh at the end.
        if (m_model->CurrentKind() == kTagCategory && shown != m_model->GetMediaList(kTagCategory)) {
            if (CTagTree* node = FindNode(shown, tagId)) {
                CTagTree::RemoveChild(node, mediaId);
                ResetAndScrollTo(m_scrollBar->Position());
                m_host.ShowRelatedTags(0);
                return 1;
            }
        }
    } else if (kind == kPlaceCategory) {
        NodeList* places = m_model->GetCategoryList(kPlaceCategory, false);
        const bool found = CTagTree::RemoveChild(FindNode(places, tagId), mediaId);
        if (found) browse::AddToListTotal(places, -1);
        m_model->SetMediaMark(mediaId, true);
        // Outside the places pane the medium keeps its cell, so redrawing the band is enough; in
        // the places pane its group has shrunk and the grid must be laid out again.
        if (found && m_model->CurrentKind() != kPlaceCategory) RedrawBand();
        if (found && m_model->CurrentKind() == kPlaceCategory) ResetAndScrollTo(m_scrollBar->Position());
    }
    m_host.RefreshRelatedTags();
    return 1;
}
