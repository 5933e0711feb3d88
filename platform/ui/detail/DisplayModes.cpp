/*
 * Presents the screen's current state as the only display mode there is. Both functions read it
 * afresh through CurrentMode, one to report it and the other to compare a request with it; neither
 * changes the screen or keeps state between calls.
 */
#include "platform/ui/DisplayModes.h"

#include "platform/ui/WinGdi.h"
#include "platform/ui/WinUser.h"

namespace {

struct ScreenMode {
    int width = 0;
    int height = 0;
    // The depth of 32 stands when no screen DC can be had; the frequency is a fixed value that
    // CurrentMode does not measure.
    int bitsPerPixel = 32;
    int frequency = 60;
};

ScreenMode CurrentMode() {
    ScreenMode mode;
    mode.width = GetSystemMetrics(SM_CXSCREEN);
    mode.height = GetSystemMetrics(SM_CYSCREEN);
    if (HDC screen = GetDC(nullptr)) {
        mode.bitsPerPixel = GetDeviceCaps(screen, BITSPIXEL);
        ReleaseDC(nullptr, screen);
    }
    return mode;
}

}  // namespace

BOOL EnumDisplaySettingsA(LPCSTR, DWORD modeNumber, LPDEVMODEA mode) {
    if (!mode) return FALSE;
    // Index 0 is the only numbered mode, so a caller counting upwards stops at 1.
    if (modeNumber != 0 && modeNumber != ENUM_CURRENT_SETTINGS && modeNumber != ENUM_REGISTRY_SETTINGS)
        return FALSE;
    const ScreenMode current = CurrentMode();
    mode->dmSize = sizeof(DEVMODEA);
    mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    mode->dmBitsPerPel = static_cast<DWORD>(current.bitsPerPixel);
    mode->dmPelsWidth = static_cast<DWORD>(current.width);
    mode->dmPelsHeight = static_cast<DWORD>(current.height);
    mode->dmDisplayFrequency = static_cast<DWORD>(current.frequency);
    return TRUE;
}

LONG ChangeDisplaySettingsA(LPDEVMODEA mode, DWORD) {
    if (!mode) return DISP_CHANGE_SUCCESSFUL;  // "back to the registry mode": it is the current one
    const ScreenMode current = CurrentMode();
    const auto same = [&](DWORD field, DWORD wanted, int have) {
        // A field not flagged in dmFields matches anything, so a request naming just the current
        // width and height succeeds at whatever depth.
        return !(mode->dmFields & field) || wanted == static_cast<DWORD>(have);
    };
    if (same(DM_BITSPERPEL, mode->dmBitsPerPel, current.bitsPerPixel) &&
        same(DM_PELSWIDTH, mode->dmPelsWidth, current.width) &&
        same(DM_PELSHEIGHT, mode->dmPelsHeight, current.height) &&
        same(DM_DISPLAYFREQUENCY, mode->dmDisplayFrequency, current.frequency))
        return DISP_CHANGE_SUCCESSFUL;
    return DISP_CHANGE_BADMODE;
}
