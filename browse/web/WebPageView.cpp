/*
 * Hosts an HTML view inside a child window and turns its events into messages to the owner.
 * OnCreate makes the host and wires the events, so the window must exist before Navigate is
 * called. Titles and history states go out only while m_notifyOwner is set and the owner window
 * still exists.
 */
#include "browse/web/WebPageView.h"

#include <chrono>

#include "browse/web/WebMessages.h"

namespace {

constexpr std::chrono::milliseconds kHistoryStepDeadline{1000};

}  // namespace

BEGIN_MESSAGE_MAP(CWebPageView, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

BOOL CWebPageView::CreateIn(CWnd* parent, const RECT& rect, UINT id) {
    return CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

int CWebPageView::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    m_ownerWnd = ::GetParent(m_hWnd);
    HtmlViewHost::PageEvents events;
    events.loaded = [this](bool loaded) {
        if (loaded) SendTitle(Url());
        OnDocumentComplete(loaded);
    };
    // Navigations the page starts itself (links, scripts) announce their address too.
    events.started = [this](const std::string& url) {
        // Navigate has already told the title for its own address. Clearing the remembered address
        // afterwards lets a later start to that same address, made by the page, be announced.
        if (url != m_navigatingTo) SendTitle("Loading " + url);
        m_navigatingTo.clear();
    };
    events.history = [this](bool canGoBack, bool canGoForward) {
        SendNavState(kPageViewBack, canGoBack);
        SendNavState(kPageViewForward, canGoForward);
    };
    // Asked once, at window creation; a later change of the answer has no effect.
    if (TakesContextMenu()) events.contextMenu = [this] { OnContextMenuRequested(); };
    m_host = std::make_unique<HtmlViewHost>(m_hWnd, m_ownerWnd, std::move(events), m_makeView);
    return 0;
}

int CWebPageView::Navigate(const std::string& url) {
    const std::string target = url.empty() ? "about:blank" : url;
    SendTitle("Loading " + target);
    // Set before the host navigates, because the started event compares against it.
    m_navigatingTo = target;
    m_host->Navigate(target);
    SetFocus();
    return 1;
}

void CWebPageView::GoBack() {
    RunHistoryStep("history.back()");
}

void CWebPageView::GoForward() {
    RunHistoryStep("history.forward()");
}

std::string CWebPageView::Url() const {
    // Empty until OnCreate has stored the host.
    return m_host ? m_host->View().Url() : std::string();
}

void CWebPageView::RunHistoryStep(const char* script) {
    // The history moves through the page's own script; its result is ignored, so a step that fails
    // goes unnoticed here.
    if (m_host) m_host->View().Evaluate(script, kHistoryStepDeadline);
}

void CWebPageView::SendTitle(const std::string& text) const {
    // Sent, so the temporary text outlives the owner's copy of it.
    if (m_notifyOwner && ::IsWindow(m_ownerWnd)) {
        ::SendMessageA(m_ownerWnd, WM_PAGEVIEW_SET_TITLE, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

void CWebPageView::SendNavState(LPARAM command, bool enable) const {
    if (m_notifyOwner && ::IsWindow(m_ownerWnd)) {
        ::SendMessageA(m_ownerWnd, WM_PAGEVIEW_NAV_STATE, enable ? 1 : 0, command);
    }
}

void CWebPageView::OnSize(UINT type, int width, int height) {
    CWnd::OnSize(type, width, height);
    if (m_host) m_host->UpdatePlacement();
}

int CWebPageView::OnMouseActivate(CWnd* top, UINT hitTest, UINT message) {
    const int answer = CWnd::OnMouseActivate(top, hitTest, message);
    // A click in the page brings the keyboard focus here, unless the base class answered that the
    // click must not activate the window.
    if (answer != MA_NOACTIVATE && answer != MA_NOACTIVATEANDEAT) SetFocus();
    return answer;
}
