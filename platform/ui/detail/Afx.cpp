// The application framework: message-map dispatch, CWnd, the pump and idle time, frames and dialogs.
#include "platform/ui/Afx.h"

#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/ui/AfxControls.h"
#include "platform/ui/detail/State.h"

namespace platform::ui::afx {
namespace {

// Ties window handles to C++ objects and routes messages through the objects' message maps.
// CreateEx binds an object to its window by a creation hook; from then on AfxWndProc finds the
// object, and WindowProc tries OnWndMsg before falling back to DefWindowProc. Handles without an
// object get temporary wrappers, kept per thread and dropped when the thread goes idle. Run and
// RunModalLoop pump messages, offering each one to PreTranslateMessage before it is dispatched.
// Frames and dialogs build on this: a frame passes unhandled commands to the application, and a
// dialog is made from a template and can run its own loop.
thread_local std::unordered_map<HWND, std::unique_ptr<CWnd>> tTempWnds;
thread_local std::unordered_map<HDC, std::unique_ptr<CDC>> tTempDcs;
// The object whose window is being created: CreateEx sets it and HookCreation takes it.
thread_local CWnd* tCreating = nullptr;
thread_local std::vector<MSG> tCurrent;  // messages being handled, innermost last
CWinApp* gApp = nullptr;
DialogTemplateSource gTemplates;

// Reads the object pointer kept in the window's own record. The lock covers only the lookup, so it
// is not held while the object is used.
void* WindowObject(HWND hwnd) {
    std::lock_guard lock(detail::S().mutex);
    detail::Window* w = detail::FindLocked(hwnd);
    return w ? w->framework : nullptr;
}

void SetWindowObject(HWND hwnd, void* object) {
    std::lock_guard lock(detail::S().mutex);
    if (detail::Window* w = detail::FindLocked(hwnd)) w->framework = object;
}

// Installed as the window-gone hook, so a later window with the same handle value does not meet
// the old wrapper.
void ForgetTemporaries(HWND hwnd) {
    tTempWnds.erase(hwnd);
}

void HookCreation(HWND hwnd) {
    // Taking the pointer and clearing it in one step means that child windows created while this
    // one is still being set up are not bound to the same object.
    CWnd* wnd = std::exchange(tCreating, nullptr);
    if (wnd) wnd->SubclassWindow(hwnd);
}

const char* RegisterFrameworkClass(const char* name, UINT style, HCURSOR cursor, HBRUSH background) {
    WNDCLASSA wc{};
    // A class that is already registered is kept as it is; the style, cursor and brush passed here
    // are then ignored.
    if (GetClassInfoA(nullptr, name, &wc)) return name;
    wc.style = style;
    wc.lpfnWndProc = &AfxWndProc;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    RegisterClassA(&wc);
    return name;
}

const char* kWndClass = "AfxWnd";
const char* kFrameClass = "AfxFrameOrView";
const char* kDialogClass = "AfxDialog";

void EnsureClasses() {
    // The static initializer runs once even if several threads arrive together, so callers may
    // call this as often as they like.
    static const bool done = [] {
        detail::SetWindowGoneHook(&ForgetTemporaries);
        platform::ui::RegisterControlClasses();
        RegisterFrameworkClass(kWndClass, CS_DBLCLKS, LoadCursorA(nullptr, IDC_ARROW), nullptr);
        // A class background given as a system color is the color index plus one, which keeps
        // index 0 apart from a null brush.
        RegisterFrameworkClass(kFrameClass, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                               LoadCursorA(nullptr, IDC_ARROW),
                               reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_WINDOW + 1)));
        RegisterFrameworkClass(kDialogClass, CS_DBLCLKS, LoadCursorA(nullptr, IDC_ARROW),
                               reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_BTNFACE + 1)));
        return true;
    }();
    (void)done;
}

}  // namespace

