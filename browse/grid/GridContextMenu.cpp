// The grid's context menu: a right click on a cell selects it (unless it is already part of the selection),
// shows it in the single-media browser or the status line, and opens the skinned menu of the media commands.
#include "browse/grid/GridContextMenu.h"

#include <memory>

#include "browse/MediaPane.h"
#include "browse/grid/MediaGridView.h"
#include "browse/model/TagModel.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "media/files/MediaFileType.h"
#include "shell/app/TextUtilities.h"

namespace gridcmd {

namespace {

void Add(SkinMenuItems& items, UINT id, const std::string& text, const char* shortcut = nullptr) {
    items.push_back(std::make_unique<CSkinMenuItem>(id, text.c_str(), shortcut));
}

void AddSeparator(SkinMenuItems& items) {
    items.push_back(CSkinMenuItem::MakeSeparator());
}

}  // namespace

// The library matters only for GIF and TIF: they turn in the local library but not in the cloud
// one. An unlisted type gets no rotate items.
bool IsRotatableFileType(int fileType, bool cloud) {
    switch (fileType) {
        case kMediaTypeBmp:
        case kMediaTypeJpeg:
        case kMediaTypePng:
            return true;
        case kMediaTypeGif:
        case kMediaTypeTif:
            return !cloud;
        default:
            return false;
    }
}

SkinMenuItems BuildMediaMenu(const MediaMenuState& state) {
    const bool places = state.categoryKind == kPlaceCategory;
    SkinMenuItems items;
    // Only a starting capacity. A cloud video in the places category yields exactly 10 entries,
    // separators included; a rotatable local picture with a selected tag yields 22, and the vector
    // grows.
    items.reserve(10);
    if (!places) Add(items, kAttachTag, "Attach Tag", "Ctrl+T");
    Add(items, kAttachGeotag, "Attach Geotag", "Ctrl+G");
    if (!places) AddSeparator(items);
    if (state.categoryKind == kTagCategory && !state.selectedTag.empty())
        Add(items, kDetachSelectedTag,
            "Detach '" + TruncateWithEllipsis(state.selectedTag, kDetachNameBuffer) + "' tag");
    Add(items, kDetachAll, places ? "Detach GeoTag" : "Detach All Tag");
    AddSeparator(items);
    if (!state.cloud) {
        Add(items, kLocateOnDisk, "Locate on Disk", "Ctrl+Enter");
        Add(items, kOpenFile, "Open File", "Ctrl+O");
    }
    Add(items, kViewOrPlay, state.picture ? "View + Edit" : "Play", "Enter");
    AddSeparator(items);
    // The separator belongs to this block, so leaving out the rotate items never puts two
    // separators in a row.
    if (state.picture && state.rotatable) {
        Add(items, kRotateClockwise, "Rotate Clockwise");
        Add(items, kRotateCounterClockwise, "Rotate Counter-clockwise");
        AddSeparator(items);
    }
    // The command id is the same in both libraries and only the label differs. The local menu uses
    // the label "Delete" for kDeleteToTrash instead.
    Add(items, kRemoveFromLibrary, state.cloud ? "Delete" : "Remove from Library", "Delete");
    if (!state.cloud) {
        Add(items, kDeleteToTrash, "Delete", "Ctrl+Delete");
        Add(items, kUpdateThumbnail, "Update Thumbnail");
    }
    AddSeparator(items);
    Add(items, kExport, "Export");
    if (!state.cloud) {
        Add(items, kUpload, "Upload", "Ctrl+U");
        if (state.picture) Add(items, kSetWallpaper, "Set as Desktop Wallpaper");
    }
    AddSeparator(items);
    Add(items, kProperties, "Properties", "Alt+Enter");
    return items;
}

}  // namespace gridcmd

void CMediaGridView::OnRButtonDown(UINT flags, CPoint point) {
    ShowMediaContextMenu(point);
    CWnd::OnRButtonDown(flags, point);
}

// Returns false when no menu was opened: nothing lies under the point, or a cloud medium was first
// handed to the single-media browser.
bool CMediaGridView::ShowMediaContextMenu(CPoint point) {
    m_owner.AssertOwner();
    // Cleared before the hit test, so a click beside the cells doesn't leave the previous click's
    // cell behind.
    m_lastHit = GridPosition{};
    GridPosition hit;
    int part = 0;
    // The hit test works in scrolled content coordinates: a click at y 40 with the scroll bar at
    // 300 tests y 340.
    if (!m_cache->HitTestPart(point.x, point.y + m_scrollBar->Position(), &hit, &part)) return false;
    CMedia* media = GetItemAt(hit);
    if (!media) return false;
    m_lastHit = hit;
    // A click inside a multiple selection keeps it whole and moves only the focus.
    if (!m_selection.IsSelected(hit)) {
        m_selection.SelectOnly(hit);
        if (BandShown()) RedrawAllCells();
    } else {
        m_selection.SetFocus(hit);
    }
    const bool cloud = m_model && m_model->CloudShown();
    if (CWnd* single = m_host.SingleBrowserWindow()) {
        if (m_host.SingleBrowserMediaId() != media->mediaId) {
            // Posted, so the browser handles it after this code has moved on. In the cloud library
            // the menu opens only on a click that finds the browser already showing this medium.
            single->PostMessage(WM_OPEN_FOCUSED_MEDIA, 0, 0);
            if (cloud) return false;
        }
    } else {
        m_host.UpdateStatusText(media, 2);
    }
    gridcmd::MediaMenuState state;
    state.cloud = cloud;
    state.categoryKind = m_model ? m_model->CurrentKind() : kTagCategory;
    state.picture = media->mediaType == kPhotoMedia;
    state.rotatable = state.picture && gridcmd::IsRotatableFileType(MediaFileTypeOf(media->mediaId), cloud);
    if (state.categoryKind == kTagCategory && m_host.NavSelectedTag() > 0 && m_model) {
        // Without a node or a name selectedTag stays empty, and the menu leaves out the item that
        // detaches a single tag.
        if (const CTagTree* tag = SelectedNavTag(*m_model, m_host.NavSelectedTag()); tag && tag->name)
            state.selectedTag = tag->name;
    }
    // The pause and the resume below test the same local value, so they stay paired even if the
    // shown library changes in between. No return may be added between them.
    if (cloud) PauseThumbLoading(true);
    CPoint screen = point;
    ClientToScreen(&screen);
    CommandHooks().showMenu(screen, gridcmd::BuildMediaMenu(state));
    if (cloud) PauseThumbLoading(false);
    return true;
}

int CMediaGridView::MediaFileTypeOf(std::int64_t mediaId) const {
    if (!m_model) return kMediaTypeUnknown;
    // The cast gives null for a missing table as well as for one of another class; both end as the
    // unknown type, which isn't rotatable.
    auto* table = dynamic_cast<CMediaTable*>(m_model->Library().GetTable("Tbl_Media", m_model->CloudShown()));
    return table ? table->GetFileType(mediaId) : kMediaTypeUnknown;
}
