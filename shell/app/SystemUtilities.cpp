/*
 * Free functions that put Windows-style calls and return codes over the platform layer. They hold
 * no state of their own and can be called in any order. Those that take a path map it to a native
 * one first and check that it exists before acting on it. The two SetWallpaper overloads work as a
 * pair: one finds the desktop's setter, the other validates and applies.
 */
#include "shell/app/SystemUtilities.h"

#include <filesystem>
#include <system_error>

#include "platform/base/Errors.h"
#include "platform/base/Files.h"
#include "platform/base/Handles.h"
#include "platform/base/Paths.h"
#include "platform/base/Sync.h"
#include "platform/system/Process.h"
#include "platform/system/Trash.h"
#include "platform/system/Wallpaper.h"
#include "platform/ui/AfxGdi.h"
#include "platform/ui/DisplayModes.h"
#include "platform/ui/WinGdi.h"
#include "platform/ui/WinUser.h"
#include "shell/popups/DragState.h"

namespace {

std::string ProgramFolder() {
    char module[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    // A length of MAX_PATH or more means the path may have been cut, so it counts as a failure and
    // gives an empty folder.
    if (length == 0 || length >= MAX_PATH) return "";
    PathRemoveFileSpecA(module);
    return module;
}

// Dispatches the paint messages waiting for this thread's windows. A window that never validates would
// keep its WM_PAINT queued, so one round is bounded.
void DispatchPendingPaints() {
    MSG msg;
    // The filter takes WM_PAINT only, so posted input stays queued while RunProcess waits and
    // cannot start a command in the middle of it.
    for (int round = 0; round < 256 && PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++round)
        DispatchMessageA(&msg);
}

}  // namespace

int RunProcess(const std::string& program, const std::vector<std::string>& arguments, int, BOOL wait,
               HANDLE* process, HANDLE* thread, DWORD* exitCode) {
    // Cleared before the first check, so that a failed start, like a finished wait, leaves the
    // caller no handle to close.
    if (process) *process = nullptr;
    if (thread) *thread = nullptr;
    const auto native = platform::ToNativePath(program.c_str());
    if (!native || native->empty() || !PathFileExistsA(native->c_str())) return ERROR_FILE_NOT_FOUND;
    platform::ProcessStart start;
    start.argv.push_back(*native);
    start.argv.insert(start.argv.end(), arguments.begin(), arguments.end());
    start.workingFolder = ProgramFolder();
    platform::StartedProcess started;
    if (const DWORD error = platform::StartProcess(start, started); error != 0)
        return static_cast<int>(error);

    if (!wait) {
        if (exitCode) *exitCode = STILL_ACTIVE;
        if (process) {
            *process = started.process;
        } else {
            CloseHandle(started.process);
        }
        if (thread) {
            *thread = started.thread;
        } else {
            CloseHandle(started.thread);
        }
        return 0;
    }
    int result = 0;
    for (;;) {
        // The wait runs in slices of 500 ms: a timeout falls through to painting and waits again,
        // while a failed wait leaves the loop with its error in result and still reaches the
        // CloseHandle calls below.
        const DWORD waited = WaitForSingleObject(started.process, 500);
        if (waited == WAIT_OBJECT_0) break;
        if (waited == WAIT_FAILED) {
            result = static_cast<int>(GetLastError());
            break;
        }
        DispatchPendingPaints();
    }
    DWORD code = 0;
    // The exit code must be read while the process handle is open. After any failure exitCode
    // keeps what the caller had in it.
    if (result == 0 && !GetExitCodeProcess(started.process, &code)) result = static_cast<int>(GetLastError());
    if (result == 0 && exitCode) *exitCode = code;
    CloseHandle(started.process);
    CloseHandle(started.thread);
    return result;
}

int ShellDeletePath(BOOL allowUndo, const char* path) {
    if (!path) return 0;
    const auto native = platform::ToNativePath(path);
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // existing and can be deleted.
    if (!native || native->empty() || !std::filesystem::exists(std::filesystem::symlink_status(*native, ec)))
        return 1;
    if (allowUndo) return platform::MoveToTrash(*native).moved ? 1 : 0;
    return platform::DeletePermanently(*native) ? 1 : 0;
}

int SetWallpaper(int style, const char* path) {
    const auto setter = platform::FindDesktopWallpaperSetter();
    if (!setter) {
        // This error tells an unsupported desktop apart from a bad style or picture, which the
        // other overload reports as ERROR_INVALID_PARAMETER.
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    return SetWallpaper(style, path, *setter);
}

int SetWallpaper(int style, const char* path, platform::WallpaperSetter& setter) {
    const auto native = path ? platform::ToNativePath(path) : std::nullopt;
    // The style range is checked here because the number is cast straight to WallpaperStyle below.
    if (style < 0 || style > 2 || !native || !PathFileExistsA(native->c_str()) ||
        PathIsDirectoryA(native->c_str())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::error_code ec;
    // A relative path depends on this process's current folder, so the setter gets an absolute
    // one: "pics/../a.png" under /home/u becomes /home/u/a.png.
    const std::string picture = std::filesystem::absolute(*native, ec).lexically_normal().string();
    if (ec) return 0;
    return setter.Apply(picture, static_cast<platform::WallpaperStyle>(style)) ? 1 : 0;
}

int CheckColorDepth() {
    DEVMODEA current{};
    current.dmSize = sizeof current;
    return EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current) && current.dmBitsPerPel >= 24 ? 1
                                                                                                        : 0;
}

int FindBestDisplayMode(int* width, int* height, int* bits, int* frequency) {
    DEVMODEA current{};
    current.dmSize = sizeof current;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current)) return -1;
    // The out values are written only here, so they stay untouched when the function returns -1.
    const auto report = [&](const DEVMODEA& mode) {
        if (width) *width = static_cast<int>(mode.dmPelsWidth);
        if (height) *height = static_cast<int>(mode.dmPelsHeight);
        if (bits) *bits = static_cast<int>(mode.dmBitsPerPel);
        if (frequency) *frequency = static_cast<int>(mode.dmDisplayFrequency);
    };
    long long bestWidth = 0, bestHeight = 0, bestFrequency = -1;
    int best = -1;
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    for (DWORD number = 0; EnumDisplaySettingsA(nullptr, number, &mode); ++number) {
        // An exact match ends the search at once, even if a larger mode was reported earlier; its
        // values then replace those.
        if (mode.dmBitsPerPel == 32 && mode.dmPelsWidth == current.dmPelsWidth &&
            mode.dmPelsHeight == current.dmPelsHeight &&
            mode.dmDisplayFrequency == current.dmDisplayFrequency) {
            report(mode);
            return static_cast<int>(number);
        }
        if (mode.dmBitsPerPel < 24) continue;
        // Width, height and rate must all hold up against the best so far, so the order of modes
        // matters: after 1920 x 1080 at 60 Hz, 2560 x 1440 at 50 Hz is passed over. Of equal modes
        // the last one wins.
        if (mode.dmPelsWidth >= bestWidth && mode.dmPelsHeight >= bestHeight &&
            static_cast<long long>(mode.dmDisplayFrequency) >= bestFrequency) {
            bestWidth = mode.dmPelsWidth;
            bestHeight = mode.dmPelsHeight;
            bestFrequency = mode.dmDisplayFrequency;
            best = static_cast<int>(number);
            report(mode);
        }
    }
    return best;
}

std::unique_ptr<CFont> CreateMenuFont() {
    NONCLIENTMETRICSA metrics{};
    // The call goes by cbSize to know the structure's layout, so it must be set beforehand.
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return nullptr;
    auto font = std::make_unique<CFont>();
    if (!font->CreateFontIndirect(&metrics.lfMenuFont)) return nullptr;
    return font;
}

int ReportTagDragState(int* first, int* second) {
    // Without a drag the out values stay as they were, and the return value does not tell the two
    // cases apart.
    if (shell::IsTagDragActive()) {
        if (first) *first = 10;
        if (second) *second = 32;
    }
    return 0;
}