// The window the message is for and its ancestors up to the top-level window look at it first.
bool WindowsPreTranslate(MSG* msg) {
    for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
        if (CWnd* w = CWnd::FromHandlePermanent(h))
            if (w->PreTranslateMessage(msg)) return true;
        // GetParent also returns the owner of a popup, so the walk must stop at the first window
        // that is not a child. Otherwise a dialog's messages would be offered to its owner too.
        if (!(::GetWindowLongPtrA(h, GWL_STYLE) & WS_CHILD)) break;
    }
    return false;
}

namespace {

bool IsInRange(const AFX_MSGMAP_ENTRY& e, UINT id) {
    return id >= e.nID && id <= e.nLastID;
}

}  // namespace

// The result may be a temporary wrapper, so a handler must not keep the pointer after it returns.
CWnd* WndFromParam(WPARAM value) {
    return CWnd::FromHandle(reinterpret_cast<HWND>(value));
}
CWnd* WndFromParam(LPARAM value) {
    return CWnd::FromHandle(reinterpret_cast<HWND>(value));
}
CDC* DcFromParam(WPARAM value) {
    return CDC::FromHandle(reinterpret_cast<HDC>(value));
}

}  // namespace platform::ui::afx

using namespace platform::ui::afx;

// ---- Message maps ----------------------------------------------------------------------------------------

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The null thunk ends the scan in FindEntry, and the null base function in the map ends the
    // chain of classes.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

// Searches the most derived map first and then each base map, so a derived class's entry hides the
// base's. Within one map the first match wins. Commands and notifications must also match the code
// and fall in the id range; other messages match on the number alone.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT message, UINT code, UINT id) const {
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->thunk; ++e) {
            if (e->nMessage != message) continue;
            if (message == WM_COMMAND || message == WM_NOTIFY) {
                if (e->nCode == code && IsInRange(*e, id)) return e;
            } else {
                return e;
            }
        }
    }
    return nullptr;
}

// TRUE means that an entry was found and called. The handler's own result is discarded.
BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void*, void*) {
    const AFX_MSGMAP_ENTRY* e = FindEntry(WM_COMMAND, static_cast<UINT>(code), id);
    if (!e) return FALSE;
    LRESULT ignored = 0;
    e->thunk(this,
             Call{WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)), 0, id, &ignored});
    return TRUE;
}

// ---- CWnd ------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd() {
    // A window whose object goes away goes with it, so no message ever reaches a dead object.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        // Only the object recorded for the window gets here, so dropping a temporary wrapper
        // leaves its window alone. The handle is copied first because WM_NCDESTROY clears m_hWnd
        // through Detach.
        HWND hwnd = m_hWnd;
        ::DestroyWindow(hwnd);
        // If the window outlived the call, its record must still stop pointing at this object.
        if (::IsWindow(hwnd)) Detach();
    }
}

// Returns only an attached object and makes no wrapper, so null means that the framework has no
// object for the window.
CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    return hwnd ? static_cast<CWnd*>(WindowObject(hwnd)) : nullptr;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    if (CWnd* w = FromHandlePermanent(hwnd)) return w;
    if (!::IsWindow(hwnd)) return nullptr;
    // The same handle gives the same wrapper until the thread's next idle pass or the window's
    // end. Callers must look the handle up again after that.
    auto& slot = tTempWnds[hwnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = hwnd;
    }
    return slot.get();
}

// Fails if this object already has a window, since the old window's record would keep pointing
// here. Any temporary wrapper is dropped, because the permanent object now stands for the handle.
BOOL CWnd::Attach(HWND hwnd) {
    if (!hwnd || m_hWnd) return FALSE;
    m_hWnd = hwnd;
    SetWindowObject(hwnd, this);
    tTempWnds.erase(hwnd);
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hwnd = std::exchange(m_hWnd, nullptr);
    // The record is cleared only if it names this object, so detaching a temporary wrapper does
    // not cut off the permanent one.
    if (hwnd && WindowObject(hwnd) == this) SetWindowObject(hwnd, nullptr);
    return hwnd;
}

