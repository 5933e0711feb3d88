// One medium of the grid shown large beside or above the grid: a skinned bar with previous, next and close
// over the pane that shows the medium (the frame's edit pane for a photo, its play pane for a video, or the
// browser's own picture pane). It follows the grid's focus, counts each distinct open in the library (the
// order of the most viewed media) and checks that a local file still exists before opening it.
#pragma once

#include <cstdint>
#include <memory>

#include "browse/MediaPane.h"
#include "browse/grid/GridHost.h"
#include "browse/model/MediaGroups.h"
#include "shell/skin/SkinWnd.h"

class CMedia;
class CMediaGridView;
class CTagModel;
class IMediaBrowserHost;

class CSingleBrowserWnd : public CSkinWnd {
  public:
    enum Which { kFocused = 0, kPrevious = 1, kNext = 2 };
    static constexpr UINT kPrev = 101;
    static constexpr UINT kNextButton = 102;
    static constexpr UINT kClose = kCloseSingleBrowserCommand;
    static constexpr UINT_PTR kOpenTimer = 1;
    static constexpr int kMissingBit = 4;

    // host: the window that makes the panes and holds the size slider; grid: the grid whose focus the view
    // follows (null: none); both outlive the view.
    CSingleBrowserWnd(IMediaBrowserHost& host, CTagModel& model, CMediaGridView* grid);
    ~CSingleBrowserWnd() override;

    // Takes the grid's focused medium (kFocused) or moves the focus back or on and takes that one; opens it
    // unless it is the one shown. 0 when there is none, its local file is gone, or its type has no pane.
    BOOL OpenMedia(int which);
    // Stops the pane's media; in the cloud library the size slider is disabled and the thumbnail loader
    // resumes.
    void CloseMedia();
    // Sets the missing bit of the grid item shown (the cloud reported it missing or incomplete).
    void MarkViewedMediaMissing();
    // While the pane shows the medium: turns the picture (false when it does not show it or leaves the turn
    // to the caller), or opens its file again (after the file was turned).
    bool RotateShownMedia(std::int64_t mediaId, bool counterClockwise);
    void ReopenShownMedia(std::int64_t mediaId);

    std::int64_t ShownMediaId() const { return m_mediaId; }
    GridPosition ShownPosition() const { return m_position; }
    int BarHeight() const { return m_barHeight; }
    // The pane's window, or null.
    CWnd* PaneWindow() const;
    ISingleMediaPane* Pane() const { return m_pane.get(); }
    int PaneType() const { return m_paneType; }

    // Escape pressed over the view or its pane closes the view, as its close button does.
    BOOL PreTranslateMessage(MSG* msg) override;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnOpenFocusedMedia(WPARAM, LPARAM);
    afx_msg void OnPrevious();
    afx_msg void OnNext();
    afx_msg void OnCloseView();
    DECLARE_MESSAGE_MAP()

  private:
    CMediaGridView* Grid() const { return m_grid; }
    CRect PaneRect() const;
    // Makes the pane for the type unless the shown one is of that type; false when none can be made.
    bool EnsurePane(int mediaType);
    void DropPane();
    void OpenInPane();
    void FailAndClose();

    IMediaBrowserHost& m_host;
    CTagModel& m_model;
    CMediaGridView* m_grid;
    std::int64_t m_mediaId = 0;
    int m_scene = 0;
    GridPosition m_position{};
    int m_barHeight = 0;
    std::unique_ptr<ISingleMediaPane> m_pane;
    int m_paneType = -1;
};
