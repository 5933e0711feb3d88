// The framework's control classes and what they share with their parents: button styles and messages,
// owner drawing (WM_DRAWITEM, WM_MEASUREITEM), messages reflected from a parent back to the control that
// sent them (ON_..._REFLECT entries), and dialog-style keyboard navigation over a window's children.
#pragma once

#include <string>

#include "platform/base/MessageBox.h"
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

// ---- Edit styles, messages and notifications --------------------------------------------------------------
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L

#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_GETRECT 0x00B2
#define EM_SCROLLCARET 0x00B7
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_SETREADONLY 0x00CF
#define EM_GETLIMITTEXT 0x00D5

#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501

#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303

// ---- Static styles and notifications ----------------------------------------------------------------------
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_OWNERDRAW 0x0000000DL
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L
#define SS_ENDELLIPSIS 0x00004000L
#define SS_PATHELLIPSIS 0x00008000L

#define STN_CLICKED 0
#define STN_DBLCLK 1

// ---- Scroll bars ------------------------------------------------------------------------------------------
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L

#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_GETRANGE 0x00E3
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

// The scroll information of a scroll bar control (SB_CTL) or of a window's own bars (SB_HORZ, SB_VERT: kept
// only, there is no non-client area to draw them in). The position stays within nMin .. nMax - nPage + 1.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos);

// ---- Combo boxes ------------------------------------------------------------------------------------------
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L

#define CB_ERR (-1)
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDCONTROLRECT 0x0152
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158
#define CB_GETDROPPEDWIDTH 0x015F
#define CB_SETDROPPEDWIDTH 0x0160

#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

#define ODS_COMBOBOXEDIT 0x1000
#define SM_CXEDGE 45

struct COMBOBOXINFO {
    DWORD cbSize;
    RECT rcItem;
    RECT rcButton;
    DWORD stateButton;
    HWND hwndCombo;
    HWND hwndItem;
    HWND hwndList;
};
using PCOMBOBOXINFO = COMBOBOXINFO*;
BOOL GetComboBoxInfo(HWND combo, PCOMBOBOXINFO info);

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

// Registers the control window classes ("Button", "Edit", "Static", the tooltip); done by the framework
// before it makes windows.
void RegisterControlClasses();
void RegisterEditClass();
void RegisterStaticClass();
void RegisterToolTipClass();
void RegisterScrollBarClass();
void RegisterComboBoxClasses();

}  // namespace platform::ui

// The text clipboard of the process (the display's own clipboard is not reached yet).
namespace platform::ui {
void SetClipboardText(const std::string& text);
std::string GetClipboardText();
// How many times MessageBeep has sounded (what tests can observe of it).
int BeepCount();
}  // namespace platform::ui
// The warning beep: counted (BeepCount); the display is not asked to sound it yet.
BOOL MessageBeep(UINT type);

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
// A control its parent asks to draw itself: the reflected WM_DRAWITEM reaches DrawItem.
class COwnerDrawControl : public CWnd {
  public:
    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem) {}
    // Sizes an item of an owner-drawn list; called from the parent's reflected WM_MEASUREITEM.
    virtual void MeasureItem(LPMEASUREITEMSTRUCT measureItem) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  protected:
    // Makes the control window of a class of the window layer as a child of the parent.
    BOOL CreateControl(LPCSTR className, LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
};

class CButton : public COwnerDrawControl {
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
};