// Overrides may change any creation parameter here; returning FALSE cancels the creation before
// any window exists.
BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass) cs.lpszClass = kWndClass;
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param) {
    EnsureClasses();
    CREATESTRUCT cs{param,      nullptr,   idOrMenu, parent, height, width, y, x, static_cast<LONG>(style),
                    windowName, className, exStyle};
    if (!PreCreateWindow(cs)) return FALSE;
    // The object must be in place before CreateWindowExA runs, so that it is bound by the hook
    // during creation and not only after the call returns.
    tCreating = this;
    platform::ui::detail::SetCreationHook(&HookCreation);
    HWND hwnd =
        ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                          cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // Cleared here as well, in case creation failed before the hook ran. A leftover pointer would
    // be bound to the next window created on this thread.
    tCreating = nullptr;
    platform::ui::detail::SetCreationHook(nullptr);
    return hwnd != nullptr;
}

// The child id travels in the menu parameter, and the rectangle becomes position and size: left 10
// and right 110 give x 10 and width 100.
BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& r,
                    CWnd* parent, UINT id, LPVOID param) {
    return CreateEx(exStyle, className, windowName, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                    parent ? parent->m_hWnd : nullptr, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                    param);
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void*) {
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::DestroyWindow() {
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

// When m_pfnSuper is set, unhandled messages go to that procedure, so a window keeps its own
// behavior beneath the message map.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Repeats the innermost message on this thread with its original parameters, even if the handler
// changed its copies. Outside any message there is nothing to repeat and the result is 0.
LRESULT CWnd::Default() {
    if (tCurrent.empty()) return 0;
    const MSG m = tCurrent.back();
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

// With lParam 0, a high word of 1 becomes code 0, so one ON_COMMAND entry serves both menu and
// accelerator. A control's code 1 stays 1, because its lParam is the control's handle.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Menus send code 0 and accelerators code 1, neither from a control: both are the plain command.
    const int code = lParam == 0 && HIWORD(wParam) == 1 ? 0 : HIWORD(wParam);
    return OnCmdMsg(LOWORD(wParam), code, nullptr, nullptr);
}

// Code and id are taken from the header, not from wParam. The handler writes its answer through
// result, which OnWndMsg has already set to 0.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (!hdr) return FALSE;
    const AFX_MSGMAP_ENTRY* e = FindEntry(WM_NOTIFY, hdr->code, static_cast<UINT>(hdr->idFrom));
    if (!e) return FALSE;
    e->thunk(this, Call{WM_NOTIFY, static_cast<WPARAM>(hdr->idFrom), lParam, static_cast<UINT>(hdr->idFrom),
                        result});
    return TRUE;
}

// FALSE tells WindowProc to use the default procedure. HandleChildMessage comes first, so a
// message it takes never reaches this window's map. The result is zeroed before a thunk runs, so a
// handler that sets nothing answers 0.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (HandleChildMessage(message, wParam, lParam, result)) return TRUE;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        *result = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        *result = 0;
        return OnNotify(wParam, lParam, result);
    }
    const AFX_MSGMAP_ENTRY* e = FindEntry(message, 0, 0);
    if (!e) return FALSE;
    *result = 0;
    e->thunk(this, Call{message, wParam, lParam, 0, result});
    return TRUE;
}

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (!wnd) return ::DefWindowProcA(hwnd, message, wParam, lParam);
    // Nested sends push their own entry, so after an inner message returns, Default again sees the
    // outer one.
    tCurrent.push_back(MSG{hwnd, message, wParam, lParam, 0, {}});
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);
    tCurrent.pop_back();
    // This is the last message a window gets. Detaching waits until WindowProc has returned, so
    // handlers still have m_hWnd. PostNcDestroy must stay last, since nothing may touch the object
    // after it.
    if (message == WM_NCDESTROY) {
        wnd->Detach();
        // Ends a modal loop whose window was destroyed under it.
        wnd->continueModal_ = false;
        if (gApp && gApp->m_pMainWnd == wnd) {
            gApp->m_pMainWnd = nullptr;
            PostQuitMessage(0);
        }
        wnd->PostNcDestroy();  // may delete the object
    }
    return result;
}

