// What the thumbnail grid, its commands, its drags and its place picker ask of the window that hosts them
// (the main frame): its window, its status line and slider, the single-media view beside the grid, the left
// view's lists and the other windows the commands open. The grid receives it when it is made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browse/model/ServedThumbnails.h"
#include "platform/base/Types.h"
#include "shell/popups/MediaDrag.h"

// The command the single-media browser's window closes on; the grid posts it there on Escape.
inline constexpr UINT kCloseSingleBrowserCommand = 103;

class CMedia;
class IAttachTagHost;
class CTagTree;
class CWnd;
class MediaObjectMaker;
namespace droppic {
class DragPicture;
}
namespace cloud::ui {
struct CloudTransfers;
}  // namespace cloud::ui

// As IDragLoaderPause: the thumbnail loader pauses while media or a tag are dragged over the window. As
// IServedThumbnails: told when the grid's focus, lists or thumbnails change what the map pages show.
class IGridHost : public IDragLoaderPause, public IServedThumbnails {
  public:
    virtual ~IGridHost() = default;

    // ---- the frame ----
    // The main window: the owner of the grid's messages, popups and progress (null: the grid owns them).
    virtual CWnd* FrameWindow() = 0;
    // Flag 1 rewrites the library totals, flag 2 the date and size of the medium (may be null).
    virtual void UpdateStatusText(const CMedia* media, int flags) = 0;
    virtual BOOL UpdateLibraryTotals() = 0;
    virtual void SetThumbSizeSlider(int thumbSize) = 0;
    // Set while a popup of the grid is up.
    virtual void SetPopupActive(BOOL active) = 0;
    // Sends the frame a command (the grid's import button sends 16111).
    virtual void SendFrameCommand(UINT id) = 0;
    // Paths dropped or pasted from other programs, handed to the import.
    virtual void ImportDroppedFiles(const std::vector<std::string>& paths) = 0;
    // Kind 1 tags, 2 places, 3 dates; `requestedItem` a tag or place id (0 none) to select.
    virtual void SwitchCategory(int kind, std::int64_t requestedItem) = 0;
    // The cloud library was changed here and is to be sent back to the cloud.
    virtual void SetWebDbDirty(BOOL dirty) = 0;
    // The program's maker of media objects (a medium's thumbnail made again from its file).
    virtual const MediaObjectMaker& MediaObjects() = 0;

    // ---- the single-media view beside the grid ----
    // Whether the media browser that opens the single-media view exists.
    virtual bool HasMediaBrowser() = 0;
    // The single-media browser's window while it shows, else null; the grid posts WM_OPEN_FOCUSED_MEDIA to
    // it.
    virtual CWnd* SingleBrowserWindow() = 0;
    // The id of the medium the single-media browser shows (0 none).
    virtual std::int64_t SingleBrowserMediaId() = 0;
    // Opens the single-media view; FALSE when it cannot.
    virtual BOOL OpenSingleMediaView() = 0;
    virtual void CloseSingleView() = 0;
    // The pane of the single-media view, when it shows the medium: turns the picture (false when it does not
    // show it or left the turn to the grid), shows its file anew after the grid turned it.
    virtual bool RotateShownMedia(std::int64_t mediaId, bool counterClockwise) = 0;
    virtual void ReopenShownMedia(std::int64_t mediaId) = 0;
    // The pane of the single-media view lets go of its file (before the file is deleted).
    virtual void CloseShownMedia() = 0;

    // ---- the left view: the navigation list, the date list and the related tags ----
    virtual bool HasNavList() = 0;
    // The tag or place the navigation list has selected: its id (0 none) and its node (null none).
    virtual std::int64_t NavSelectedTag() = 0;
    virtual const CTagTree* NavSelectedNode() = 0;
    // The navigation list reads the media of its selection again.
    virtual void ReloadNavSelection() = 0;
    // When the navigation list shows its untagged-media tab, it reads that again; true then.
    virtual bool ReloadUntaggedTab() = 0;
    // The tag or place dragged from the navigation list (null none) and its picture (null none).
    virtual const CTagTree* NavDragNode() = 0;
    virtual const droppic::DragPicture* NavDragPicture(int* width, int* height) = 0;
    // The date list reads its dates again.
    virtual void ReloadDateList() = 0;
    // The related-tags pane: the tags of the medium (0 none), or those of its medium again.
    virtual void ShowRelatedTags(std::int64_t mediaId) = 0;
    virtual void RefreshRelatedTags() = 0;
    // The places changed: the earth pane's markers follow when it is visible.
    virtual void RefreshEarthMarkers() = 0;

    // ---- the windows the commands open ----
    virtual void ShowMediaProperties(std::int64_t mediaId) = 0;
    virtual void ShowGeotagWindow() = 0;
    virtual void ExportSelectedMedia(const std::vector<std::int64_t>& mediaIds) = 0;
    virtual void UploadSelectedMedia(const std::vector<std::int64_t>& mediaIds) = 0;
    // What the attach-tag popup the grid opens asks of the frame.
    virtual IAttachTagHost& AttachTagHost() = 0;
    // What the cloud rotation, deletion and library update hand their transfer windows.
    virtual const cloud::ui::CloudTransfers& Transfers() = 0;
};
