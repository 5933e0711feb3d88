// One balloon tip at a time, pointing at a control: an input dialog complains about a field without a
// message box. The balloon closes by itself at the first key press, mouse click or wheel turn (seen by a
// pre-dispatch observer of the UI thread's loops), and at a focus, activation, scroll or menu change of its
// parent window (whose procedure is replaced while it is up); the control then receives WM_BALLOON_CLOSED.
// It never closes by time alone. UI thread only.
#pragma once

#include "platform/ui/WinUser.h"

inline constexpr UINT WM_BALLOON_CLOSED = WM_USER + 1200;

// Title icons.
inline constexpr int kBalloonIconNone = 0;
inline constexpr int kBalloonIconInfo = 1;
inline constexpr int kBalloonIconWarning = 2;
inline constexpr int kBalloonIconError = 3;

class CBalloonMsg {
  public:
    // Nothing happens (an earlier balloon stays) for a null text or a control or parent that is not a window.
    // Otherwise an earlier balloon is closed first; an empty text then shows none. With balloon tips enabled
    // (the user's "EnableBalloonTips" setting, on unless it reads 0) the tip is centred under the control's
    // centre, else it hangs from the control's left-bottom corner.
    static void Show(HINSTANCE instance, const char* text, const char* title, HWND control, HWND parent,
                     int icon);
    static void Hide();

    static bool IsShown();
    // The tip's window while a balloon is up, else null.
    static HWND TipWindow();

    // Longest text and title kept (bytes).
    static constexpr int kMaxText = 3998;
    static constexpr int kMaxTitle = 498;
};