// Idle work runs only while the queue is empty; then messages are handled until it is empty again.
// The result is what EndModalLoop stored in m_nModalResult.
int CWnd::RunModalLoop(DWORD flags) {
    continueModal_ = true;
    bool idle = true;
    bool show = flags & MLF_SHOWONIDLE;
    MSG msg;
    for (;;) {
        // PM_NOREMOVE only looks, so the message stays queued for GetMessageA below.
        while (idle && !::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (show) {
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
                show = false;
            }
            if (!(flags & MLF_NOIDLEMSG) && m_hWnd)
                if (HWND parent = ::GetParent(m_hWnd))
                    ::SendMessageA(parent, WM_ENTERIDLE, 0, reinterpret_cast<LPARAM>(m_hWnd));
            idle = false;
        }
        do {
            // Checked both before waiting and after each dispatch: a handler may have ended the
            // loop or destroyed the window, and GetMessageA could then block with nothing left to
            // wait for.
            if (!ContinueModal() || !m_hWnd) goto done;
            const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
            if (got <= 0) {
                // The application is quitting: the outer loops must see the quit too.
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                m_nModalResult = -1;
                goto done;
            }
            const bool handled =
                AfxGetApp() ? AfxGetApp()->PreTranslateMessage(&msg) : WindowsPreTranslate(&msg);
            if (!handled) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
            if (!ContinueModal() || !m_hWnd) goto done;
            // Paint and timer messages do not start a new idle pass, so a running timer does not
            // cause WM_ENTERIDLE after every tick.
            if (msg.message != WM_PAINT && msg.message != WM_TIMER) idle = true;
        } while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    }
done:
    if (!m_hWnd && continueModal_) m_nModalResult = -1;
    continueModal_ = false;
    return m_nModalResult;
}

void CWnd::EndModalLoop(int result) {
    // The result is stored before the flag drops, and it is stored even when no loop is running.
    m_nModalResult = result;
    if (continueModal_) {
        continueModal_ = false;
        PostMessage(WM_NULL);  // wakes the loop if it is waiting
    }
}

void CWnd::ClientToScreen(LPRECT r) const {
    // The client origin on screen is the offset for the whole rectangle: with the origin at (100,
    // 50), (0, 0, 20, 10) becomes (100, 50, 120, 60).
    POINT p{0, 0};
    ::ClientToScreen(m_hWnd, &p);
    ::OffsetRect(r, p.x, p.y);
}

void CWnd::ScreenToClient(LPRECT r) const {
    POINT p{0, 0};
    ::ScreenToClient(m_hWnd, &p);
    ::OffsetRect(r, p.x, p.y);
}

std::string CWnd::GetWindowText() const {
    const int n = ::GetWindowTextLengthA(m_hWnd);
    // One extra byte holds the terminator: a 4-character title needs a 5-byte buffer. The string
    // is then cut to the length actually copied.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    s.resize(static_cast<size_t>(::GetWindowTextA(m_hWnd, s.data(), n + 1)));
    return s;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
    const DWORD style = GetStyle();
    // Bits are removed before others are added, so a bit named in both ends up set. If nothing
    // changes, the window is not touched and the result is FALSE.
    const DWORD next = (style & ~remove) | add;
    if (style == next) return FALSE;
    ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(next));
    // SetWindowPos is called only for the caller's flags, such as SWP_FRAMECHANGED; position, size
    // and z-order stay as they are.
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

// Works as ModifyStyle does, but on the extended style.
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
    const DWORD style = GetExStyle();
    const DWORD next = (style & ~remove) | add;
    if (style == next) return FALSE;
    ::SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(next));
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

