// INI profile functions with Windows' behaviour. Sections and keys match case-insensitively; values lose
// surrounding blanks and one pair of surrounding quotes; ";" starts a comment line; CRLF and LF files and a
// UTF-8 byte-order mark are read. Writes keep every other line as it was (line ends included), go to a
// temporary file that is renamed over the original (a crash never leaves a cut file), and are serialised
// process-wide.
#pragma once

#include "platform/base/Types.h"

// Null section: the section names; null key: the keys of the section; each as a double-null-terminated list.
// Returns the number of bytes copied without the final null; a cut value returns size - 1 (size - 2 for
// lists).
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);
// The value's leading decimal digits (with a sign), or 0x/0X hexadecimal; the default when the key is
// missing.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
// A null value deletes the key, a null key deletes the section. Creates the file and section when missing.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// "key=value" lines of a section as a double-null-terminated list.
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName);
// Replaces the section's lines with the given double-null-terminated "key=value" list.
BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR lines, LPCSTR fileName);
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName);

// The "win.ini" variants read and write "win.ini" in the settings folder ($XDG_CONFIG_HOME/Vistrelle).
UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue);
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);
BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);

inline constexpr auto& GetPrivateProfileString = GetPrivateProfileStringA;
inline constexpr auto& GetPrivateProfileInt = GetPrivateProfileIntA;
inline constexpr auto& WritePrivateProfileString = WritePrivateProfileStringA;
inline constexpr auto& GetPrivateProfileSection = GetPrivateProfileSectionA;
inline constexpr auto& WritePrivateProfileSection = WritePrivateProfileSectionA;
inline constexpr auto& GetProfileInt = GetProfileIntA;
inline constexpr auto& GetProfileString = GetProfileStringA;
inline constexpr auto& WriteProfileString = WriteProfileStringA;
