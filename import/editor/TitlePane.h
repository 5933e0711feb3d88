// The editor's floating title pane: it shows one tool at a time beside the image edit view, with the tool's
// title, its panel and the command buttons close (101), apply (102), cancel (103), save (104) and reload
// from the file (105).
#pragma once

#include <memory>
#include <string>

#include "import/editor/ToolPanelHost.h"
#include "shell/skin/SkinWnd.h"

class CToolPanel;

class CEditTitlePane : public CSkinWnd {
  public:
    enum Command : int { kClose = 101, kApply = 102, kCancel = 103, kSave = 104, kReload = 105 };
    static constexpr int kChromeHeight = 112;  // the title bar and the command bar around a panel

    explicit CEditTitlePane(IEditToolPane& pane);
    ~CEditTitlePane() override;

    // A hidden layered popup owned by the edit pane, 240 of 255 opaque; a pane that cannot be made is
    // destroyed again.
    BOOL CreateFor(CWnd* owner);

    // Opens the tool beside the view (x its left edge, y its bottom edge, screen coordinates); the current
    // tool or 0 closes the tool instead.
    void SelectTool(int viewLeft, int viewBottom, int tool);

    int CurrentTool() const { return m_tool; }
    CToolPanel* Panel() const { return m_panel.get(); }
    const std::string& Title() const { return m_title; }
    const RECT& PanelRect() const { return m_panelRect; }

    // The tool's title and its panel's height.
    static const char* ToolTitle(int tool);
    static int PanelHeight(int tool);

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnActivateApp(BOOL active, DWORD threadId);
    afx_msg void OnCloseTool();
    afx_msg void OnApplyTool();
    afx_msg void OnCancelTool();
    afx_msg void OnSaveTool();
    afx_msg void OnReloadTool();
    DECLARE_MESSAGE_MAP()

  private:
    std::unique_ptr<CToolPanel> MakePanel(int tool);
    void SendToPanel(UINT message);

    IEditToolPane& m_pane;
    std::unique_ptr<CToolPanel> m_panel;
    int m_tool = kEditToolNone;
    RECT m_panelRect{0, 0, 0, 0};
    std::string m_title;
    std::unique_ptr<CFont> m_font;
};
