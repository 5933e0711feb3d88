// The application framework the programs derive from: CWinApp with its message pump and idle time, CWnd with
// message maps that bind window messages, command ids and notifications to member handlers, CFrameWnd and
// the modal CDialog. Message maps are static tables built by the BEGIN_MESSAGE_MAP / ON_... / END_MESSAGE_MAP
// macros; each entry holds a typed thunk that unpacks the message into the handler's parameters.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AfxGdi.h"
#include "platform/ui/AfxTypes.h"
#include "platform/ui/WinGdi.h"
#include "platform/ui/WinUser.h"

#define afx_msg

class CCmdTarget;
class CWnd;
class CScrollBar;

namespace platform::ui::afx {

// One message on its way to a handler.
struct Call {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT id;
    LRESULT* result;
};
using Thunk = void (*)(CCmdTarget* target, const Call& call);

CWnd* WndFromParam(WPARAM value);
CWnd* WndFromParam(LPARAM value);
CDC* DcFromParam(WPARAM value);
bool WindowsPreTranslate(MSG* msg);

}  // namespace platform::ui::afx

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;  // command or notification code
    UINT nID;
    UINT nLastID;
    platform::ui::afx::Thunk thunk;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                     \
  protected:                                      \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)          \
    const AFX_MSGMAP* theClass::GetMessageMap() const { \
        return GetThisMessageMap();                     \
    }                                                   \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {   \
        using ThisClass [[maybe_unused]] = theClass;    \
        using TheBaseClass = baseClass;                 \
        static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                          \
    { 0, 0, 0, 0, nullptr }                                                        \
    }                                                                              \
    ;                                                                              \
    static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, &entries[0]}; \
    return &map;                                                                   \
    }

