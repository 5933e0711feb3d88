// The messages the import workers post to the import progress window.
#pragma once

#include <string>

#include "platform/ui/WinUser.h"

// A copied file: wParam the kind of source, lParam an owned DeviceFileRecord
// (import/device/DeviceImportMessages.h); the end of a device transfer: wParam the items received, lParam the
// kind of source.
inline constexpr UINT WM_IMPORT_DEVICE_FILE = WM_USER + 218;
inline constexpr UINT WM_IMPORT_DEVICE_DONE = WM_USER + 219;
// lParam: the finished media object (owned by the receiver), or 0 when its thumbnail failed.
inline constexpr UINT WM_IMPORT_ITEM = WM_USER + 801;
// wParam kImportStatusFolder with an owned std::string (the folder or device scanned);
// kImportStatusSkipped for an unsupported file (counted as scanned); kImportStatusFailed for a supported
// file that gave no medium (its WM_IMPORT_ITEM without an object follows when it was scheduled). Both with
// an owned SkippedFile (or 0). kImportStatusSourceGone: the device of a device import went before all its
// media were copied, with an owned SkippedFile naming the device (its label) and why the import ended.
inline constexpr UINT WM_IMPORT_STATUS = WM_USER + 802;
// wParam: the number of media objects the worker scheduled; posted once as the worker's last act.
inline constexpr UINT WM_IMPORT_FINISHED = WM_USER + 803;

inline constexpr WPARAM kImportStatusFolder = 1;
inline constexpr WPARAM kImportStatusSkipped = 2;
inline constexpr WPARAM kImportStatusFailed = 3;
inline constexpr WPARAM kImportStatusSourceGone = 4;

// A file the import did not take, and why.
struct SkippedFile {
    std::string path;
    std::string reason;
};
