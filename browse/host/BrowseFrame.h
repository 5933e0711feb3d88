// What the panes of browse/ and the modules above it reach of the main frame: its panes and the operations
// the panes ask of it. The main frame (frame, above browse) implements it and registers itself for as
// long as it exists; tests register a fake of their own. Every accessor answers null when the pane is
// missing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "browse/host/MediaPane.h"
#include "cloud/worker/VideoParseJob.h"
#include "platform/base/Types.h"

class CWnd;
class CMedia;
class CMediaGridView;
class CGridThumbCache;
class CMediaBrowserWnd;
class CSingleBrowserWnd;
class CEarthPane;
class CTagNavList;
class CDateListView;
class CTagTree;
class CSearchBar;

class IBrowseFrame {
  public:
    virtual ~IBrowseFrame() = default;

    // ---- the frame and its panes ----
    virtual CWnd* FrameWindow() { return nullptr; }
    virtual CMediaBrowserWnd* GetMediaBrowser() { return nullptr; }
    virtual CMediaGridView* GetMediaGrid() { return nullptr; }
    virtual CGridThumbCache* GetGridThumbCache() { return nullptr; }
    virtual CSingleBrowserWnd* GetSingleBrowser() { return nullptr; }
    // The picture or video pane the single-media browser shows.
    virtual CWnd* GetMediaPane() { return nullptr; }
    virtual CEarthPane* GetEarthPane() { return nullptr; }
    virtual CTagNavList* GetTagNavList() { return nullptr; }
    virtual CDateListView* GetDateListView() { return nullptr; }

    // ---- what the panes ask of the frame ----
    // Kind 1 tags, 2 places, 3 dates; `requestedItem` a tag or place id (0 none) to select.
    virtual void SwitchCategory(int /*kind*/, std::int64_t /*requestedItem*/ = 0) {}
    // Flag 1 rewrites the library totals, flag 2 the date and size of the medium (may be null).
    virtual void UpdateStatusText(const CMedia* /*media*/, int /*flags*/) {}
    virtual BOOL UpdateLibraryTotals() { return 1; }
    virtual void SetThumbSizeSlider(int /*thumbSize*/) {}
    virtual void EnableSizeSlider(BOOL /*enable*/) {}
    virtual void SetZoomSlider(int /*frame*/, BOOL /*recompute*/) {}
    virtual void FocusCurrentView() {}
    virtual void ToggleLeftView() {}
    // Set while a popup of the panes is up (the frame's border colour follows it).
    virtual void SetPopupActive(BOOL /*active*/) {}
    // Paths dropped or pasted from other programs, handed to the import.
    virtual void ImportDroppedFiles(const std::vector<std::string>& /*paths*/) {}

    // ---- thumbnail grid ----
    // Whether the centre media browser exists (the grid opens the single-media view through it).
    virtual bool HasMediaBrowser() { return GetMediaBrowser() != nullptr; }
    // The single-media browser's window while the centre shows it, else null; the grid posts
    // WM_OPEN_FOCUSED_MEDIA to it.
    virtual CWnd* SingleBrowserWindow() { return nullptr; }
    // The 64-bit id of the medium the single-media browser shows (0 none).
    virtual std::int64_t SingleBrowserMediaId() { return 0; }
    // Opens the single-media view through the browser host; FALSE when it cannot.
    virtual BOOL OpenSingleMediaView() { return FALSE; }
    // Sends the frame a command (the grid's import button sends 16111).
    virtual void SendFrameCommand(UINT /*id*/) {}

    // ---- the media browser host and the single-media browser ----
    // The pane that shows a medium of that type (kPhotoMedia, kVideoMedia) in the single-media browser: a
    // visible child of parent at rect, or null when the frame has none (the browser shows the picture
    // itself).
    virtual std::unique_ptr<ISingleMediaPane> MakeMediaPane(int /*mediaType*/, CWnd* /*parent*/,
                                                            const RECT& /*rect*/) {
        return nullptr;
    }
    // Enables or disables a skin control of the frame (106 attach tag, 107 geotag).
    virtual void EnableFrameControl(int /*id*/, BOOL /*enable*/) {}
    // Whether the start-up splash still shows (the centre paints its plain background meanwhile).
    virtual BOOL IsSplashShown() { return FALSE; }
    // The search bar's cue text follows the category shown.
    virtual void UpdateSearchCue() {}

    // ---- the import ----
    // Set by the import while its window is open, cleared when it closes.
    virtual void SetImportWindowOpen(BOOL /*open*/) {}
    virtual BOOL ImportWindowOpen() { return FALSE; }
    // After an import that scheduled media: a medium shown alone gives way to the thumbnail grid.
    virtual void ReturnToThumbnailGrid() {}
    // After an import that added media: the navigation list selects the recent imports and shows them.
    virtual void ShowRecentImports() {}

