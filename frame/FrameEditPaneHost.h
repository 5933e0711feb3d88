// The main frame's side of the edit pane and its image edit view: the size slider as the photo's zoom, the
// status texts and the browse panes.
#pragma once

#include "import/editor/EditPaneHost.h"

class CMyFrameWnd;

class CFrameEditPaneHost final : public IEditPaneHost {
  public:
    explicit CFrameEditPaneHost(CMyFrameWnd& frame) : m_frame(frame) {}

    CWnd* FrameWindow() override;
    const MediaObjectMaker& MediaObjects() override;
    CWnd* SingleBrowserWindow() override;
    CMediaGridView* GetMediaGrid() override;
    CSingleBrowserWnd* GetSingleBrowser() override;
    CDateListView* GetDateListView() override;
    CTagNavList* GetTagNavList() override;
    void EnableSizeSlider(bool enable) override;
    void SetZoomSliderRange(bool recompute) override;
    void SetZoomSliderPosition(int percent) override;
    void ShowMediumStatus(const CMedia& medium) override;
    void RefreshLibraryTotals() override;
    void PauseGridThumbLoading(bool pause) override;
    void ForwardMediaCommand(UINT commandId) override;
    const cloud::ui::CloudTransfers& Transfers() override;

  private:
    CMyFrameWnd& m_frame;
};
