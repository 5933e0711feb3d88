#include "shell/skin/SkinPopupWnd.h"

#include "platform/ui/AfxControls.h"

BOOL CDimOverlayWnd::CreateOver(HWND owner, COLORREF colour, BYTE alpha) {
    RECT r{};
    ::GetWindowRect(owner, &r);
    LPCSTR cls = AfxRegisterWndClass(0, LoadCursorA(nullptr, IDC_WAIT),
                                     static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
    if (!CreateEx(WS_EX_LAYERED, cls, "", WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left,
                  r.bottom - r.top, owner, nullptr))
        return FALSE;
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (::GetWindowRgn(owner, region) != RGN_ERROR)
        ::SetWindowRgn(m_hWnd, region, TRUE);  // the window owns it from here
    else
        DeleteObject(region);
    // Without a colour key flag only the alpha applies; the colour is kept with it.
    ::SetLayeredWindowAttributes(m_hWnd, colour, alpha, LWA_ALPHA);
    EnableWindow(FALSE);
    return TRUE;
}

BEGIN_MESSAGE_MAP(CSkinPopupWnd, CSkinWnd)
AFX_ENTRY(WM_ACTIVATEAPP, ShowCall, OnActivateApp)
END_MESSAGE_MAP()

CSkinPopupWnd::~CSkinPopupWnd() {
    HideOwnerOverlay();
}

void CSkinPopupWnd::ShowOwnerOverlay() {
    if (m_overlay || !m_owner || !m_owner->m_hWnd || !m_owner->IsWindowVisible()) return;
    auto overlay = std::make_unique<CDimOverlayWnd>();
    if (overlay->CreateOver(m_owner->m_hWnd, m_overlayColour, m_overlayAlpha)) m_overlay = std::move(overlay);
}

void CSkinPopupWnd::HideOwnerOverlay() {
    m_overlay.reset();  // its window goes with it
}

int CSkinPopupWnd::DoModalLayered(CWnd* owner, int x, int y, int width, int height, BOOL withOverlay,
                                  BYTE alpha) {
    return RunModal(owner, x, y, width, height, withOverlay, true, alpha);
}

int CSkinPopupWnd::DoModal(CWnd* owner, int x, int y, int width, int height, BOOL withOverlay) {
    return RunModal(owner, x, y, width, height, withOverlay, false, 255);
}

int CSkinPopupWnd::RunModal(CWnd* owner, int x, int y, int width, int height, BOOL withOverlay, bool layered,
                            BYTE alpha) {
    if (!owner || !owner->m_hWnd) return -1;
    m_owner = owner;
    // An owner that an outer modal loop disabled stays disabled when this popup ends.
    const bool ownerWasEnabled = owner->IsWindowEnabled();
    if (withOverlay) ShowOwnerOverlay();
    if (width == -1) width = SkinWidth();
    if (height == -1) height = SkinHeight();
    const BOOL created = layered
                             ? CreateLayeredAt(x, y, owner, x + width, y + height)
                             : CreateAt(x, y, owner, WS_POPUP | WS_CHILD | WS_VISIBLE, x + width, y + height);
    int result = -1;
    if (created && m_hWnd) {
        if (layered) ::SetLayeredWindowAttributes(m_hWnd, 0, alpha, LWA_ALPHA);
        owner->EnableWindow(FALSE);
        EnableWindow(TRUE);
        // A box the popup focused when it was made (a login window's e-mail) keeps the focus, so that what
        // the user types first reaches it.
        if (!::IsChild(m_hWnd, ::GetFocus())) SetFocus();
        m_nModalResult = -1;
        result = RunModalLoop();
    }
    HideOwnerOverlay();
    if (ownerWasEnabled) owner->EnableWindow(TRUE);
    if (owner->m_hWnd) owner->SetFocus();
    DestroyWindow();
    m_owner = nullptr;
    return result;
}

BOOL CSkinPopupWnd::PreTranslateMessage(MSG* msg) {
    if (CSkinWnd::PreTranslateMessage(msg)) return TRUE;
    // Dialog keys on the popup's controls (frames keep no modal state of their own here).
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
    return ::IsDialogMessageA(m_hWnd, msg);
}
