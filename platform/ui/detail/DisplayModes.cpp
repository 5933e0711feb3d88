#include "platform/ui/DisplayModes.h"

#include <mutex>

namespace {

std::mutex gSourceMutex;
std::function<std::optional<platform::ScreenMode>()> gSource;

std::optional<platform::ScreenMode> CurrentMode() {
    std::function<std::optional<platform::ScreenMode>()> source;
    {
        std::lock_guard lock(gSourceMutex);
        source = gSource;
    }
    if (!source) return std::nullopt;
    return source();
}

}  // namespace

namespace platform {

void SetScreenModeSource(std::function<std::optional<ScreenMode>()> source) {
    std::lock_guard lock(gSourceMutex);
    gSource = std::move(source);
}

}  // namespace platform

BOOL EnumDisplaySettingsA(LPCSTR, DWORD modeNumber, LPDEVMODEA mode) {
    if (!mode) return FALSE;
    if (modeNumber != 0 && modeNumber != ENUM_CURRENT_SETTINGS && modeNumber != ENUM_REGISTRY_SETTINGS)
        return FALSE;
    const auto current = CurrentMode();
    if (!current) return FALSE;
    mode->dmSize = sizeof(DEVMODEA);
    mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    mode->dmBitsPerPel = static_cast<DWORD>(current->bitsPerPixel);
    mode->dmPelsWidth = static_cast<DWORD>(current->width);
    mode->dmPelsHeight = static_cast<DWORD>(current->height);
    mode->dmDisplayFrequency = static_cast<DWORD>(current->frequency);
    return TRUE;
}

LONG ChangeDisplaySettingsA(LPDEVMODEA mode, DWORD) {
    if (!mode) return DISP_CHANGE_SUCCESSFUL;  // "back to the registry mode": it is the current one
    const auto current = CurrentMode();
    if (!current) return DISP_CHANGE_FAILED;
    const auto same = [&](DWORD field, DWORD wanted, int have) {
        return !(mode->dmFields & field) || wanted == static_cast<DWORD>(have);
    };
    if (same(DM_BITSPERPEL, mode->dmBitsPerPel, current->bitsPerPixel) &&
        same(DM_PELSWIDTH, mode->dmPelsWidth, current->width) &&
        same(DM_PELSHEIGHT, mode->dmPelsHeight, current->height) &&
        same(DM_DISPLAYFREQUENCY, mode->dmDisplayFrequency, current->frequency))
        return DISP_CHANGE_SUCCESSFUL;
    return DISP_CHANGE_BADMODE;
}
