// The main frame's centre pane (the browser's background colour where nothing covers it): it holds the media
// browser host over its whole area; the frame's first category switch fills it.
#pragma once

#include <memory>

#include "platform/ui/Afx.h"

class CMediaBrowserWnd;
class IGridHost;
class IMediaBrowserHost;

class CCentreHostWnd : public CWnd {
  public:
    // host and gridHost: the hosts of the browser host and of its grid, for the pane's life.
    CCentreHostWnd(IMediaBrowserHost& host, IGridHost& gridHost);
    ~CCentreHostWnd() override;

    // A visible child of the parent at the rectangle, with the browser host inside when it can be made;
    // FALSE when the pane itself cannot be.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);
    CMediaBrowserWnd* Browser() const { return m_browser.get(); }

  protected:
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

  private:
    IMediaBrowserHost& m_host;
    IGridHost& m_gridHost;
    std::unique_ptr<CMediaBrowserWnd> m_browser;
};
