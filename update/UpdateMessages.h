// What the update worker tells its notify window, and the answer of the update service.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/WinUser.h"
#include "shell/app/SingleInstance.h"

// wParam the status (0 or a storage status), lParam the worker's UpdateCheckResult.
inline constexpr UINT WM_UPDATE_CHECK_DONE = WM_USER + 1880;
// wParam the bytes of one written block of the package.
inline constexpr UINT WM_PATCH_PROGRESS = WM_USER + 1881;
// wParam the status; the package and its signature are in the worker's download folder.
inline constexpr UINT WM_PATCH_DOWNLOADED = WM_USER + 1882;
// The updater's report, forwarded by the single-instance listener (WM_UPDATER_NOTIFY): wParam one of these.
inline constexpr WPARAM kUpdaterCloseProgram = 256;
inline constexpr WPARAM kUpdaterFinished = 257;

// The update object's user metadata ("x-amz-meta-version", "-flag", "-desc").
struct UpdateCheckResult {
    std::optional<std::string> version;
    int flag = 0;
    std::optional<std::string> description;
};

// Statuses the update worker gives besides those the storage client maps from HTTP and transfer results.
inline constexpr int kUpdateLocalFailure = 1;
inline constexpr int kUpdateRequestSetupFailed = 11;
inline constexpr int kUpdateMetadataIncomplete = 13;
inline constexpr int kUpdateNoContent = 120;
inline constexpr int kUpdateNameLookupFailed = 43;
inline constexpr int kUpdateConnectFailed = 44;

// The two statuses of a missing network, which are never recorded as a finished check.
inline bool IsNoNetworkStatus(int status) {
    return status == kUpdateNameLookupFailed || status == kUpdateConnectFailed;
}
