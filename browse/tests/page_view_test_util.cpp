/*
 * Runs a test's action inside a popup's modal loop: ActWhileUp parks both in globals and starts a
 * timer, whose callback reads them until StopActing clears them.
 */
#include "browse/tests/page_view_test_util.h"

namespace webtest {
namespace {

std::function<void(TestPageViewWnd&)> gAction;
TestPageViewWnd* gPopup = nullptr;

void CALLBACK RunAction(HWND, UINT, UINT_PTR timer, DWORD) {
    // Timers repeat, so this one ends before the action, which may pump messages itself.
    KillTimer(nullptr, timer);
    if (gPopup && gPopup->GetSafeHwnd()) gAction(*gPopup);
}

}  // namespace

BEGIN_MESSAGE_MAP(TestPageViewWnd, CPageViewWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

int TestPageViewWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CPageViewWnd::OnCreate(cs) == -1) return -1;
    m_view = std::make_unique<CWebPageView>();
    if (!m_view->CreateIn(this, PageRect(), 1000)) return -1;
    // Read once here: set notifyOwner before the popup is created.
    m_view->m_notifyOwner = notifyOwner;
    return 0;
}

void ActWhileUp(TestPageViewWnd& popup, std::function<void(TestPageViewWnd&)> action) {
    gPopup = &popup;
    gAction = std::move(action);
    SetTimer(nullptr, 0, 50, RunAction);
}

void StopActing() {
    gPopup = nullptr;
    gAction = nullptr;
}

}  // namespace webtest
