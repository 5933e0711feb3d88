// The skinned popup that frames one web page (container "pageview"): a title line, back, forward and close
// buttons, and a page view filling the skin's page rectangle. A subclass makes the page view in its
// OnCreate (after this class's), sets its notify-owner flag, navigates it and runs the window modally.
#pragma once

#include <memory>
#include <string>

#include "browse/web/WebPageView.h"
#include "shell/skin/SkinPopupWnd.h"

class CPageViewWnd : public CSkinPopupWnd {
  public:
    static constexpr UINT kClose = 101;
    static constexpr UINT kBack = 102;
    static constexpr UINT kForward = 103;

    CPageViewWnd();

    const std::string& Title() const { return m_title; }
    // The page rectangle in window coordinates of the design size.
    const CRect& PageRect() const { return m_pageRect; }
    CWebPageView* PageView() const { return m_view.get(); }
    // The title line's rectangle for a client width.
    static CRect TitleRect(int clientWidth);

  protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg void OnSetFocus(CWnd* previous);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnCloseButton();
    afx_msg void OnBack();
    afx_msg void OnForward();
    afx_msg LRESULT OnMapFailed(WPARAM, LPARAM);
    afx_msg LRESULT OnSetTitle(WPARAM, LPARAM text);
    afx_msg LRESULT OnNavState(WPARAM enable, LPARAM command);
    DECLARE_MESSAGE_MAP()

    std::unique_ptr<CWebPageView> m_view;

  private:
    CFont m_titleFont;
    std::string m_title = "Load ...";
    CRect m_pageRect;
};