// A text field ("Edit" class) of UTF-8 text. Positions are byte offsets on character boundaries. WM_CHAR
// carries a Unicode code point. The parent hears EN_UPDATE and EN_CHANGE after each change and gives the
// colours through WM_CTLCOLOREDIT (WM_CTLCOLORSTATIC when read-only or disabled).
class CEdit : public CWnd {
  public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    void SetSel(int start, int end, BOOL noScroll = FALSE) {
        ::SendMessageA(m_hWnd, EM_SETSEL, static_cast<WPARAM>(start), end);
    }
    void GetSel(int& start, int& end) const;
    void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE) {
        ::SendMessageA(m_hWnd, EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
    }
    void SetLimitText(UINT max) { ::SendMessageA(m_hWnd, EM_LIMITTEXT, max, 0); }
    void LimitText(int max = 0) { SetLimitText(static_cast<UINT>(max)); }
    UINT GetLimitText() const { return static_cast<UINT>(::SendMessageA(m_hWnd, EM_GETLIMITTEXT, 0, 0)); }
    BOOL SetReadOnly(BOOL readOnly = TRUE) {
        return static_cast<BOOL>(::SendMessageA(m_hWnd, EM_SETREADONLY, readOnly, 0));
    }
    BOOL GetModify() const { return static_cast<BOOL>(::SendMessageA(m_hWnd, EM_GETMODIFY, 0, 0)); }
    void SetModify(BOOL modified = TRUE) { ::SendMessageA(m_hWnd, EM_SETMODIFY, modified, 0); }
    void Cut() { ::SendMessageA(m_hWnd, WM_CUT, 0, 0); }
    void Copy() { ::SendMessageA(m_hWnd, WM_COPY, 0, 0); }
    void Paste() { ::SendMessageA(m_hWnd, WM_PASTE, 0, 0); }
    void Clear() { ::SendMessageA(m_hWnd, WM_CLEAR, 0, 0); }
};

// A text or owner-drawn label ("Static" class). With SS_NOTIFY a click reaches the parent as STN_CLICKED
// (STN_DBLCLK for a double click); an owner-drawn static asks for its face with WM_DRAWITEM.
class CStatic : public COwnerDrawControl {
  public:
    BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    using CWnd::Create;
};

// ---- Tooltips ---------------------------------------------------------------------------------------------
#define TOOLTIPS_CLASS "tooltips_class32"

#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
#define TTS_BALLOON 0x40

#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_SUBCLASS 0x0010
#define TTF_TRACK 0x0020
#define TTF_ABSOLUTE 0x0080
#define TTF_TRANSPARENT 0x0100

#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_ADDTOOL (WM_USER + 4)
#define TTM_DELTOOL (WM_USER + 5)
#define TTM_NEWTOOLRECT (WM_USER + 6)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLINFO (WM_USER + 8)
#define TTM_GETTEXT (WM_USER + 11)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_TRACKACTIVATE (WM_USER + 17)
#define TTM_TRACKPOSITION (WM_USER + 18)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_POP (WM_USER + 28)
#define TTM_UPDATETIPTEXT (WM_USER + 12)

#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

struct TOOLINFOA {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPSTR lpszText;
    LPARAM lParam;
    void* lpReserved;
};
using TOOLINFO = TOOLINFOA;
using LPTOOLINFOA = TOOLINFOA*;

// The tooltip window ("tooltips_class32"): a topmost popup painted by the layer. Tools are windows
// (TTF_IDISHWND) or rectangles of a window; a tip shows after the pointer rests on a tool for the initial
// delay (500 ms) and goes after the auto-pop delay (5 s), on a click or when the pointer leaves. Tracking
// tools (TTF_TRACK) show at the TTM_TRACKPOSITION point while TTM_TRACKACTIVATE keeps them on.
class CToolTipCtrl : public CWnd {
  public:
    BOOL Create(CWnd* parent, DWORD style = 0);
    using CWnd::Create;
    BOOL AddTool(CWnd* tool, LPCSTR text, const RECT* rect = nullptr, UINT_PTR id = 0);
    void DelTool(CWnd* tool, UINT_PTR id = 0);
    void UpdateTipText(LPCSTR text, CWnd* tool, UINT_PTR id = 0);
    void Activate(BOOL active) { ::SendMessageA(m_hWnd, TTM_ACTIVATE, active, 0); }
    void SetDelayTime(DWORD which, int ms) { ::SendMessageA(m_hWnd, TTM_SETDELAYTIME, which, ms); }
    int GetToolCount() const { return static_cast<int>(::SendMessageA(m_hWnd, TTM_GETTOOLCOUNT, 0, 0)); }
    // The text of a tool ("" when there is none).
    std::string GetText(CWnd* tool, UINT_PTR id = 0) const;
    void Pop() { ::SendMessageA(m_hWnd, TTM_POP, 0, 0); }
};

