// Display modes, reported only. The screen is whatever the display server (or the headless screen) gives
// the window layer, always drawn at 32 bits per pixel; the program never switches modes. The one mode
// reported is the current one: the window layer's screen size and depth. The display server does not tell
// the refresh rate; 60 Hz, the common rate, is reported.
#pragma once

#include "platform/base/Types.h"

struct DEVMODEA {
    WORD dmSize;
    DWORD dmFields;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFrequency;
};
using LPDEVMODEA = DEVMODEA*;
using DEVMODE = DEVMODEA;

#define ENUM_CURRENT_SETTINGS (static_cast<DWORD>(-1))
#define ENUM_REGISTRY_SETTINGS (static_cast<DWORD>(-2))
#define DM_BITSPERPEL 0x00040000L
#define DM_PELSWIDTH 0x00080000L
#define DM_PELSHEIGHT 0x00100000L
#define DM_DISPLAYFREQUENCY 0x00400000L
#define CDS_UPDATEREGISTRY 0x00000001
#define DISP_CHANGE_SUCCESSFUL 0
#define DISP_CHANGE_FAILED (-1)
#define DISP_CHANGE_BADMODE (-2)

// Mode 0, ENUM_CURRENT_SETTINGS and ENUM_REGISTRY_SETTINGS give the current mode; any other number ends
// the enumeration (FALSE). The device name is ignored (one screen).
BOOL EnumDisplaySettingsA(LPCSTR deviceName, DWORD modeNumber, LPDEVMODEA mode);
// Succeeds only for the current mode (nothing to change) or a null mode; any other is DISP_CHANGE_BADMODE.
LONG ChangeDisplaySettingsA(LPDEVMODEA mode, DWORD flags);
inline constexpr auto& EnumDisplaySettings = EnumDisplaySettingsA;
inline constexpr auto& ChangeDisplaySettings = ChangeDisplaySettingsA;