namespace platform::ui::afx {

template <class T, auto F>
void VoidCall(CCmdTarget* t, const Call&) {
    (static_cast<T*>(t)->*F)();
}
template <class T, auto F>
void MessageCall(CCmdTarget* t, const Call& c) {
    *c.result = (static_cast<T*>(t)->*F)(c.wParam, c.lParam);
}
template <class T, auto F>
void CreateCall(CCmdTarget* t, const Call& c) {
    *c.result = (static_cast<T*>(t)->*F)(reinterpret_cast<LPCREATESTRUCT>(c.lParam));
}
template <class T, auto F>
void SizeCall(CCmdTarget* t, const Call& c) {
    (static_cast<T*>(t)->*F)(static_cast<UINT>(c.wParam), static_cast<short>(LOWORD(c.lParam)),
                             static_cast<short>(HIWORD(c.lParam)));
}
template <class T, auto F>
void MoveCall(CCmdTarget* t, const Call& c) {
    (static_cast<T*>(t)->*F)(GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam));
}
template <class T, auto F>
void TimerCall(CCmdTarget* t, const Call& c) {
    (static_cast<T*>(t)->*F)(static_cast<UINT_PTR>(c.wParam));
}
template <class T, auto F>
void MouseCall(CCmdTarget* t, const Call& c) {
    (static_cast<T*>(t)->*F)(static_cast<UINT>(c.wParam), CPoint(c.lParam));
}
template <class T, auto F>
void WheelCall(CCmdTarget* t, const Call& c) {
    *c.result = (static_cast<T*>(t)->*F)(GET_KEYSTATE_WPARAM(c.wParam), GET_WHEEL_DELTA_WPARAM(c.wParam),
                                         CPoint(c.lParam));
}
template <class T, auto F>
void KeyCall(CCmdTarget* t, const Call& c) {
    (static_cast<T*>(t)->*F)(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));
}
template <class T, auto F>
void WndCall(CCmdTarget* t, const Call& c) {
    (static_cast<T*>(t)->*F)(WndFromParam(c.wParam));
}
template <class T, auto F>
void CaptureCall(CCmdTarget* t, const Call& c) {
    (static_cast<T*>(t)->*F)(WndFromParam(c.lParam));
}
template <class T, auto F>
void EraseCall(CCmdTarget* t, const Call& c) {
    *c.result = (static_cast<T*>(t)->*F)(DcFromParam(c.wParam));
}
template <class T, auto F>
void SetCursorCall(CCmdTarget* t, const Call& c) {
    *c.result = (static_cast<T*>(t)->*F)(WndFromParam(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));
}
template <class T, auto F>
void ShowCall(CCmdTarget* t, const Call& c) {
    (static_cast<T*>(t)->*F)(static_cast<BOOL>(c.wParam), static_cast<UINT>(c.lParam));
}
template <class T, auto F>
void ScrollCall(CCmdTarget* t, const Call& c) {
    (static_cast<T*>(t)->*F)(LOWORD(c.wParam), HIWORD(c.wParam),
                             reinterpret_cast<CScrollBar*>(WndFromParam(c.lParam)));
}
template <class T, auto F>
void ActivateCall(CCmdTarget* t, const Call& c) {
    (static_cast<T*>(t)->*F)(LOWORD(c.wParam), WndFromParam(c.lParam), HIWORD(c.wParam));
}
template <class T, auto F>
void BoolCall(CCmdTarget* t, const Call& c) {
    (static_cast<T*>(t)->*F)(static_cast<BOOL>(c.wParam));
}
template <class T, auto F>
void WindowPosCall(CCmdTarget* t, const Call& c) {
    (static_cast<T*>(t)->*F)(reinterpret_cast<WINDOWPOS*>(c.lParam));
}
template <class T, auto F>
void MinMaxCall(CCmdTarget* t, const Call& c) {
    (static_cast<T*>(t)->*F)(reinterpret_cast<MINMAXINFO*>(c.lParam));
}
template <class T, auto F>
void ContextMenuCall(CCmdTarget* t, const Call& c) {
    (static_cast<T*>(t)->*F)(WndFromParam(c.wParam), CPoint(c.lParam));
}
template <class T, auto F>
void HitTestCall(CCmdTarget* t, const Call& c) {
    *c.result = (static_cast<T*>(t)->*F)(CPoint(c.lParam));
}
template <class T, auto F>
void SysCommandCall(CCmdTarget* t, const Call& c) {
    (static_cast<T*>(t)->*F)(static_cast<UINT>(c.wParam), c.lParam);
}
template <class T, auto F>
void MouseActivateCall(CCmdTarget* t, const Call& c) {
    *c.result = (static_cast<T*>(t)->*F)(WndFromParam(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));
}
template <class T, auto F>
void CopyDataCall(CCmdTarget* t, const Call& c) {
    *c.result = (static_cast<T*>(t)->*F)(WndFromParam(c.wParam), reinterpret_cast<COPYDATASTRUCT*>(c.lParam));
}
template <class T, auto F>
void RangeCall(CCmdTarget* t, const Call& c) {
    (static_cast<T*>(t)->*F)(c.id);
}
template <class T, auto F>
void NotifyCall(CCmdTarget* t, const Call& c) {
    (static_cast<T*>(t)->*F)(reinterpret_cast<NMHDR*>(c.lParam), c.result);
}
template <class T, auto F>
void NotifyRangeCall(CCmdTarget* t, const Call& c) {
    (static_cast<T*>(t)->*F)(c.id, reinterpret_cast<NMHDR*>(c.lParam), c.result);
}

}  // namespace platform::ui::afx

