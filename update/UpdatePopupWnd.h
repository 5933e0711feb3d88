// The common part of the update check window and the patch window (skin container "updatetips"): the title
// in the dark strip, a status line on the grey body, the busy animation, the Stop button (command 101), top
// corners rounded, dragged by any point, run modally and layered over the main frame.
#pragma once

#include <memory>
#include <string>

#include "shell/popups/TipPopupWnd.h"
#include "shell/skin/GraphStatic.h"
#include "shell/skin/SkinPopupWnd.h"

class CUpdatePopupWnd : public CSkinPopupWnd {
  public:
    static constexpr UINT kStopCommand = 101;

    const std::string& Title() const { return m_title; }
    std::string StatusText() const;

  protected:
    // statusRect and animationAt in window coordinates; titleRect where the title is drawn.
    CUpdatePopupWnd(std::string title, CRect titleRect, CRect statusRect, CPoint animationAt);

    // Makes the status line and the animation; false when one cannot be made.
    bool CreateParts(const char* statusText);
    void SetStatusText(const char* text);
    // Modal over the owner, centred on it, kept on the screen: the end code.
    int RunCentred(CWnd* owner, int width, BYTE alpha);

    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

    std::string m_title;

  private:
    CRect m_titleRect;
    CRect m_statusRect;
    CPoint m_animationAt;
    CFont m_titleFont;
    CGraphStatic m_status;
    CTipPopupWnd m_animation;
};
