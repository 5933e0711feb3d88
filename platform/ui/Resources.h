// The window side of resource modules (platform/base/Resources.h): accelerator tables. Dialog templates are
// read through the framework (LoadDialogTemplate, CDialog in Afx.h).
#pragma once

#include "platform/base/Resources.h"
#include "platform/ui/WinUser.h"

VISTRELLE_DECLARE_HANDLE(HACCEL);

#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
using LPACCEL = ACCEL*;

// Table `name` (a MAKEINTRESOURCE id) of the module; the same handle for every load of one table while
// the module stays loaded. Null with ERROR_RESOURCE_NAME_NOT_FOUND when the module has no such table.
HACCEL LoadAcceleratorsA(HINSTANCE module, LPCSTR name);
HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
int CopyAcceleratorTableA(HACCEL table, LPACCEL entries, int count);
// A WM_KEYDOWN or WM_SYSKEYDOWN whose key and Ctrl, Shift and Alt state match an entry is sent to `hwnd`
// as WM_COMMAND (high word 1, the accelerator mark); returns 1 then, else 0.
int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg);
inline constexpr auto& LoadAccelerators = LoadAcceleratorsA;
inline constexpr auto& CreateAcceleratorTable = CreateAcceleratorTableA;
inline constexpr auto& CopyAcceleratorTable = CopyAcceleratorTableA;
inline constexpr auto& TranslateAccelerator = TranslateAcceleratorA;
