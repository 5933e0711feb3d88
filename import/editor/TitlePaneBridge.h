// The title pane's and the tool panels' way into the edit pane and its image edit view: the panels set
// their values here, and each preview or queued adjustment hands them to the view first.
#pragma once

#include "import/editor/ToolPanelHost.h"

class CEditPane;
class CImageEditView;

class CEditPaneToolBridge : public IEditToolPane, public IEditToolView {
  public:
    explicit CEditPaneToolBridge(CEditPane& pane);

    // ---- IEditToolPane ----
    IEditToolView* ToolView() override { return this; }
    CWnd* PaneWindow() override;
    void EnableZoomControls(bool on) override;
    void CloseTitlePane() override;
    bool SaveEditedPhoto() override;

    // ---- IEditToolView ----
    EditAdjustments& Adjustments() override { return m_values; }
    void PreviewOperation(int code) override;
    void QueueOperation() override;
    void ApplyEdits() override;
    void CancelEdits() override;
    void ReloadFromFile() override;
    void SetFitToWindow(bool on) override;
    void BeginSelection(int ratioMode, int ratioWidth, int ratioHeight, bool redEye) override;
    void RemoveSelection() override;
    int ApplyCropOrResize(int width, int height, bool crop) override;
    int ImageWidth() const override;
    int ImageHeight() const override;
    int64_t MediaId() const override;

  private:
    CImageEditView& View() const;
    // The panels' values become the view's.
    void HandValuesToView();

    CEditPane& m_pane;
    EditAdjustments m_values;
};
