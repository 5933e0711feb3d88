// The base of the editor's tool panels: a plain child window of the title pane in the tool colour with
// white one-line texts in Verdana, which forwards left-button presses to the title pane (the user drags the
// title pane by any point of a panel) and brings the edit pane to the top when the program is activated.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "import/editor/ToolPanelHost.h"
#include "platform/ui/Afx.h"
#include "platform/ui/AfxGdi.h"
#include "shell/skin/GraphCombo.h"
#include "shell/skin/SkinSlider.h"

inline constexpr COLORREF kToolPanelBackground = RGB(77, 79, 83);
inline constexpr COLORREF kToolPanelText = RGB(255, 255, 255);

// Weights of the panels' fonts.
enum PanelFontWeight : int { kFontNormal = 0, kFontMedium = 500, kFontBold = 700 };

// A "Verdana" font of height -12 at the weight (ClearType-natural quality, Swiss family).
std::unique_ptr<CFont> MakePanelFont(int weight);

class CToolPanel : public CWnd {
  public:
    explicit CToolPanel(IEditToolPane& pane) : m_pane(pane) {}

    ~CToolPanel() override;

    // A visible child of the title pane at the rectangle.
    BOOL CreatePanel(CWnd* titlePane, const RECT& rect);
    // The panel's slider with that control id, or null.
    CSkinSlider* Slider(int id) const;
    // The panel's skinned drop-down list, or null.
    CGraphCombo* List() const { return m_list.get(); }

    static constexpr int kListId = 1;

  protected:
    // A text the panel paints: white, transparent, in the font of the weight.
    struct PanelText {
        RECT rect;
        std::string text;
        int weight;
        UINT format;
    };
    static constexpr UINT kOneLine = DT_SINGLELINE | DT_VCENTER;

    void AddText(const RECT& rect, std::string text, int weight, UINT format = kOneLine);
    // The panel's font of that weight, made on first use.
    CFont* Font(int weight);
    // A skinned slider of the skin images `images` at (x, y) with their size; null when it cannot be made.
    CSkinSlider* AddSlider(int id, const char* images, int x, int y, int minimum, int maximum, int position);
    // The skinned drop-down list (owner-drawn fixed items with strings and scroll bars, medium font) at the
    // rectangle, which includes the dropped list; null when it cannot be made.
    CGraphCombo* AddList(const RECT& rect);
    // Every entry of the list removed.
    void ClearList();
    // The panel's slider behind a scroll message's bar, or null.
    CSkinSlider* SliderOf(const CScrollBar* bar) const;
    IEditToolView* View() { return m_pane.ToolView(); }
    IEditToolPane& Pane() { return m_pane; }
    // Draws what the panel adds on top of its texts.
    virtual void PaintExtras(CDC&) {}

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnActivateApp(BOOL active, DWORD threadId);
    DECLARE_MESSAGE_MAP()

  private:
    IEditToolPane& m_pane;
    std::vector<PanelText> m_texts;
    std::vector<std::unique_ptr<CSkinSlider>> m_sliders;
    std::unique_ptr<CGraphCombo> m_list;
    std::unique_ptr<CFont> m_normal, m_medium, m_bold;
};
