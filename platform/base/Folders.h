// Special folders mapped onto the XDG base and user directories:
//   CSIDL_COMMON_APPDATA                 -> $XDG_CONFIG_HOME (settings files)
//   CSIDL_APPDATA, CSIDL_LOCAL_APPDATA   -> $XDG_DATA_HOME   (per-user files)
//   CSIDL_PERSONAL, MYPICTURES, MYVIDEO, MYMUSIC, DESKTOPDIRECTORY -> the XDG user dirs (user-dirs.dirs)
//   CSIDL_PROFILE -> $HOME
// VISTRELLE_HOME=<dir> moves config to <dir>/config, data to <dir>/data and the user dirs to <dir>/home/...
#pragma once

#include <string>

#include "platform/base/Types.h"

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_MYMUSIC 0x000d
#define CSIDL_MYVIDEO 0x000e
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_DRIVES 0x0011
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_PROFILE 0x0028
#define CSIDL_COMMON_DOCUMENTS 0x002e
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// Writes the folder (no trailing "/") into `path` (MAX_PATH bytes). CSIDL_FLAG_CREATE creates it.
// S_OK, S_FALSE when the folder does not exist, E_INVALIDARG for an unknown CSIDL or a path too long.
HRESULT SHGetFolderPathA(HWND owner, int csidl, HANDLE token, DWORD flags, LPSTR path);
BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create);
inline constexpr auto& SHGetSpecialFolderPath = SHGetSpecialFolderPathA;
inline constexpr auto& SHGetFolderPath = SHGetFolderPathA;

namespace platform {
// The folder for a CSIDL (flags ignored), or "" when unknown.
std::string SpecialFolder(int csidl);
std::string ConfigHome();  // $XDG_CONFIG_HOME or ~/.config (or $VISTRELLE_HOME/config)
std::string DataHome();    // $XDG_DATA_HOME or ~/.local/share (or $VISTRELLE_HOME/data)
std::string StateHome();   // $XDG_STATE_HOME or ~/.local/state (or $VISTRELLE_HOME/state)
std::string HomeFolder();  // $HOME (or $VISTRELLE_HOME/home)
std::string TempFolder();  // $TMPDIR or /tmp, without trailing "/"
// Creates a folder and its missing parents; true when it exists afterwards.
bool CreateFolderChain(const std::string& nativePath);
}  // namespace platform
