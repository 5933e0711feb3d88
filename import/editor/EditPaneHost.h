// What the edit pane and its image edit view ask of the main frame: its size slider as the photo's zoom, its
// status texts, and the browse panes that show what an edit changed. The frame hands its implementation to
// the pane it makes, which passes it on to its view.
#pragma once

#include "platform/base/Types.h"

class CWnd;
class CMedia;
class CMediaGridView;
class CSingleBrowserWnd;
class CDateListView;
class CTagNavList;
class MediaObjectMaker;
namespace cloud::ui {
struct CloudTransfers;
}  // namespace cloud::ui

class IEditPaneHost {
  public:
    virtual ~IEditPaneHost() = default;

    // The frame's window: the owner of the cloud rotation's window, and where the view's close-viewer command
    // goes when the single-media browser is not shown.
    virtual CWnd* FrameWindow() = 0;
    // The single-media browser's window while the centre shows it, else null.
    virtual CWnd* SingleBrowserWindow() = 0;
    // The program's maker of media objects (the photo's decode, its saved copy and its upload).
    virtual const MediaObjectMaker& MediaObjects() = 0;
    // The browse panes that show a saved or turned photo anew; null when missing.
    virtual CMediaGridView* GetMediaGrid() = 0;
    virtual CSingleBrowserWnd* GetSingleBrowser() = 0;
    virtual CDateListView* GetDateListView() = 0;
    virtual CTagNavList* GetTagNavList() = 0;

    // The size slider zooms the shown photo: enabled or not, its range from the view's fit percentage
    // (`recompute`: its largest zoom worked out again), and its position at a percentage.
    virtual void EnableSizeSlider(bool enable) = 0;
    virtual void SetZoomSliderRange(bool recompute) = 0;
    virtual void SetZoomSliderPosition(int percent) = 0;
    // The right status text shows the date and size of the medium.
    virtual void ShowMediumStatus(const CMedia& medium) = 0;
    // After a save: the library totals are counted and shown again.
    virtual void RefreshLibraryTotals() = 0;
    // Pauses (true) or resumes the grid's thumbnail loader while the cloud library's photo downloads or its
    // menu is up.
    virtual void PauseGridThumbLoading(bool pause) = 0;
    // A media command (6000-6050) of the view's menu, for the grid's handler of the shown medium.
    virtual void ForwardMediaCommand(UINT commandId) = 0;
    // What the cloud rotation and the saved photo's upload hand their windows and workers.
    virtual const cloud::ui::CloudTransfers& Transfers() = 0;
};