#define AFX_ENTRY(msg, thunk, fn) {msg, 0, 0, 0, &::platform::ui::afx::thunk<ThisClass, &ThisClass::fn>},
#define ON_WM_CREATE() AFX_ENTRY(WM_CREATE, CreateCall, OnCreate)
#define ON_WM_DESTROY() AFX_ENTRY(WM_DESTROY, VoidCall, OnDestroy)
#define ON_WM_NCDESTROY() AFX_ENTRY(WM_NCDESTROY, VoidCall, OnNcDestroy)
#define ON_WM_PAINT() AFX_ENTRY(WM_PAINT, VoidCall, OnPaint)
#define ON_WM_CLOSE() AFX_ENTRY(WM_CLOSE, VoidCall, OnClose)
#define ON_WM_SIZE() AFX_ENTRY(WM_SIZE, SizeCall, OnSize)
#define ON_WM_MOVE() AFX_ENTRY(WM_MOVE, MoveCall, OnMove)
#define ON_WM_TIMER() AFX_ENTRY(WM_TIMER, TimerCall, OnTimer)
#define ON_WM_MOUSEMOVE() AFX_ENTRY(WM_MOUSEMOVE, MouseCall, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_ENTRY(WM_LBUTTONDOWN, MouseCall, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_ENTRY(WM_LBUTTONUP, MouseCall, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_ENTRY(WM_LBUTTONDBLCLK, MouseCall, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_ENTRY(WM_RBUTTONDOWN, MouseCall, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_ENTRY(WM_RBUTTONUP, MouseCall, OnRButtonUp)
#define ON_WM_MBUTTONDOWN() AFX_ENTRY(WM_MBUTTONDOWN, MouseCall, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_ENTRY(WM_MBUTTONUP, MouseCall, OnMButtonUp)
#define ON_WM_MOUSEWHEEL() AFX_ENTRY(WM_MOUSEWHEEL, WheelCall, OnMouseWheel)
#define ON_WM_MOUSELEAVE() AFX_ENTRY(WM_MOUSELEAVE, VoidCall, OnMouseLeave)
#define ON_WM_KEYDOWN() AFX_ENTRY(WM_KEYDOWN, KeyCall, OnKeyDown)
#define ON_WM_KEYUP() AFX_ENTRY(WM_KEYUP, KeyCall, OnKeyUp)
#define ON_WM_CHAR() AFX_ENTRY(WM_CHAR, KeyCall, OnChar)
#define ON_WM_SYSKEYDOWN() AFX_ENTRY(WM_SYSKEYDOWN, KeyCall, OnSysKeyDown)
#define ON_WM_SETFOCUS() AFX_ENTRY(WM_SETFOCUS, WndCall, OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_ENTRY(WM_KILLFOCUS, WndCall, OnKillFocus)
#define ON_WM_CAPTURECHANGED() AFX_ENTRY(WM_CAPTURECHANGED, CaptureCall, OnCaptureChanged)
#define ON_WM_ERASEBKGND() AFX_ENTRY(WM_ERASEBKGND, EraseCall, OnEraseBkgnd)
#define ON_WM_SETCURSOR() AFX_ENTRY(WM_SETCURSOR, SetCursorCall, OnSetCursor)
#define ON_WM_SHOWWINDOW() AFX_ENTRY(WM_SHOWWINDOW, ShowCall, OnShowWindow)
#define ON_WM_HSCROLL() AFX_ENTRY(WM_HSCROLL, ScrollCall, OnHScroll)
#define ON_WM_VSCROLL() AFX_ENTRY(WM_VSCROLL, ScrollCall, OnVScroll)
#define ON_WM_ACTIVATE() AFX_ENTRY(WM_ACTIVATE, ActivateCall, OnActivate)
#define ON_WM_ENABLE() AFX_ENTRY(WM_ENABLE, BoolCall, OnEnable)
#define ON_WM_WINDOWPOSCHANGED() AFX_ENTRY(WM_WINDOWPOSCHANGED, WindowPosCall, OnWindowPosChanged)
#define ON_WM_WINDOWPOSCHANGING() AFX_ENTRY(WM_WINDOWPOSCHANGING, WindowPosCall, OnWindowPosChanging)
#define ON_WM_GETMINMAXINFO() AFX_ENTRY(WM_GETMINMAXINFO, MinMaxCall, OnGetMinMaxInfo)
#define ON_WM_CONTEXTMENU() AFX_ENTRY(WM_CONTEXTMENU, ContextMenuCall, OnContextMenu)
#define ON_WM_NCHITTEST() AFX_ENTRY(WM_NCHITTEST, HitTestCall, OnNcHitTest)
#define ON_WM_SYSCOMMAND() AFX_ENTRY(WM_SYSCOMMAND, SysCommandCall, OnSysCommand)
#define ON_WM_MOUSEACTIVATE() AFX_ENTRY(WM_MOUSEACTIVATE, MouseActivateCall, OnMouseActivate)
#define ON_WM_COPYDATA() AFX_ENTRY(WM_COPYDATA, CopyDataCall, OnCopyData)
#define ON_MESSAGE(message, fn) \
    {message, 0, 0, 0, &::platform::ui::afx::MessageCall<ThisClass, &ThisClass::fn>},