// The wrapper is temporary, but the DC itself is held until ReleaseDC, so each call needs its
// matching release.
CDC* CWnd::GetDC() {
    return CDC::FromHandle(::GetDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* dc) {
    if (!dc) return 0;
    // The handle is copied first because erasing the map entry deletes the wrapper that dc points
    // to.
    HDC hdc = dc->m_hDC;
    tTempDcs.erase(hdc);
    return ::ReleaseDC(m_hWnd, hdc);
}

// Centers on the given window, else on the owner, else on a child's parent. If that window is
// missing, hidden or minimized, the work area is used.
void CWnd::CenterWindow(CWnd* alternateOwner) {
    RECT mine, area;
    GetWindowRect(&mine);
    HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    if (!owner && (GetStyle() & WS_CHILD)) owner = ::GetParent(m_hWnd);
    if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &area);
    } else {
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    }
    const int w = mine.right - mine.left, h = mine.bottom - mine.top;
    // For an area from 0 to 800 and a width of 300, x is (0 + 800 - 300) / 2 = 250.
    POINT p{(area.left + area.right - w) / 2, (area.top + area.bottom - h) / 2};
    // The position was worked out in screen coordinates, but a child is placed relative to its
    // parent's client area.
    if (GetStyle() & WS_CHILD) ::ScreenToClient(::GetParent(m_hWnd), &p);
    ::SetWindowPos(m_hWnd, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- DC wrappers -----------------------------------------------------------------------------------------

CDC* CDC::FromHandle(HDC hdc) {
    if (!hdc) return nullptr;
    // Repeated lookups share one wrapper until OnIdle clears the map.
    auto& slot = tTempDcs[hdc];
    if (!slot) {
        slot = std::make_unique<CDC>();
        slot->m_hDC = hdc;  // not owned: the wrapper never deletes the DC
    }
    return slot.get();
}

// An opaque text call with no characters just fills the rectangle with the background color. That
// color stays set in the DC afterwards.
void CDC::FillSolidRect(const RECT* r, COLORREF color) {
    ::SetBkColor(m_hDC, color);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
}

CBrush* CDC::GetHalftoneBrush() {
    // Made on first use, shared by all callers and never deleted, so callers must not delete it.
    static CBrush* brush = [] {
        WORD rows[8];
        for (int i = 0; i < 8; ++i)
            rows[i] = static_cast<WORD>(0x5555u << (i & 1));
        // Monochrome rows are word aligned, first pixel in the high bit.
        BYTE bits[16];
        // Even rows give 0x55 and odd rows 0xAA in the low byte, which makes a checkerboard of
        // single pixels. The second byte only pads the row to a word.
        for (int i = 0; i < 8; ++i) {
            bits[i * 2] = static_cast<BYTE>(rows[i] & 0xFF);
            bits[i * 2 + 1] = 0;
        }
        CBitmap bitmap;
        bitmap.CreateBitmap(8, 8, 1, 1, bits);
        auto* b = new CBrush;
        b->CreatePatternBrush(&bitmap);
        return b;
    }();
    return brush;
}

// Frames are drawn by inverting, so drawing one a second time removes it. The caller passes the
// previous rectangle and size to have the old frame taken away, or null the first time.
void CDC::DrawDragRect(const RECT* rect, SIZE size, const RECT* rectLast, SIZE sizeLast, CBrush* brush,
                       CBrush* brushLast) {
    if (!brush) brush = GetHalftoneBrush();
    if (!brushLast) brushLast = brush;
    // The frame is the outer rectangle minus the inner one: (0, 0, 100, 50) with size 2 by 2
    // leaves a ring around (2, 2, 98, 48). Intersecting with r keeps the inner part within the
    // outer.
    auto makeFrame = [](const RECT* r, SIZE s, CRgn& out) {
        CRgn outside, inside;
        outside.CreateRectRgnIndirect(r);
        CRect in(*r);
        in.DeflateRect(s.cx, s.cy);
        in.IntersectRect(&in, r);
        inside.CreateRectRgnIndirect(&in);
        // CombineRgn needs an existing region to write into, so an empty one is made first.
        out.CreateRectRgn(0, 0, 0, 0);
        out.CombineRgn(&outside, &inside, RGN_XOR);
    };
    CRgn fresh, last, update;
    makeFrame(rect, size, fresh);
    // The clip region and brush selected below are undone by RestoreDC at the end.
    const int saved = SaveDC();
    // PatBlt covers the whole bounding box, but the clip region limits the change to the frame
    // itself.
    auto invert = [&](CRgn& area, CBrush* with) {
        SelectClipRgn(&area);
        RECT box;
        GetClipBox(&box);
        ::SelectObject(m_hDC, *with);
        PatBlt(box.left, box.top, box.right - box.left, box.bottom - box.top, PATINVERT);
    };
    if (rectLast) {
        makeFrame(rectLast, sizeLast, last);
        if (brush == brushLast) {
            // Pixels in both frames would be inverted twice: only the difference changes.
            update.CreateRectRgn(0, 0, 0, 0);
            update.CombineRgn(&last, &fresh, RGN_XOR);
            invert(update, brush);
        } else {
            // With different brushes the two patterns do not cancel, so the old frame is removed
            // with its own brush before the new one is drawn.
            invert(last, brushLast);
            invert(fresh, brush);
        }
    } else {
        invert(fresh, brush);
    }
    RestoreDC(saved);
}

// BeginPaint and EndPaint are paired by the object's lifetime, so it should live only within one
// WM_PAINT handler.
CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) {
    m_hDC = ::BeginPaint(m_hWnd, &m_ps);
}
CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    m_hDC = nullptr;
}

