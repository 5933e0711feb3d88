// Resource modules: a language module is a folder beside the program ("enRES") holding the text formats of
// ResourceFormats.h and the files of its raw resources. LoadLibrary opens and checks the whole folder at
// once, so a module that loads has no broken part; the functions below then read it by numeric ids.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/ResourceFormats.h"
#include "platform/base/Types.h"

VISTRELLE_DECLARE_HANDLE(HRSRC);

// Numeric resource names (also in WinUser.h, identically).
#ifndef MAKEINTRESOURCEA
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#endif
using HGLOBAL = HANDLE;

#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040

// A plain name ("enRES") is looked for in the program folder (the folder of GetModuleFileNameA(nullptr));
// a name with a "/" is a path. Loading a module again gives the same handle and counts up; FreeLibrary
// counts down and closes it at zero. Failures: ERROR_MOD_NOT_FOUND (no module folder there),
// ERROR_BAD_EXE_FORMAT (a file of the module is damaged).
HMODULE LoadLibraryA(LPCSTR fileName);
HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE reserved, DWORD flags);
BOOL FreeLibrary(HMODULE module);
inline constexpr auto& LoadLibrary = LoadLibraryA;
inline constexpr auto& LoadLibraryEx = LoadLibraryExA;

// Raw resources by numeric name and type (MAKEINTRESOURCE values). The data stays valid while the module
// is loaded; LoadResource and LockResource give the same read-only bytes.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
inline constexpr auto& FindResource = FindResourceA;

// Copies string `id` (UTF-8) into `buffer` of `bufferSize` bytes, cut on a character boundary so that it
// fits with its terminator; returns the bytes copied without the terminator. 0 when the module or the
// string is missing (ERROR_RESOURCE_NAME_NOT_FOUND), or when there is no room (a null buffer or a size
// below 1 is left untouched).
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferSize);
inline constexpr auto& LoadString = LoadStringA;

namespace platform::resources {

// Everything a loaded module holds.
struct ModuleContents {
    std::string folder;
    StringTable strings;
    std::vector<AcceleratorEntry> accelerators;
    std::map<UINT, DialogResource> dialogs;
    struct Raw {
        RawResourceEntry entry;
        std::vector<char> bytes;
    };
    std::vector<Raw> raw;
};

// Reads and checks a module folder; on failure `error` names the file, the line and the fault.
std::shared_ptr<const ModuleContents> ReadModuleFolder(const std::string& folder, std::string& error);

// The contents of a loaded module, or null for an unknown handle.
std::shared_ptr<const ModuleContents> FindModule(HMODULE module);

}  // namespace platform::resources
