// The main frame's tray icon: adding and removing it, its balloon, the clicks on it and its menu, and what
// closing the window does while it shows.
#include "frame/FrameCommands.h"
#include "frame/FrameMenus.h"
#include "frame/MainFrame.h"
#include "platform/ui/Tray.h"
#include "shell/app/MyApp.h"
#include "shell/app/SingleInstance.h"
#include "shell/app/UIConfig.h"
#include "shell/skin/SkinContainer.h"

namespace {

// Adding, removing, the balloon and the shown test all name the icon by this id together with the
// window, so they must share it.
constexpr UINT kTrayIconId = 100;

}  // namespace

bool CMyFrameWnd::SetTrayIcon(bool show) {
    if (!m_hWnd) return false;
    if (!show) {
        platform::ui::DeleteTrayIcon(m_hWnd, kTrayIconId);
        // The result tells whether the icon is there now, not whether the call worked, so removing
        // it gives false.
        return false;
    }
    platform::ui::TrayIcon icon;
    icon.window = m_hWnd;
    icon.id = kTrayIconId;
    icon.callbackMessage = WM_TRAY_NOTIFY;
    icon.tip = GetWindowText();
    return platform::ui::AddTrayIcon(icon);
}

void CMyFrameWnd::ShowTrayBalloon(const std::string& text) {
    platform::ui::ShowTrayBalloon(m_hWnd, kTrayIconId, "Update", text);
}

bool CMyFrameWnd::ClosesToTray() const {
    // Once an exit has been requested the answer is false even with the icon showing; otherwise
    // the window could never be closed for good.
    return !m_exitRequested && platform::ui::TrayIconShown(m_hWnd, kTrayIconId);
}

LRESULT CMyFrameWnd::OnTrayNotify(WPARAM, LPARAM event) {
    // Only button presses and balloon clicks count; mouse moves and button releases also arrive
    // through this message.
    if (event != WM_LBUTTONDOWN && event != WM_RBUTTONDOWN && event != platform::ui::kTrayBalloonClicked)
        return 0;
    // A popup of the frame that is up (a modal box) comes to the front instead.
    HWND popup = ::GetWindow(m_hWnd, GW_ENABLEDPOPUP);
    // A visible but disabled frame means that something modal is up. The click is then swallowed
    // even if no popup is found to bring forward.
    if ((IsWindowVisible() && !IsWindowEnabled()) || (popup && popup != m_hWnd && ::IsWindowVisible(popup))) {
        if (popup && popup != m_hWnd) {
            ::SetForegroundWindow(popup);
            ::SetFocus(popup);
        }
        return 0;
    }
    if (event == platform::ui::kTrayBalloonClicked) {
        // Both clicks are posted as commands, so this notification returns before the window is
        // shown or an update check starts.
        PostMessage(WM_COMMAND, 16253);
    } else if (event == WM_LBUTTONDOWN) {
        PostMessage(WM_COMMAND, 16250);
    } else if (IsWindowEnabled()) {
        POINT at{};
        ::GetCursorPos(&at);
        // The popup state is set around the menu as it is around a modal sheet, and must be
        // cleared again once tracking ends.
        SetPopupActive(TRUE);
        const std::string folder = GetSkinFolder();
        TrackSkinMenu(m_hWnd, at.x, at.y, ToSkinMenuItems(TrayMenu()), folder.c_str());
        SetPopupActive(FALSE);
    }
    return 0;
}

void CMyFrameWnd::BringUpFromTray(int n) {
    // A minimized window is restored to its earlier state. A hidden one is shown maximized or
    // normal as the settings say, normal if there are none.
    if (::IsIconic(m_hWnd)) {
        ShowWindow(SW_RESTORE);
    } else if (!IsWindowVisible()) {
        const CUIConfig* config = m_app.UIConfig();
        ShowWindow(config && config->m_mainWndMax ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
        UpdateWindow();
    }
    ::SetForegroundWindow(m_hWnd);
    ::BringWindowToTop(m_hWnd);
    ::SetActiveWindow(m_hWnd);
    FocusCurrentView();
    if (m_app.m_initialViewPending) {
        // Cleared before anything is opened, so that the first-show work runs once even if the
        // sent command leads back here.
        m_app.m_initialViewPending = 0;
        const CUIConfig* config = m_app.UIConfig();
        switch (FirstTrayShowAction(n, config ? config->m_location : 0)) {
            case FirstTrayShow::kOpenCloudLibrary:
                SendMessage(WM_COMMAND, 202);
                break;
            case FirstTrayShow::kLocalTotals:
                UpdateLibraryTotals();
                break;
            case FirstTrayShow::kNothing:
                break;
        }
        UpdateStatusText(1);
    }
}

void CMyFrameWnd::OnTrayCommand(int n) {
    if (!m_hWnd) return;
    // The window comes up before the about box (1) or the update check (3) opens over it; the
    // website (2) and the exits leave it as it is.
    if (n == 0 || n == 1 || n == 3) BringUpFromTray(n);
    // The tray menu's numbers fit n as the command minus 16250: About is 16251 and gives 1, Exit
    // is 16280 and gives 30.
    switch (n) {
        case 1:
            OnHelpCommand(3);
            break;
        case 2:
            OnHelpCommand(4);
            break;
        case 3:
            PostMessage(WM_COMMAND, 502);
            break;
        case 30:
            RequestExit();
            // Case 30 posts the close and returns first, while case 31 sends it and waits until it
            // has been handled. After the sent one the frame may be gone, so nothing may follow
            // it.
            PostMessage(WM_SYSCOMMAND, SC_CLOSE);
            break;
        case 31:
            RequestExit();
            SendMessage(WM_SYSCOMMAND, SC_CLOSE);
            break;
        default:
            break;
    }
}