// A null window gives a DC for the whole screen.
CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
    m_hDC = ::GetDC(m_hWnd);
}
CClientDC::~CClientDC() {
    ::ReleaseDC(m_hWnd, m_hDC);
    m_hDC = nullptr;
}

// ---- Threads and the application -------------------------------------------------------------------------

int CWinThread::ExitInstance() {
    // After WM_QUIT ends the pump, m_msgCur still holds that message, and its wParam is the exit
    // code.
    return static_cast<int>(m_msgCur.wParam);
}

BOOL CWinThread::PreTranslateMessage(MSG* msg) {
    return WindowsPreTranslate(msg);
}

// FALSE means that no more idle work is wanted until another message arrives. Pointers from
// FromHandle end here, at count 0.
BOOL CWinThread::OnIdle(LONG count) {
    if (count == 0) {
        // Temporary wrappers live until the thread has nothing else to do.
        tTempWnds.clear();
        tTempDcs.clear();
    }
    return FALSE;
}

BOOL CWinThread::IsIdleMessage(MSG* msg) {
    static thread_local POINT lastMouse{-1, -1};
    if (msg->message == WM_PAINT || msg->message == WM_NULL) return FALSE;
    if (msg->message == WM_MOUSEMOVE) {
        // A mouse move to the position already seen does not count as activity, so repeated moves
        // do not set off idle work again.
        if (msg->pt.x == lastMouse.x && msg->pt.y == lastMouse.y) return FALSE;
        lastMouse = msg->pt;
    }
    return TRUE;
}

