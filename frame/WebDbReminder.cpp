/*
 * Keeps a changed flag and the popup that announces it. SetDirty makes the popup when the flag is
 * set and drops it when cleared, while Show only hides or reshows an existing one. Both position
 * it through Place, which needs m_popup to be filled.
 */
#include "frame/WebDbReminder.h"

#include "shell/popups/TipPopupWnd.h"

CWebDbReminder::CWebDbReminder(CWnd& frame) : m_frame(frame) {}

CWebDbReminder::~CWebDbReminder() {
    if (m_popup && m_popup->GetSafeHwnd()) m_popup->DestroyWindow();
}

void CWebDbReminder::Place(POINT anchor) {
    CRect own;
    m_popup->GetWindowRect(&own);
    // The popup grows upwards from the anchor: with anchor.y 700 and a height of 30, its top lands
    // at 670.
    m_popup->SetWindowPos(nullptr, anchor.x, anchor.y - own.Height(), 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CWebDbReminder::SetDirty(bool dirty, bool cloudShown, POINT anchor) {
    if (!cloudShown) return;
    m_dirty = dirty;
    if (!dirty) {
        if (m_popup && m_popup->GetSafeHwnd()) m_popup->DestroyWindow();
        m_popup.reset();
        return;
    }
    if (!m_popup) {
        auto popup = std::make_unique<CTipPopupWnd>();
        popup->m_clickable = TRUE;
        if (!popup->LoadImage("zemupdatewebdb") ||
            !popup->Create(0, 0, &m_frame, m_frame.GetSafeHwnd(), WS_EX_LAYERED, WS_POPUP | WS_CHILD, FALSE))
            return;
        popup->SetTipText(kText);
        // Stored only after the image and the window both succeeded; on a failure m_popup stays
        // empty and the next dirty call tries again.
        m_popup = std::move(popup);
        Place(anchor);
    }
    m_popup->ShowBalloon();
}

void CWebDbReminder::Show(bool show, POINT anchor) {
    if (!m_popup || !m_popup->GetSafeHwnd()) return;
    if (!show) {
        m_popup->ShowWindow(SW_HIDE);
        return;
    }
    if (!m_popup->IsWindowVisible()) Place(anchor);
    m_popup->ShowBalloon();
}
