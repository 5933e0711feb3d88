// The resize tool's panel: the new pixel size as free width and height, as 75, 50 or 25 % of the current
// size, or from a list of common sizes by the longer side; the title pane's apply command resizes the photo.
#pragma once

#include <array>
#include <memory>

#include "import/editor/NumberEdit.h"
#include "import/editor/ToolPanel.h"

class CGraphTextButton;

class CResizePanel : public CToolPanel {
  public:
    static constexpr int kManualId = 256;  // then 257 "75%", 258 "50%", 259 "25%"
    static constexpr int kResizeToId = 260;
    static constexpr int kWidthEditId = 512;
    static constexpr int kHeightEditId = 513;

    explicit CResizePanel(IEditToolPane& pane);
    ~CResizePanel() override;

    CNumberEdit& WidthEdit() { return m_width; }
    CNumberEdit& HeightEdit() { return m_height; }
    CGraphTextButton* Radio(int id) const;
    int ReferenceWidth() const { return m_refWidth; }
    int ReferenceHeight() const { return m_refHeight; }

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnRadio(UINT id);
    afx_msg void OnListChoice();
    afx_msg LRESULT OnReset(WPARAM, LPARAM);
    afx_msg LRESULT OnApply(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    void PaintExtras(CDC& dc) override;

  private:
    CGraphTextButton* AddRadio(int id, const char* text, const RECT& rect);
    void AddNumberEdit(CNumberEdit& edit, int id, const RECT& rect);
    void OnNumberTyped(int id);
    void FillFromView();
    void FillSizeList();
    void CheckOnly(int id);
    void ShowSize(int width, int height);
    bool IsChecked(int id) const;

    int m_refWidth = 1;
    int m_refHeight = 1;
    std::array<std::unique_ptr<CGraphTextButton>, 5> m_radios;
    CNumberEdit m_width;
    CNumberEdit m_height;
};
