// CMenu: a menu handle with the object's MeasureItem and DrawItem behind its owner-drawn items.
#include "platform/ui/AfxMenus.h"

#include "platform/ui/Afx.h"

// Holds one menu handle and sends the measuring and drawing of its items to this object while it
// is held. Both creators pass their new handle to Attach, which takes a handle only when none is
// held, then installs the painter. Destruction destroys whatever handle is still held, so a handle
// given up through Detach survives the object.
CMenu::~CMenu() {
    DestroyMenu();
}

void CMenu::InstallPainter() {
    platform::ui::SetMenuItemPainter(m_hMenu, {[this](MEASUREITEMSTRUCT* m) { MeasureItem(m); },
                                               [this](DRAWITEMSTRUCT* d) { DrawItem(d); }});
}

BOOL CMenu::CreatePopupMenu() {
    return Attach(::CreatePopupMenu());
}

BOOL CMenu::CreateMenu() {
    return Attach(::CreateMenu());
}

BOOL CMenu::DestroyMenu() {
    if (!m_hMenu) return FALSE;
    const BOOL ok = ::DestroyMenu(m_hMenu);
    m_hMenu = nullptr;
    return ok;
}

BOOL CMenu::Attach(HMENU menu) {
    if (m_hMenu || !::IsMenu(menu)) return FALSE;
    m_hMenu = menu;
    InstallPainter();
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU menu = m_hMenu;
    // The installed callbacks capture this, so empty ones replace them before the handle leaves.
    if (menu) platform::ui::SetMenuItemPainter(menu, {});
    m_hMenu = nullptr;
    return menu;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* ignored) {
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, ignored);
}

BOOL CMenu::TrackPopupMenuEx(UINT flags, int x, int y, CWnd* owner, LPTPMPARAMS params) {
    return ::TrackPopupMenuEx(m_hMenu, flags, x, y, owner ? owner->m_hWnd : nullptr, params);
}