// A message taken by PreTranslateMessage is neither translated nor dispatched, yet the result is
// still TRUE. FALSE ends the caller's loop.
BOOL CWinThread::PumpMessage() {
    if (::GetMessageA(&m_msgCur, nullptr, 0, 0) <= 0) return FALSE;
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

int CWinThread::Run() {
    bool idle = true;
    LONG count = 0;
    for (;;) {
        while (idle && !::PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
            // OnIdle is called with 0, 1, 2 and so on while it returns TRUE and the queue stays
            // empty. The count restarts after a message that IsIdleMessage accepts.
            if (!OnIdle(count++)) idle = false;
        }
        do {
            if (!PumpMessage()) return ExitInstance();
            if (IsIdleMessage(&m_msgCur)) {
                idle = true;
                count = 0;
            }
        } while (::PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
    }
}

CWinApp::CWinApp(LPCSTR appName) : m_pszAppName(appName) {
    gApp = this;
}
CWinApp::~CWinApp() {
    // Cleared only if this object is still the current one, so a later application object stays in
    // place.
    if (gApp == this) gApp = nullptr;
}

CWinApp* AfxGetApp() {
    return gApp;
}
CWnd* AfxGetMainWnd() {
    return gApp ? gApp->m_pMainWnd : nullptr;
}
HINSTANCE AfxGetInstanceHandle() {
    return gApp ? gApp->m_hInstance : nullptr;
}

int AfxWinMain() {
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    // When startup fails, any main window already made is destroyed and the message loop never
    // runs.
    if (!app->InitInstance()) {
        if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}

BOOL AfxPumpMessage() {
    CWinApp* app = AfxGetApp();
    // Going through the application keeps its PreTranslateMessage in the path; without one,
    // messages are dispatched directly.
    if (app) return app->PumpMessage();
    MSG msg;
    if (::GetMessageA(&msg, nullptr, 0, 0) <= 0) return FALSE;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
    return TRUE;
}

LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::unique_ptr<std::string>> names;
    // The name is built from the arguments, so equal arguments give the same class and it is
    // registered once.
    const std::string key = "Afx:" + std::to_string(classStyle) + ":" +
                            std::to_string(reinterpret_cast<ULONG_PTR>(cursor)) + ":" +
                            std::to_string(reinterpret_cast<ULONG_PTR>(background)) + ":" +
                            std::to_string(reinterpret_cast<ULONG_PTR>(icon));
    std::lock_guard lock(mutex);
    auto& name = names[key];
    if (!name) {
        name = std::make_unique<std::string>(key);
        RegisterFrameworkClass(name->c_str(), classStyle, cursor, background);
    }
    // Entries are never removed, so the returned pointer stays valid for later window creation.
    return name->c_str();
}

// ---- Frames ----------------------------------------------------------------------------------------------

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

BOOL CFrameWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                       LPCSTR, DWORD exStyle, void*) {
    EnsureClasses();
    // Only the left edge is tested, and then all four values are replaced. Subtracting would not
    // work for rectDefault, since 0 - CW_USEDEFAULT overflows.
    const bool useDefault = rect.left == CW_USEDEFAULT;
    return CreateEx(exStyle, className ? className : kFrameClass, windowName, style,
                    useDefault ? CW_USEDEFAULT : rect.left, useDefault ? CW_USEDEFAULT : rect.top,
                    useDefault ? CW_USEDEFAULT : rect.right - rect.left,
                    useDefault ? CW_USEDEFAULT : rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                    nullptr);
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra, void* info) {
    // The frame's own maps come first; only a command they do not handle goes on to the
    // application.
    if (CWnd::OnCmdMsg(id, code, extra, info)) return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code, extra, info);
}

// ---- Dialogs ---------------------------------------------------------------------------------------------

void AfxSetDialogTemplateSource(DialogTemplateSource source) {
    gTemplates = std::move(source);
}

namespace {

// A source set by the program replaces resource loading entirely: if it finds nothing, the
// resources are not tried.
std::optional<DialogTemplate> FindDialogTemplate(UINT id) {
    return gTemplates ? gTemplates(id) : LoadDialogTemplate(AfxGetResourceHandle(), id);
}

}  // namespace

// property sheet
std::optional<DialogTemplate> AfxFindDialogTemplate(UINT id) {
    return FindDialogTemplate(id);
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
ON_WM_CLOSE()
ON_COMMAND(IDOK, HandleOK)
ON_COMMAND(IDCANCEL, HandleCancel)
END_MESSAGE_MAP()

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
    // FALSE from OnInitDialog means that it has set the focus itself, so the search below is
    // skipped.
    if (!OnInitDialog()) return FALSE;
    // The first tab stop takes the focus, or the dialog itself.
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        // A control must be a tab stop, visible and enabled to take the focus; hidden or disabled
        // ones are passed over.
        const DWORD style = static_cast<DWORD>(::GetWindowLongPtrA(c, GWL_STYLE));
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) {
            ::SetFocus(c);
            return TRUE;
        }
    }
    ::SetFocus(m_hWnd);
    return TRUE;
}

void CDialog::OnClose() {
    // Closing the window counts as Cancel, so an OnCancel override covers both.
    OnCancel();
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    // Only keys: everything else takes the loop's own way to its window.
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
    // IsDialogMessageA gives the dialog its keyboard handling, such as Tab between controls and
    // Enter or Escape as commands.
    return ::IsDialogMessageA(m_hWnd, msg);
}

