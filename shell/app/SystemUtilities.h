// The shell's system-facing utilities: running a program, deleting or trashing a path, the desktop
// wallpaper, the display's colour depth and modes, the menu font, and the splitter's tag-drag report. Paths
// may carry a drive letter and "\" separators; they map through the drive table (platform/base/Files.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Types.h"

class CFont;
namespace platform {
class WallpaperSetter;
}

// Runs `program` with each of `arguments` passed to it as one argument, exactly as given (no command line
// is built and no shell reads it), in the program folder of this process. The show state is accepted for
// the callers' sake; a program here chooses how its windows appear. The child gets this process's standard
// streams and environment with default signal handling.
// Returns 0 when it started (and, with `wait`, ended: its exit code is then in `exitCode`; a program killed
// by a signal reports 128 + the signal), 2 when the program does not exist, else the Windows error code of
// the failure. With `wait` this thread dispatches its paint messages every 500 ms until the program ends,
// then closes both handles: `process` and `thread` get null. Without `wait` they get the handles (the caller
// closes them), a handle not asked for is closed here, and `exitCode` gets STILL_ACTIVE.
int RunProcess(const std::string& program, const std::vector<std::string>& arguments, int showState,
               BOOL wait, HANDLE* process, HANDLE* thread, DWORD* exitCode);

// Deletes a file or a folder with everything in it: with `allowUndo` into the desktop's trash (where the
// file manager can restore it), else permanently. 0 for a null path, 1 for a path that does not exist;
// otherwise 1 when it is gone and 0 when it is not (a path that no trash can take stays where it is, with
// the last error set: it is never deleted instead).
int ShellDeletePath(BOOL allowUndo, const char* path);

// Shows a picture as the desktop wallpaper: style 0 tiled, 1 centred, 2 stretched. The desktop keeps its
// wallpaper in its own settings, so the picture goes there through the running desktop's setter (GNOME,
// Cinnamon, MATE, XFCE); the registry values of the Windows desktop ("Control Panel\Desktop"
// TileWallpaper and WallpaperStyle) have no reader here and are not written. 1 when the desktop took it; 0
// for a missing picture, an unknown style, or a desktop whose wallpaper cannot be set.
int SetWallpaper(int style, const char* path);
// The same through a given setter.
int SetWallpaper(int style, const char* path, platform::WallpaperSetter& setter);

// 1 when the screen has at least 24 bits per pixel. The window layer always draws at 32 bits, so this
// holds; a screen below 24 bits would give 0, as no mode switching is offered.
int CheckColorDepth();
// The best display mode of at least 24 bits: a 32-bit mode of the current size and rate at once, else the
// last mode at least as large and fast as every earlier one; its values go to the out values (each may be
// null) and its number is returned, -1 when there is none. The screen reports its current mode only.
int FindBestDisplayMode(int* width, int* height, int* bits, int* frequency);

// A new font made from the menu font of the system's non-client metrics, or null; the caller owns it.
std::unique_ptr<CFont> CreateMenuFont();

// The splitter's drag-state callback: while a tag is being dragged it writes 10 and 32 into the out values
// (null ones are skipped); always 0.
int ReportTagDragState(int* first, int* second);
