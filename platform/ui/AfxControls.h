// The framework's control classes and what they share with their parents: button styles and messages,
// owner drawing (WM_DRAWITEM, WM_MEASUREITEM), messages reflected from a parent back to the control that
// sent them (ON_..._REFLECT entries), and dialog-style keyboard navigation over a window's children.
#pragma once

#include "platform/ui/Afx.h"

// ---- Button styles, messages and notifications ------------------------------------------------------------
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_OWNERDRAW 0x0000000BL
#define BS_TYPEMASK 0x0000000FL
#define BS_LEFTTEXT 0x00000020L
#define BS_CENTER 0x00000300L
#define BS_PUSHLIKE 0x00001000L
#define BS_MULTILINE 0x00002000L
#define BS_NOTIFY 0x00004000L
#define BS_FLAT 0x00008000L

#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5

#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

// ---- Owner drawing ----------------------------------------------------------------------------------------
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5

#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004

#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
#define ODS_DEFAULT 0x0020
#define ODS_HOTLIGHT 0x0040
#define ODS_NOFOCUSRECT 0x0200

struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

// ---- Dialog navigation ------------------------------------------------------------------------------------
#define WM_CTLCOLORMSGBOX 0x0132
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

// The next (or previous) visible, enabled WS_TABSTOP child of the dialog after `control`, wrapping around;
// the first (last) one when `control` is null. `control` itself when it is the only one; null when none.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The next (or previous) visible, enabled child in the WS_GROUP group of `control`, wrapping within it.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// Dialog-style keyboard handling of a message for the dialog or one of its children: Tab and Shift+Tab
// move over the tab stops, arrows within a group (clicking radio buttons), Enter clicks the focused push
// button or the default one (IDOK when there is none), Escape sends IDCANCEL. A control that asks for the
// key through WM_GETDLGCODE gets it. Every other message for the dialog is translated and dispatched here.
// TRUE when the message was for the dialog.
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
inline constexpr auto& IsDialogMessage = IsDialogMessageA;
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);

namespace platform::ui {

// Registers the control window classes ("Button"); done by the framework before it makes windows.
void RegisterControlClasses();

}  // namespace platform::ui

// ---- Reflected messages -----------------------------------------------------------------------------------
// A parent hands WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, WM_MEASUREITEM, WM_CTLCOLOR*, WM_HSCROLL and WM_VSCROLL
// to the control's OnChildNotify first; a control's map catches them as WM_REFLECT_BASE + the message.
#define WM_REFLECT_BASE 0xBC00
#define WM_CTLCOLOR 0x0019  // every WM_CTLCOLOR* message, in maps only

namespace platform::ui::afx {

template <class T, auto F>
void CtlColorReflectCall(CCmdTarget* t, const Call& c) {
    CDC* dc = DcFromParam(c.wParam);
    HBRUSH brush = (static_cast<T*>(t)->*F)(dc, c.message - WM_CTLCOLORMSGBOX);
    *c.result = reinterpret_cast<LRESULT>(brush);
}
template <class T, auto F>
void ScrollReflectCall(CCmdTarget* t, const Call& c) {
    (static_cast<T*>(t)->*F)(LOWORD(c.wParam), HIWORD(c.wParam));
}
template <class T, auto F>
void CtlColorCall(CCmdTarget* t, const Call& c) {
    HBRUSH brush = (static_cast<T*>(t)->*F)(DcFromParam(c.wParam), WndFromParam(c.lParam),
                                            c.message - WM_CTLCOLORMSGBOX);
    *c.result = reinterpret_cast<LRESULT>(brush);
}
template <class T, auto F>
void DrawItemCall(CCmdTarget* t, const Call& c) {
    (static_cast<T*>(t)->*F)(static_cast<int>(c.wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam));
}
template <class T, auto F>
void MeasureItemCall(CCmdTarget* t, const Call& c) {
    (static_cast<T*>(t)->*F)(static_cast<int>(c.wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam));
}

}  // namespace platform::ui::afx

#define ON_WM_CTLCOLOR_REFLECT() AFX_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR, CtlColorReflectCall, CtlColor)
#define ON_WM_HSCROLL_REFLECT() AFX_ENTRY(WM_REFLECT_BASE + WM_HSCROLL, ScrollReflectCall, HScroll)
#define ON_WM_VSCROLL_REFLECT() AFX_ENTRY(WM_REFLECT_BASE + WM_VSCROLL, ScrollReflectCall, VScroll)
#define ON_CONTROL_REFLECT(code, fn)                                   \
    {WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(code), 0, 0xFFFF, \
     &::platform::ui::afx::VoidCall<ThisClass, &ThisClass::fn>},
#define ON_NOTIFY_REFLECT(code, fn)                                   \
    {WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0xFFFF, \
     &::platform::ui::afx::NotifyCall<ThisClass, &ThisClass::fn>},
// Parent-side entries (a control without its own handling is drawn or coloured by its parent).
#define ON_WM_CTLCOLOR() AFX_ENTRY(WM_CTLCOLOR, CtlColorCall, OnCtlColor)
#define ON_WM_DRAWITEM() AFX_ENTRY(WM_DRAWITEM, DrawItemCall, OnDrawItem)
#define ON_WM_MEASUREITEM() AFX_ENTRY(WM_MEASUREITEM, MeasureItemCall, OnMeasureItem)

// ---- Controls ---------------------------------------------------------------------------------------------

// A button window ("Button" class): push button, check box, radio button or owner-drawn button by its BS_*
// style. Clicks reach the parent as WM_COMMAND with BN_CLICKED (BN_DOUBLECLICKED for owner-drawn and radio
// buttons); an owner-drawn button asks for its face with WM_DRAWITEM, which the parent reflects to DrawItem.
class CButton : public CWnd {
  public:
    BOOL Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    int GetCheck() const { return static_cast<int>(::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0)); }
    void SetCheck(int check) { ::SendMessageA(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(check), 0); }
    UINT GetState() const { return static_cast<UINT>(::SendMessageA(m_hWnd, BM_GETSTATE, 0, 0)); }
    void SetState(BOOL pushed) { ::SendMessageA(m_hWnd, BM_SETSTATE, static_cast<WPARAM>(pushed), 0); }
    UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) {
        ::SendMessageA(m_hWnd, BM_SETSTYLE, style, redraw);
    }

    // Paints an owner-drawn button; called from the parent's reflected WM_DRAWITEM.
    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
