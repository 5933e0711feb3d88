// The "Refining..." strip shown under the edit view while the refine worker decodes a large photo, and the
// wait that runs it: the main frame is disabled and only paint messages are handled until the load is done.
#pragma once

#include <functional>

#include "platform/ui/Afx.h"

class CRefiningWnd : public CWnd {
  public:
    static constexpr int kWidth = 128;
    static constexpr int kBottomGap = 26;  // from the view's bottom edge to the strip's bottom
    static constexpr int kHeight = 26;
    static constexpr BYTE kAlpha = 200;
    static constexpr COLORREF kBackground = RGB(66, 130, 75);

    CRefiningWnd();
    ~CRefiningWnd() override;

    // The strip's rectangle, centred under the view's window rectangle.
    static RECT PlaceUnder(const RECT& view);
    // A visible layered popup at the rectangle; FALSE when it cannot be made.
    BOOL Create(CWnd* parent, const RECT& rect);

  protected:
    afx_msg void OnPaint();
    afx_msg int OnMouseActivate(CWnd* topLevel, UINT hitTest, UINT message);
    afx_msg void OnActivateApp(BOOL active, DWORD threadId);
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

  private:
    CFont m_font;
};

// Shows the strip under the owner view and handles only paint messages until `done` answers true; then
// enables the main frame again and gives the focus back to the view.
void ShowRefiningWindow(HWND owner, const std::function<bool()>& done);
