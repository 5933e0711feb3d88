/*
 * Creates the main window and takes it through start-up, tray use and closing. LoadFrame creates
 * it hidden, and OnCreate, which runs inside that call, shows the splash and starts the library;
 * ShowAtStart later shows the window and drops the splash. Size and maximized state come from the
 * UI configuration and are written back in OnClose. The application or its configuration may be
 * absent, so both are tested before use.
 */
#include "shell/frame/MainFrame.h"

#include "platform/ui/Messaging.h"
#include "shell/app/MyApp.h"
#include "shell/app/Splash.h"
#include "shell/app/UIConfig.h"
#include "shell/frame/FrameMetrics.h"

namespace {

constexpr UINT kTitleString = 100;
constexpr COLORREF kBackground = RGB(230, 230, 230);
constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 700;

CUIConfig* Config() {
    CMyApp* app = GetMyApp();
    return app ? app->UIConfig() : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMyFrameWnd, CFrameWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_CLOSE()
ON_WM_GETMINMAXINFO()
ON_COMMAND(kCommandExit, OnExitCommand)
ON_MESSAGE(WM_TRAY_NOTIFY, OnTrayNotify)
ON_MESSAGE(WM_FORWARD_COMMANDLINE, OnForwardCommandLine)
END_MESSAGE_MAP()

CMyFrameWnd::CMyFrameWnd() = default;
CMyFrameWnd::~CMyFrameWnd() = default;

// Returns false when the window cannot be created, which includes a library that fails to start,
// since OnCreate then refuses the creation.
bool CMyFrameWnd::LoadFrame() {
    CMyApp* app = GetMyApp();
    char title[260] = "Vistrelle";
    if (app && app->LoadResString(kTitleString, title)[0] == '\0')
        std::snprintf(title, sizeof title, "Vistrelle");
    // The title is the first line of the string.
    for (char* c = title; *c; ++c) {
        if (*c == '\n') *c = '\0';
        if (!*c) break;
    }
    const CUIConfig* config = Config();
    int width = config && config->m_mainWndWidth > 0 ? config->m_mainWndWidth : kDefaultWidth;
    int height = config && config->m_mainWndHeight > 0 ? config->m_mainWndHeight : kDefaultHeight;
    // A saved size below the tracking minimum is raised to it, so the window does not open smaller
    // than the user could drag it.
    width = std::max(width, kMinTrackWidth);
    height = std::max(height, kMinTrackHeight);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Centres the window, or puts it at 0 when the screen leaves less than 2 pixels over. A width
    // of 1024 on a screen of 1920 leaves 896, so x is 448.
    const int x = screenWidth - width >= 2 ? (screenWidth - width) / 2 : 0;
    const int y = screenHeight - height >= 2 ? (screenHeight - height) / 2 : 0;
    const LPCSTR className =
        AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW));
    return Create(className, title, WS_POPUP | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_SYSMENU,
                  CRect(x, y, x + width, y + height)) != FALSE;
}

int CMyFrameWnd::OnCreate(LPCREATESTRUCT create) {
    if (CFrameWnd::OnCreate(create) == -1) return -1;
    CMyApp* app = GetMyApp();
    if (app && !app->m_trayStart) ShowSplash();
    // Returning -1 makes Windows destroy the new window and fail its creation.
    if (!app || !app->StartLibrary()) return -1;
    return 0;
}

void CMyFrameWnd::ShowSplash() {
    m_splash.reset();
    CMyApp* app = GetMyApp();
    const bool install = app && app->GetCommandLine().install;
    m_splash = std::make_unique<CSplashDlg>(CSplashDlg::kSplashMode);
    m_splash->SetText(install ? "Configuring Vistrelle ..." : "Loading media library ...");
    if (!m_splash->CreateSplash(this)) {
        m_splash.reset();
        return;
    }
    m_splash->ShowWindow(SW_SHOW);
    m_splash->UpdateWindow();
    // StartLibrary follows on this same thread, so the waiting messages are dispatched now to let
    // the splash be drawn first.
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

void CMyFrameWnd::ShowAtStart() {
    CMyApp* app = GetMyApp();
    const CUIConfig* config = Config();
    if (!app || !app->m_trayStart) {
        ShowWindow(config && config->m_mainWndMax ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
        UpdateWindow();
    }
    m_splash.reset();
    MSG msg;
    // The empty body is intended: mouse messages queued during start-up are taken out and thrown
    // away, so clicks made while waiting do not act on the window that has just appeared.
    while (::PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    // After a tray start the window is still hidden, so the flag stays set until OnTrayNotify
    // shows the window and clears it.
    if (app && IsWindowVisible()) app->m_initialViewPending = 0;
}

void CMyFrameWnd::SaveWindowSize() {
    CUIConfig* config = Config();
    // A maximized or minimized window does not have its normal size, so the last saved one is
    // kept.
    if (!config || ::IsZoomed(m_hWnd) || ::IsIconic(m_hWnd)) return;
    CRect window;
    GetWindowRect(&window);
    const CSize size = SavedWindowSize(window);
    config->m_mainWndWidth = size.cx;
    config->m_mainWndHeight = size.cy;
}

void CMyFrameWnd::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kBackground);
}

// Claims the background as erased; OnPaint fills the whole client area itself.
BOOL CMyFrameWnd::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CMyFrameWnd::OnGetMinMaxInfo(MINMAXINFO* info) {
    info->ptMinTrackSize.x = kMinTrackWidth;
    info->ptMinTrackSize.y = kMinTrackHeight;
}

void CMyFrameWnd::OnClose() {
    // Without a tray icon the close box ends the program: hiding the window would leave it unreachable.
    if (CUIConfig* config = Config(); config && IsWindowVisible())
        config->m_mainWndMax = ::IsZoomed(m_hWnd) ? 1 : 0;
    // The size is read from the live window, so this must come before DestroyWindow.
    SaveWindowSize();
    m_splash.reset();
    DestroyWindow();
}

void CMyFrameWnd::OnExitCommand() {
    RequestExit();
    SendMessage(WM_CLOSE);
}

LRESULT CMyFrameWnd::OnTrayNotify(WPARAM, LPARAM lParam) {
    // The mouse message of the tray icon arrives in lParam; only a press of the left button brings
    // the window back.
    if (lParam != WM_LBUTTONDOWN) return 0;
    ShowWindow(::IsIconic(m_hWnd) ? SW_RESTORE : SW_SHOW);
    ::SetForegroundWindow(m_hWnd);
    CMyApp* app = GetMyApp();
    if (app) app->m_initialViewPending = 0;
    return 0;
}

LRESULT CMyFrameWnd::OnForwardCommandLine(WPARAM wParam, LPARAM lParam) {
    // Values up to 15 carry no text.
    if (static_cast<ULONG_PTR>(lParam) <= 15) return 0;
    // Ownership is taken before the kind is checked, so a command of another kind is freed on
    // return instead of leaking. The two accepted kinds are queued in order of arrival.
    std::unique_ptr<ForwardedCommand> command = platform::ui::AdoptPayload<ForwardedCommand>(lParam);
    if (wParam == kForwardedPath || wParam == kForwardedDevice) m_forwarded.push_back(std::move(*command));
    return 0;
}
