// Path helpers of the shell light-weight API, on "/" paths. Both "/" and "\" count as separators when reading
// a path; separators the functions add are "/". Buffers are MAX_PATH bytes as on Windows.
#pragma once

#include "platform/base/Types.h"

BOOL PathFileExistsA(LPCSTR path);
BOOL PathIsDirectoryA(LPCSTR path);
BOOL PathIsRelativeA(LPCSTR path);
// Removes the last component and its separator; a root ("/" or "C:\") stays. TRUE when something was removed.
BOOL PathRemoveFileSpecA(LPSTR path);
// Joins directory and file into `destination` (MAX_PATH bytes), resolving "." and ".." components; an
// absolute file replaces the directory. Returns destination, or null when the result does not fit.
LPSTR PathCombineA(LPSTR destination, LPCSTR directory, LPCSTR file);
BOOL PathAppendA(LPSTR path, LPCSTR more);
// Pointer to the "." of the extension of the last component, or to the terminating null.
LPSTR PathFindExtensionA(LPCSTR path);
// Pointer to the last component.
LPSTR PathFindFileNameA(LPCSTR path);
void PathRemoveExtensionA(LPSTR path);
BOOL PathRenameExtensionA(LPSTR path, LPCSTR extension);
LPSTR PathAddBackslashA(LPSTR path);
LPSTR PathRemoveBackslashA(LPSTR path);
void PathStripPathA(LPSTR path);

inline constexpr auto& PathFileExists = PathFileExistsA;
inline constexpr auto& PathIsDirectory = PathIsDirectoryA;
inline constexpr auto& PathRemoveFileSpec = PathRemoveFileSpecA;
inline constexpr auto& PathCombine = PathCombineA;
inline constexpr auto& PathAppend = PathAppendA;
inline constexpr auto& PathFindExtension = PathFindExtensionA;
inline constexpr auto& PathFindFileName = PathFindFileNameA;

// The program's file: a null module means the executable (/proc/self/exe), or "<folder>/vistrelle" when
// VISTRELLE_PROGRAM_DIR names the program folder (tests and build tools). Returns the length copied, or
// `size` (with ERROR_INSUFFICIENT_BUFFER and a cut, terminated text) when it does not fit.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
HMODULE GetModuleHandleA(LPCSTR moduleName);
// $TMPDIR (else /tmp) with a trailing "/". Returns the length, or the size needed when the buffer is short.
DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer);
// Creates a unique empty file "<prefix up to 3 chars><hex>.tmp" in the folder; returns the number used.
UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefix, UINT unique, LPSTR tempFileName);
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);

inline constexpr auto& GetModuleFileName = GetModuleFileNameA;
inline constexpr auto& GetModuleHandle = GetModuleHandleA;
inline constexpr auto& GetTempPath = GetTempPathA;
inline constexpr auto& GetTempFileName = GetTempFileNameA;
inline constexpr auto& PathRemoveExtension = PathRemoveExtensionA;
inline constexpr auto& PathRenameExtension = PathRenameExtensionA;
inline constexpr auto& PathAddBackslash = PathAddBackslashA;
inline constexpr auto& PathRemoveBackslash = PathRemoveBackslashA;
inline constexpr auto& PathStripPath = PathStripPathA;
inline constexpr auto& PathIsRelative = PathIsRelativeA;
