// The skinned drop-down list: an owner-drawn combo box with a skinned drop button, a dark background, light
// text, optional item images and, in back mode, a skinned field background that stretches with the control.
// Without an owner-draw style it keeps the plain combo box's look and behaviour.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "media/image/ImgBlock.h"
#include "platform/ui/AfxControls.h"

class CGraphCombo : public CComboBox {
  public:
    // The record every item added with AddString carries (the item data points at it).
    struct ItemRecord {
        std::unique_ptr<CImgBlock> image;
        ULONG_PTR reserved = 0;
    };

    CGraphCombo() = default;
    ~CGraphCombo() override;

    // Loads "btndrop_normal.bi", "_down.bi", "_highlight.bi" (and in back mode "btndrop_back_normal.bi",
    // "_back_highlight.bi", "_back_down.bi") from the folder.
    void LoadSkin(const char* folder);
    int AddString(LPCSTR text);
    // Gives item `index` its image.
    void SetItemImage(int index, std::unique_ptr<CImgBlock> image);
    // 0 when item 0 has no record; else deletes item 0 with its record and image; 1.
    int RemoveFirstItem();
    void FitDroppedWidth(LPCSTR text);
    void SetEditFont(std::unique_ptr<CFont> font);
    virtual void DrawFace(HDC dc);
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
    void MeasureItem(LPMEASUREITEMSTRUCT measureItem) override;
    void PreSubclassWindow() override;

    bool IsSkinned() const { return m_skinned; }
    int ButtonState() const { return m_buttonState; }

    BOOL m_buttonFrame = TRUE;
    BOOL m_subclassList = FALSE;
    int m_options = 0;  // bit 0: back mode, set before LoadSkin
    COLORREF m_selectionColour = 0;
    COLORREF m_bkColour = 0x45403E;
    COLORREF m_textColour = 0xFFFFFF;
    COLORREF m_frameColour = 0x706D6B;
    int m_listItemHeight = 16;

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    bool BackMode() const { return m_options & 1; }
    void SetButtonState(int state);
    void DrawItemText(HDC dc, const std::string& text, RECT area, COLORREF colour);
    HFONT TextFont();

    enum { kNormal, kHighlight, kDown };
    std::array<std::unique_ptr<CImgBlock>, 3> m_drop;
    std::array<std::unique_ptr<CImgBlock>, 3> m_back;           // as loaded
    std::array<std::unique_ptr<CImgBlock>, 3> m_backStretched;  // at the current width
    int m_buttonWidth = 0, m_buttonHeight = 0;
    bool m_skinned = false;
    int m_buttonState = 0;
    std::unique_ptr<CFont> m_editFont;
    std::vector<std::unique_ptr<ItemRecord>> m_records;
};