HWND CDialog::CreateDialogWindow(const DialogTemplate& tpl, HWND owner) {
    EnsureClasses();
    int x = tpl.x, y = tpl.y;
    if (tpl.centered) {
        RECT area;
        if (owner && ::IsWindowVisible(owner))
            ::GetWindowRect(owner, &area);
        else
            ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        x = (area.left + area.right - tpl.cx) / 2;
        y = (area.top + area.bottom - tpl.cy) / 2;
    }
    // The window is created hidden so that it does not appear before its controls exist; DoModal
    // and Create show it later. As a popup it is owned by the owner window, not placed inside it.
    const DWORD style = (tpl.style | WS_POPUP) & ~(WS_VISIBLE | WS_CHILD);
    if (!CreateEx(tpl.exStyle, kDialogClass, tpl.caption.c_str(), style, x, y, tpl.cx, tpl.cy, owner,
                  nullptr))
        return nullptr;
    if (!CreateTemplateControls(tpl)) {
        // A dialog with only some of its controls is not kept: the window goes too and the caller
        // sees null.
        DestroyWindow();
        return nullptr;
    }
    return m_hWnd;
}

INT_PTR CDialog::DoModal() {
    const std::optional<DialogTemplate> tpl = FindDialogTemplate(m_nIDTemplate);
    if (!tpl) return -1;
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : (AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr);
    // The top-level window must be the one disabled; disabling a child would leave the rest of its
    // frame usable.
    if (owner) owner = ::GetAncestor(owner, GA_ROOT);
    // Remembers whether this call disabled the owner. One that was already disabled, for instance
    // by an outer modal dialog, must stay so afterwards.
    const bool disableOwner = owner && ::IsWindowEnabled(owner);
    if (disableOwner) ::EnableWindow(owner, FALSE);
    // The result if the dialog goes away without EndDialog.
    m_nModalResult = -1;
    modal_ = true;
    endedEarly_ = false;
    if (!CreateDialogWindow(*tpl, owner)) {
        if (disableOwner) ::EnableWindow(owner, TRUE);
        modal_ = false;
        return -1;
    }
    SendMessage(WM_INITDIALOG, 0, 0);
    // OnInitDialog may already have ended the dialog or destroyed it. This must be caught here,
    // because RunModalLoop sets its continue flag to true again.
    if (m_hWnd && ContinueModalBeforeLoop()) {
        ShowWindow(SW_SHOW);
        RunModalLoop(MLF_NOIDLEMSG);
    }
    // The owner is enabled again before the dialog goes, so activation returns to it.
    if (disableOwner) ::EnableWindow(owner, TRUE);
    if (owner && m_hWnd && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(owner);
    // Does nothing if the window is already gone. The result lives in the object, so it can still
    // be returned.
    DestroyWindow();
    modal_ = false;
    return m_nModalResult;
}

void CDialog::EndDialog(int result) {
    // A modal dialog only leaves its loop here and DoModal destroys the window, after enabling the
    // owner. A modeless one has no loop, so its window is destroyed at once.
    if (modal_) {
        endedEarly_ = true;
        EndModalLoop(result);
    } else {
        m_nModalResult = result;
        DestroyWindow();
    }
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    const std::optional<DialogTemplate> tpl = FindDialogTemplate(templateId);
    if (!tpl) return FALSE;
    HWND owner = parent ? ::GetAncestor(parent->m_hWnd, GA_ROOT) : nullptr;
    if (!CreateDialogWindow(*tpl, owner)) return FALSE;
    SendMessage(WM_INITDIALOG, 0, 0);
    // The template's own style is read because CreateDialogWindow removed WS_VISIBLE from the
    // window. Showing it after WM_INITDIALOG means that it first appears already filled in.
    if (tpl->style & WS_VISIBLE) ShowWindow(SW_SHOW);
    return TRUE;
}