#define ON_THREAD_MESSAGE ON_MESSAGE
#define ON_COMMAND(id, fn)                                        \
    {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), \
     &::platform::ui::afx::VoidCall<ThisClass, &ThisClass::fn>},
#define ON_COMMAND_RANGE(id, idLast, fn)                              \
    {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(idLast), \
     &::platform::ui::afx::RangeCall<ThisClass, &ThisClass::fn>},
#define ON_CONTROL(code, id, fn)                                                        \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), \
     &::platform::ui::afx::VoidCall<ThisClass, &ThisClass::fn>},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_NOTIFY(code, id, fn)                                                        \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), \
     &::platform::ui::afx::NotifyCall<ThisClass, &ThisClass::fn>},
#define ON_NOTIFY_RANGE(code, id, idLast, fn)                                              \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(idLast), \
     &::platform::ui::afx::NotifyRangeCall<ThisClass, &ThisClass::fn>},

// Flags of CWnd::RunModalLoop.
#define MLF_NOIDLEMSG 0x0001
#define MLF_NOKICKIDLE 0x0002
#define MLF_SHOWONIDLE 0x0004

class CCmdTarget {
  public:
    virtual ~CCmdTarget() = default;
    // Finds the handler of a command (WM_COMMAND with this id and code) and calls it.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo);

  protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // The first entry along the map chain for this message, code and id; nullptr when none.
    const AFX_MSGMAP_ENTRY* FindEntry(UINT message, UINT code, UINT id) const;
};

class CWnd : public CCmdTarget {
  public:
    HWND m_hWnd = nullptr;

    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    ~CWnd() override;

    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The framework object of a window: its own CWnd, or a temporary wrapper kept until the thread's idle.
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromHandlePermanent(HWND hwnd);
    BOOL Attach(HWND hwnd);
    HWND Detach();

    virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                          int width, int height, HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id, void* context = nullptr);
    virtual BOOL DestroyWindow();
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Called after the window's last message; frames and self-owned windows delete themselves here.
    virtual void PostNcDestroy() {}
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The default handling of the message being handled now.
    LRESULT Default();

    int RunModalLoop(DWORD flags = 0);
    virtual BOOL ContinueModal() { return continueModal_; }
    virtual void EndModalLoop(int result);

    LRESULT SendMessage(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::SendMessageA(m_hWnd, m, w, l); }
    BOOL PostMessage(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::PostMessageA(m_hWnd, m, w, l); }
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE) {
        ::MoveWindow(m_hWnd, x, y, w, h, repaint);
    }
    void MoveWindow(const RECT* r, BOOL repaint = TRUE) {
        MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
    }
    BOOL SetWindowPos(const CWnd* after, int x, int y, int w, int h, UINT flags) {
        return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, w, h, flags);
    }
    void GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
    void GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
    void ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
    void ClientToScreen(LPRECT r) const;
    void ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
    void ScreenToClient(LPRECT r) const;
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(const RECT* r, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, r, erase); }
    void ValidateRect(const RECT* r) { ::ValidateRect(m_hWnd, r); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL RedrawWindow(const RECT* r = nullptr, CRgn* rgn = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
        return ::RedrawWindow(m_hWnd, r, rgn ? static_cast<HRGN>(*rgn) : nullptr, flags);
    }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) {
        return ::SetTimer(m_hWnd, id, elapse, proc);
    }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
    CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    void SetWindowText(LPCSTR text) { ::SetWindowTextA(m_hWnd, text); }
    std::string GetWindowText() const;
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE)); }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    CDC* GetDC();
    int ReleaseDC(CDC* dc);
    void CenterWindow(CWnd* alternateOwner = nullptr);
    void SetFont(CFont* font, BOOL redraw = TRUE) {
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
    }

    // Default handling for the handlers message maps name.
    afx_msg int OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
    afx_msg void OnDestroy() { Default(); }
    afx_msg void OnNcDestroy() { Default(); }
    afx_msg void OnPaint() { Default(); }
    afx_msg void OnClose() { Default(); }
    afx_msg void OnSize(UINT, int, int) { Default(); }
    afx_msg void OnMove(int, int) { Default(); }
    afx_msg void OnTimer(UINT_PTR) { Default(); }
    afx_msg void OnMouseMove(UINT, CPoint) { Default(); }
    afx_msg void OnLButtonDown(UINT, CPoint) { Default(); }
    afx_msg void OnLButtonUp(UINT, CPoint) { Default(); }
    afx_msg void OnLButtonDblClk(UINT, CPoint) { Default(); }
    afx_msg void OnRButtonDown(UINT, CPoint) { Default(); }
    afx_msg void OnRButtonUp(UINT, CPoint) { Default(); }
    afx_msg void OnMButtonDown(UINT, CPoint) { Default(); }
    afx_msg void OnMButtonUp(UINT, CPoint) { Default(); }
    afx_msg BOOL OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
    afx_msg void OnMouseLeave() { Default(); }
    afx_msg void OnKeyDown(UINT, UINT, UINT) { Default(); }
    afx_msg void OnKeyUp(UINT, UINT, UINT) { Default(); }
    afx_msg void OnChar(UINT, UINT, UINT) { Default(); }
    afx_msg void OnSysKeyDown(UINT, UINT, UINT) { Default(); }
    afx_msg void OnSetFocus(CWnd*) { Default(); }
    afx_msg void OnKillFocus(CWnd*) { Default(); }
    afx_msg void OnCaptureChanged(CWnd*) { Default(); }
    afx_msg BOOL OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
    afx_msg BOOL OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
    afx_msg void OnShowWindow(BOOL, UINT) { Default(); }
    afx_msg void OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
    afx_msg void OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
    afx_msg void OnActivate(UINT, CWnd*, BOOL) { Default(); }
    afx_msg void OnEnable(BOOL) { Default(); }
    afx_msg void OnWindowPosChanged(WINDOWPOS*) { Default(); }
    afx_msg void OnWindowPosChanging(WINDOWPOS*) { Default(); }
    afx_msg void OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
    afx_msg void OnContextMenu(CWnd*, CPoint) { Default(); }
    afx_msg LRESULT OnNcHitTest(CPoint) { return Default(); }
    afx_msg void OnSysCommand(UINT, LPARAM) { Default(); }
    afx_msg int OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
    afx_msg BOOL OnCopyData(CWnd*, COPYDATASTRUCT*) { return static_cast<BOOL>(Default()); }

    // Controls (platform/ui/AfxControls.h): an existing window taken over by this object, whose own
    // procedure stays behind the framework's; the messages its parent reflects back to it.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();
    // Called once the object is attached to its window, before the window's next message.
    virtual void PreSubclassWindow() {}
    // A message about this control that its parent received; TRUE when the control handled it.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    const AFX_MSGMAP* GetMessageMap() const override;
    // A parent's message about a child control: the parent's own handler, or the control's OnChildNotify.
    BOOL HandleChildMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    WNDPROC m_pfnSuper = nullptr;  // the class procedure the framework's procedure stands in front of
    int m_nModalResult = -1;

  private:
    friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    bool continueModal_ = false;
};