// A scroll bar control ("ScrollBar" class, SBS_HORZ or SBS_VERT): a trough and a thumb. Clicks beside the
// thumb page, dragging it tracks; the parent hears WM_HSCROLL / WM_VSCROLL with the control as lParam.
class CScrollBar : public CWnd {
  public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;
    BOOL SetScrollInfo(LPCSCROLLINFO info, BOOL redraw = TRUE) {
        ::SetScrollInfo(m_hWnd, SB_CTL, info, redraw);
        return TRUE;
    }
    BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) const {
        info->cbSize = sizeof(SCROLLINFO);
        info->fMask = mask;
        return ::GetScrollInfo(m_hWnd, SB_CTL, info);
    }
    int SetScrollPos(int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, pos, redraw); }
    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE) {
        ::SetScrollRange(m_hWnd, SB_CTL, minPos, maxPos, redraw);
    }
    void GetScrollRange(LPINT minPos, LPINT maxPos) const {
        ::GetScrollRange(m_hWnd, SB_CTL, minPos, maxPos);
    }
};

// A drop-down list ("ComboBox" class; CBS_DROPDOWNLIST, also for the other kinds, which have no edit field
// here): a selection field and a list that drops below it as a popup. The parent hears CBN_DROPDOWN,
// CBN_SELENDOK / CBN_SELENDCANCEL, CBN_SELCHANGE and CBN_CLOSEUP. Owner-drawn combo boxes
// (CBS_OWNERDRAWFIXED) have their items measured (WM_MEASUREITEM) and drawn (WM_DRAWITEM) by the control.
class CComboBox : public COwnerDrawControl {
  public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;
    int AddString(LPCSTR text) { return Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }
    int InsertString(int index, LPCSTR text) {
        return Send(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    }
    int DeleteString(UINT index) { return Send(CB_DELETESTRING, index, 0); }
    void ResetContent() { Send(CB_RESETCONTENT, 0, 0); }
    int GetCount() const { return Send(CB_GETCOUNT, 0, 0); }
    int GetCurSel() const { return Send(CB_GETCURSEL, 0, 0); }
    int SetCurSel(int index) { return Send(CB_SETCURSEL, static_cast<WPARAM>(index), 0); }
    DWORD_PTR GetItemData(int index) const {
        return static_cast<DWORD_PTR>(::SendMessageA(m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    }
    int SetItemData(int index, DWORD_PTR data) {
        return Send(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
    }
    std::string GetLBText(int index) const;
    int FindStringExact(int start, LPCSTR text) const {
        return Send(CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text));
    }
    int SetItemHeight(int index, UINT height) {
        return Send(CB_SETITEMHEIGHT, static_cast<WPARAM>(index), height);
    }
    int GetItemHeight(int index) const { return Send(CB_GETITEMHEIGHT, static_cast<WPARAM>(index), 0); }
    void ShowDropDown(BOOL show = TRUE) { Send(CB_SHOWDROPDOWN, show, 0); }
    BOOL GetDroppedState() const { return Send(CB_GETDROPPEDSTATE, 0, 0); }
    int SetDroppedWidth(UINT width) { return Send(CB_SETDROPPEDWIDTH, width, 0); }
    int GetDroppedWidth() const { return Send(CB_GETDROPPEDWIDTH, 0, 0); }

  private:
    int Send(UINT message, WPARAM wParam, LPARAM lParam) const {
        return static_cast<int>(::SendMessageA(m_hWnd, message, wParam, lParam));
    }
};
