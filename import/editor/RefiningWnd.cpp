/*
 * Blocks the caller until a condition holds, while keeping the windows painted. ShowRefiningWindow
 * disables the main frame, places the strip over the owner and alternates between pumping messages
 * and a short sleep. The strip paints itself and refuses activation by mouse.
 */
#include "import/editor/RefiningWnd.h"

#include <chrono>
#include <thread>

#include "shell/skin/SkinFonts.h"

namespace {
constexpr int kFontHeight = -14;
constexpr COLORREF kTextColour = RGB(255, 255, 255);
constexpr auto kPoll = std::chrono::milliseconds(10);

// Removes every waiting message of the thread and handles only the repaints.
void PumpPaintsOnly() {
    MSG message{};
    while (::PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        // Dispatching is also what ends the loop: PeekMessage does not remove a WM_PAINT until the
        // window's update region has been validated.
        if (message.message == WM_PAINT) ::DispatchMessage(&message);
    }
}
}  // namespace

BEGIN_MESSAGE_MAP(CRefiningWnd, CWnd)
ON_WM_PAINT()
ON_WM_MOUSEACTIVATE()
AFX_ENTRY(WM_ACTIVATEAPP, ShowCall, OnActivateApp)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CRefiningWnd::CRefiningWnd() {
    const LOGFONTA font = VerdanaFont(kFontHeight, FW_BOLD);
    m_font.CreateFontIndirect(&font);
}

CRefiningWnd::~CRefiningWnd() {
    DestroyWindow();
}

RECT CRefiningWnd::PlaceUnder(const RECT& view) {
    // For a view from 0 to 800 across and 0 to 600 down, the strip spans 336 to 464 and 548 to
    // 574.
    const int left = view.left + ((view.right - view.left) - kWidth) / 2;
    const int bottom = view.bottom - kBottomGap;
    return RECT{left, bottom - kHeight, left + kWidth, bottom};
}

BOOL CRefiningWnd::Create(CWnd* parent, const RECT& rect) {
    const char* windowClass = AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_WAIT), nullptr, nullptr);
    if (!CreateEx(WS_EX_LAYERED | WS_EX_NOACTIVATE, windowClass, "", WS_POPUP | WS_VISIBLE, rect, parent, 0))
        return FALSE;
    ::SetLayeredWindowAttributes(m_hWnd, 0, kAlpha, LWA_ALPHA);
    return TRUE;
}

void CRefiningWnd::OnPaint() {
    CPaintDC paint(this);
    RECT client{};
    GetClientRect(&client);
    CBrush background(kBackground);
    ::FillRect(paint.m_hDC, &client, static_cast<HBRUSH>(background.m_hObject));
    const HGDIOBJ before = paint.SelectObject(&m_font);
    paint.SetTextColor(kTextColour);
    paint.SetBkMode(TRANSPARENT);
    paint.DrawText("Refining...", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    ::SelectObject(paint.m_hDC, before);
}

int CRefiningWnd::OnMouseActivate(CWnd*, UINT, UINT) {
    return MA_NOACTIVATE;
}

void CRefiningWnd::OnActivateApp(BOOL active, DWORD) {
    if (!active) return;
    if (CWnd* frame = AfxGetMainWnd()) ::BringWindowToTop(frame->m_hWnd);
    // Takes the mouse capture and the wait cursor again when the application becomes active, since
    // switching away can lose both.
    SetCapture();
    ::SetCursor(LoadCursor(nullptr, IDC_WAIT));
}

void ShowRefiningWindow(HWND owner, const std::function<bool()>& done) {
    CWnd* frame = AfxGetMainWnd();
    if (frame) frame->EnableWindow(FALSE);
    RECT view{};
    if (owner) ::GetWindowRect(owner, &view);
    CRefiningWnd strip;
    // Without an owner no strip is made, but the wait below still runs, so later uses check the
    // window handle.
    if (owner) strip.Create(CWnd::FromHandle(owner), CRefiningWnd::PlaceUnder(view));
    if (strip.m_hWnd) strip.SetCapture();
    const HCURSOR previous = ::SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // The condition is tested before the first pump, so work that is already finished causes no
    // delay.
    while (!done()) {
        PumpPaintsOnly();
        std::this_thread::sleep_for(kPoll);
    }
    if (strip.m_hWnd) ::ReleaseCapture();
    ::SetCursor(previous ? previous : LoadCursor(nullptr, IDC_ARROW));
    // The frame is enabled before SetFocus, because a window inside a disabled parent cannot
    // receive the focus.
    if (frame) frame->EnableWindow(TRUE);
    if (owner) ::SetFocus(owner);
}