    // ---- the left view, the date list and the search bar (browse/lists) ----
    virtual CSearchBar* GetSearchBar() { return nullptr; }
    // The caption the grid shows over its groups (empty: none).
    virtual void SetGridCaption(const std::string& /*caption*/) {}
    // The grid lays out the current view's shown list afresh at position 0 and takes the focus.
    virtual void ResetGridList() {}
    // The grid scrolls to the group of a date node and takes the focus.
    virtual void ScrollGridToGroup(CTagTree* /*node*/) {}
    // Closes the single-media view when it is open over the grid.
    virtual void CloseSingleView() {}
    // The search bar's text: a place to find on the earth pane's map (false when the pane is not up), and
    // media to find by tag, place and name in the navigation list's view.
    virtual bool LocatePlaceOnMap(const std::string& /*text*/) { return false; }
    virtual void SearchTagMedia(const std::string& /*text*/) {}
    // The grid's selected media: how many, and attaching them to a tag (true when the library took it).
    virtual int GridSelectionCount() { return 0; }
    virtual bool AttachSelectionToTag(std::int64_t /*tagId*/) { return false; }
    // The tag the navigation list has selected in the tags view (0 none).
    virtual std::int64_t NavSelectedTag() { return 0; }
    // The navigation list takes a tag inserted at the top of the tags list (pages, layout, paint).
    virtual void NavTagsChanged() {}
    // ---- playback (the play pane's video window) ----
    // A media command (6000-6050) chosen in the video window's menu, for the current grid's handler of the
    // shown medium.
    virtual void ForwardMediaCommand(UINT /*commandId*/) {}
    // Pauses (TRUE) or resumes the current grid's thumbnail loader.
    virtual void PauseGridThumbLoading(BOOL /*pause*/) {}
    // The play pane's size-to-video buttons: the viewer's splitter gives the video pane that width (0 when
    // the splitter keeps the other pane's size).
    virtual void SizeViewerToVideo(int /*width*/) {}
    // A new thumbnail (JPEG) of the medium the viewer shows, for the grid's item.
    virtual void UpdateShownThumbnail(std::int64_t /*mediaId*/, const BYTE* /*jpeg*/, int /*size*/) {}
    // ---- navigation list (browse/lists/TagNavList) ----
    // The navigation list handed the grid the current view's shown list under the caption (empty: none);
    // reset: the grid went back to its top and took the focus.
    virtual void ShowListInGrid(const std::string& /*caption*/, BOOL /*reset*/) {}
    // The earth layout of places: the map goes to the place.
    virtual void GotoPlaceOnEarth(double /*latitude*/, double /*longitude*/, int /*zoomLevel*/) {}
    // The places changed: the earth pane's markers follow when it is visible.
    virtual void RefreshEarthMarkers() {}
    // Removes the tag (kind 1) or place (kind 2) from the medium, as the grid's detach does once the user
    // agreed; the grid and the lists follow.
    virtual BOOL DetachFromMedia(int /*kind*/, std::int64_t /*mediaId*/, std::int64_t /*tagId*/) { return 0; }
    // Attaches the grid's selected media to the tag or place of the kind (a drop on the navigation list).
    virtual BOOL AttachSelectionToCategory(std::int64_t /*id*/, int /*kind*/) { return 0; }
    // ---- image editor (import/editor) ----
    // Moves the size slider, while it zooms the photo the edit pane shows, to the percentage.
    virtual void SetZoomSliderPosition(int /*percent*/) {}
    // ---- grid commands (the grid's context menu and command handler) ----
    // The properties sheet of the medium.
    virtual void ShowMediaProperties(std::int64_t /*mediaId*/) {}
    // The geotag window for the grid's selection.
    virtual void ShowGeotagWindow() {}
    // Uploads the media to the cloud library.
    virtual void UploadSelectedMedia(const std::vector<std::int64_t>& /*mediaIds*/) {}
    // The cloud library was changed here and is to be sent back to the cloud.
    virtual void SetWebDbDirty(BOOL /*dirty*/) {}
    // The library shown was taken anew from its database (another program's changes merged into it): its
    // lists are read again and shown in the category shown.
    virtual void ReloadShownLibrary() {}
    // The related-tags pane of the left view: the tags of the medium (0 none), or those of its medium again.
    virtual void ShowRelatedTags(std::int64_t /*mediaId*/) {}
    virtual void RefreshRelatedTags() {}
    // ---- export ----
    // Opens the export of these media (the grid's selection) into a folder or onto a removable drive.
    virtual void ExportSelectedMedia(const std::vector<std::int64_t>& mediaIds) {}
    // ---- cloud account (login and logout) ----
    // Whether the cloud library has changes not yet uploaded (the pending-update flag of the reminder); a
    // logout keeps such a library aside instead of removing it.
    virtual BOOL IsWebDbDirty() { return FALSE; }
    // ---- upload (cloud import) ----
    // What reads a video through for its map before its upload (the playback module's); null: none, and
    // videos are left out of the upload.
    virtual std::unique_ptr<cloud::VideoScanner> MakeVideoScanner() { return nullptr; }
};

// The registered frame, or null.
IBrowseFrame* GetBrowseFrame();

// Registers a frame for the life of the object and restores the previous one after it.
class ScopedBrowseFrame {
  public:
    explicit ScopedBrowseFrame(IBrowseFrame* frame);
    ~ScopedBrowseFrame();
    ScopedBrowseFrame(const ScopedBrowseFrame&) = delete;
    ScopedBrowseFrame& operator=(const ScopedBrowseFrame&) = delete;

  private:
    IBrowseFrame* m_previous;
};
