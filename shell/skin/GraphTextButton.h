// A dialog's push button, auto check box or auto radio button turned into an owner-drawn button with a light
// gradient face (or skin images), an optional icon and its window text.
#pragma once

#include <memory>

#include "shell/skin/GraphButton.h"

// Posted to the other radio buttons of a group when one becomes checked.
inline constexpr UINT WM_TEXTBUTTON_UNCHECK = WM_USER + 500;

class CGraphTextButton : public CGraphButton {
  public:
    enum Kind { kPush = 0, kCheckBox = 2, kRadio = 4 };

    CGraphTextButton();

    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
    // Takes the kind from the style and makes the button owner-drawn (creation and subclassing alike).
    void PreSubclassWindow() override;

    int GetKind() const { return m_kind; }
    void SetIcon(std::unique_ptr<CImgBlock> icon) { m_icon = std::move(icon); }

    BOOL m_drawText = TRUE;
    BOOL m_centredText = FALSE;
    COLORREF m_faceColour;
    COLORREF m_textColour;

  protected:
    afx_msg LRESULT OnSetCheck(WPARAM checked, LPARAM);
    afx_msg LRESULT OnUncheck(WPARAM, LPARAM);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

    void DrawPlainFace(HDC dc, const RECT& item);
    void DrawText(HDC dc, RECT area, UINT format);

    int m_kind = kPush;
    std::unique_ptr<CImgBlock> m_icon;
};
