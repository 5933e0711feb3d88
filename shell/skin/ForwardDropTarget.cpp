// CForwardDropTarget: each drag-and-drop call becomes a message sent to the target window.
#include "shell/skin/ForwardDropTarget.h"

// Any earlier registration is given up first, even if the new one then fails. m_hWnd is set only
// on success, so Revoke acts only on a window that was registered.
BOOL CForwardDropTarget::Register(CWnd* window) {
    if (!window || !window->m_hWnd) return FALSE;
    Revoke();
    if (RegisterDragDrop(window->m_hWnd, this) != S_OK) return FALSE;
    m_hWnd = window->m_hWnd;
    return TRUE;
}

void CForwardDropTarget::Revoke() {
    if (m_hWnd) RevokeDragDrop(m_hWnd);
    m_hWnd = nullptr;
}

CPoint CForwardDropTarget::ClientPoint(POINTL screen) const {
    POINT p{screen.x, screen.y};
    ScreenToClient(m_hWnd, &p);
    return CPoint(p.x, p.y);
}

HRESULT CForwardDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
    // DragOver is not passed the data object, so the pointer is kept until DragLeave or Drop. No
    // reference is added here.
    m_data = data;
    // SendMessageA returns only after the window has handled the message, so a pointer to this
    // local is valid for that long and must not be kept by the handler.
    COleDropInfo info;
    info.m_pDataObject = data;
    info.m_dwKeyState = keyState;
    info.m_point = ClientPoint(point);
    *effect = static_cast<DWORD>(SendMessageA(m_hWnd, WM_FWD_DRAGENTER, reinterpret_cast<WPARAM>(&info), 0));
    return S_OK;
}

HRESULT CForwardDropTarget::DragOver(DWORD keyState, POINTL point, DWORD* effect) {
    COleDropInfo info;
    info.m_pDataObject = m_data;
    info.m_dwKeyState = keyState;
    info.m_point = ClientPoint(point);
    *effect = static_cast<DWORD>(SendMessageA(m_hWnd, WM_FWD_DRAGOVER, reinterpret_cast<WPARAM>(&info), 0));
    return S_OK;
}

HRESULT CForwardDropTarget::DragLeave() {
    m_data = nullptr;
    SendMessageA(m_hWnd, WM_FWD_DRAGLEAVE, 0, 0);
    return S_OK;
}

HRESULT CForwardDropTarget::Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
    m_data = nullptr;
    COleDropInfo info;
    info.m_pDataObject = data;
    // Both fields start with the effects the caller passed in.
    info.m_dropEffect = *effect;
    info.m_dropEffectList = *effect;
    info.m_point = ClientPoint(point);
    // The extended drop first; -1 falls back to the plain one.
    LRESULT result = SendMessageA(m_hWnd, WM_FWD_DROPEX, reinterpret_cast<WPARAM>(&info), 0);
    // The plain drop answers yes or no: zero sets the effect to none, anything else leaves *effect
    // as it came in. The extended drop's answer is itself the effect.
    if (result == -1) {
        info.m_dropEffectList = DROPEFFECT_NONE;
        result = SendMessageA(m_hWnd, WM_FWD_DROP, reinterpret_cast<WPARAM>(&info), 0);
        if (!result) *effect = DROPEFFECT_NONE;
    } else {
        *effect = static_cast<DWORD>(result);
    }
    return S_OK;
}