// CScrollBar is declared with the other controls in platform/ui/AfxControls.h.

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

class CWinThread : public CCmdTarget {
  public:
    CWnd* m_pMainWnd = nullptr;
    MSG m_msgCur{};

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance();
    // The message loop with idle time; returns ExitInstance's code after WM_QUIT.
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual BOOL OnIdle(LONG count);
    virtual BOOL IsIdleMessage(MSG* msg);
    BOOL PumpMessage();
};

class CWinApp : public CWinThread {
  public:
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;
    LPCSTR m_pszAppName = nullptr;
    HINSTANCE m_hInstance = nullptr;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// Runs the application object: InitInstance, then Run when it succeeded; returns the exit code.
int AfxWinMain();
// Pumps one message for a loop of the caller's own (the pattern of long operations on the UI thread).
BOOL AfxPumpMessage();
// Registers a window class with the framework's procedure; returns its generated name.
LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                           HICON icon = nullptr);

class CFrameWnd : public CWnd {
  public:
    static const CRect rectDefault;
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCSTR menuName = nullptr,
                DWORD exStyle = 0, void* context = nullptr);
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    // Frames are made with new and delete themselves after their window is gone.
    void PostNcDestroy() override { delete this; }
};

// One child control of a dialog template: made with its class name, id, text and rectangle (pixels, in the
// dialog's client area). A class the window layer does not know yet becomes a plain window of that name.
struct DialogControl {
    std::string className;
    int id = 0;
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
};

// What a dialog window is made from. Templates come from the current resource module
// (AfxGetResourceHandle); a program or a test may install its own source instead.
struct DialogTemplate {
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    DWORD exStyle = WS_EX_DLGMODALFRAME;
    int x = 0, y = 0, cx = 200, cy = 100;  // pixels; x and y are used when `centered` is false
    bool centered = true;
    std::string caption;
    std::string fontFace;  // empty: the window layer's default font
    int fontSize = 0;      // pixels
    std::vector<DialogControl> controls;
};
using DialogTemplateSource = std::function<std::optional<DialogTemplate>(UINT id)>;
// A null source (the default) reads templates from the current resource module.
void AfxSetDialogTemplateSource(DialogTemplateSource source);
// The module dialogs, strings and accelerators are read from (null until the program sets it).
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
// The template `id` of a loaded resource module, or nothing.
std::optional<DialogTemplate> LoadDialogTemplate(HINSTANCE module, UINT id);
// property sheet: the template `id` from the installed source, else from the current resource module.
std::optional<DialogTemplate> AfxFindDialogTemplate(UINT id);

class CDialog : public CWnd {
  public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr)
        : m_nIDTemplate(templateId), m_pParentWnd(parent) {}
    // Runs the dialog modally over its owner, which is disabled meanwhile; returns the code EndDialog gave,
    // IDCANCEL when it was closed, or -1 when the dialog could not be made.
    virtual INT_PTR DoModal();
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    void EndDialog(int result);
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    BOOL PreTranslateMessage(MSG* msg) override;

  protected:
    afx_msg LRESULT HandleInitDialog(WPARAM, LPARAM);
    afx_msg void OnClose();
    afx_msg void HandleOK() { OnOK(); }
    afx_msg void HandleCancel() { OnCancel(); }
    HWND CreateDialogWindow(const DialogTemplate& tpl, HWND owner);
    // The template's font and child controls, made after the dialog window.
    bool CreateTemplateControls(const DialogTemplate& tpl);

    // An EndDialog from OnInitDialog ends the dialog before its loop starts.
    bool ContinueModalBeforeLoop() const { return !endedEarly_; }

    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;
    bool modal_ = false;
    bool endedEarly_ = false;
    CFont templateFont_;

    DECLARE_MESSAGE_MAP()
};
