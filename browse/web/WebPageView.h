// A child window showing one web page through the HTML view, which can tell its owner (the window it was
// made in) the page's title text and whether back and forward are possible.
#pragma once

#include <memory>
#include <string>

#include "browse/web/HtmlViewHost.h"
#include "platform/ui/Afx.h"

class CWebPageView : public CWnd {
  public:
    CWebPageView() = default;
    // The view shows its pages through the HTML view the maker makes.
    explicit CWebPageView(HtmlViewHost::ViewMaker makeView) : m_makeView(std::move(makeView)) {}

    // A visible child of the parent at the rectangle; the parent becomes the owner.
    BOOL CreateIn(CWnd* parent, const RECT& rect, UINT id);
    // An empty url opens "about:blank"; the view then takes the keyboard focus. Always 1.
    int Navigate(const std::string& url);
    void GoBack();
    void GoForward();
    std::string Url() const;
    HtmlViewHost* Host() const { return m_host.get(); }

    // When set, the owner is sent WM_PAGEVIEW_SET_TITLE ("Loading " + address, then the address).
    BOOL m_notifyOwner = FALSE;

  protected:
    // The main document finished loading (true) or failed; after the title is told.
    virtual void OnDocumentComplete(bool /*loaded*/) {}
    // True when the view takes the page's context menu requests (OnContextMenuRequested then runs).
    virtual bool TakesContextMenu() const { return false; }
    virtual void OnContextMenuRequested() {}

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int width, int height);
    afx_msg int OnMouseActivate(CWnd* top, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

  private:
    void SendTitle(const std::string& text) const;
    // command: kPageViewBack or kPageViewForward.
    void SendNavState(LPARAM command, bool enable) const;
    void RunHistoryStep(const char* script);

    HtmlViewHost::ViewMaker m_makeView = &platform::ui::CreateHtmlView;
    HWND m_ownerWnd = nullptr;
    // The address our own Navigate announced already, so its start is not announced twice.
    std::string m_navigatingTo;
    std::unique_ptr<HtmlViewHost> m_host;
};
