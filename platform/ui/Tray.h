// The notification-area ("tray") icon of a window, the counterpart of Shell_NotifyIcon: a window adds an icon
// with an id, a tip and a callback message; a presenter puts it on the desktop and, for a click on it, posts
// the callback message with lParam WM_LBUTTONDOWN or WM_RBUTTONDOWN (kTrayBalloonClicked for a click on its
// balloon). Without a presenter, or while the desktop has no notification area, the icon is kept but not
// shown, and TrayIconShown says so: a window must not hide itself into a tray nobody can see.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/WinUser.h"

namespace platform::ui {

inline constexpr LPARAM kTrayBalloonClicked = 1029;

struct TrayIcon {
    HWND window = nullptr;
    UINT id = 0;
    UINT callbackMessage = 0;
    std::string tip;  // at most 127 bytes are kept
};

class TrayPresenter {
  public:
    virtual ~TrayPresenter() = default;
    // Shows (or updates) the icon.
    virtual void Show(const TrayIcon& icon) = 0;
    virtual void Remove(HWND window, UINT id) = 0;
    // Whether the desktop's notification area shows the icon now (it may take it in later).
    virtual bool IsShown(HWND window, UINT id) = 0;
    virtual void ShowBalloon(const TrayIcon& icon, const std::string& title, const std::string& text) = 0;
};

// Installs the presenter (null: none); icons added before are shown by the new one.
void SetTrayPresenter(std::shared_ptr<TrayPresenter> presenter);

// Adds or updates the icon; true when a presenter shows it at once.
bool AddTrayIcon(const TrayIcon& icon);
bool DeleteTrayIcon(HWND window, UINT id);
// An information balloon over the icon (title and text cut to 63 and 255 bytes); false without the icon.
bool ShowTrayBalloon(HWND window, UINT id, const std::string& title, const std::string& text);
bool TrayIconShown(HWND window, UINT id);

}  // namespace platform::ui
