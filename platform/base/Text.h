// Text helpers of the Windows run-time and API. The "ANSI" code page is UTF-8: bounded copies never cut a
// UTF-8 sequence in half, and case-insensitive comparisons fold ASCII letters.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/base/Types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_NO_BEST_FIT_CHARS 0x00000400

int lstrlenA(LPCSTR text);
// Copies at most maxChars - 1 bytes and always terminates (when maxChars > 0); a UTF-8 sequence that does not
// fit whole is left out. Returns the destination.
LPSTR lstrcpynA(LPSTR destination, LPCSTR source, int maxChars);
LPSTR lstrcpyA(LPSTR destination, LPCSTR source);
LPSTR lstrcatA(LPSTR destination, LPCSTR source);
int lstrcmpA(LPCSTR a, LPCSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b);
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, std::size_t count);
int _wcsicmp(const wchar_t* a, const wchar_t* b);

// printf-style formatting into a fixed buffer of `size` bytes: the output is always terminated and never ends
// inside a UTF-8 sequence. Returns the number of bytes stored, or -1 when the text was cut (as _snprintf).
int _snprintf_s(char* buffer, std::size_t size, std::size_t count, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int _vsnprintf_s(char* buffer, std::size_t size, std::size_t count, const char* format, va_list args);
int wsprintfA(LPSTR buffer, LPCSTR format, ...) __attribute__((format(printf, 2, 3)));

// UTF-8 <-> wchar_t. CP_ACP and CP_UTF8 both mean UTF-8; other code pages fail with ERROR_INVALID_PARAMETER.
// Counts of -1 include the terminating null; a zero output size asks for the size needed.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide, int wideChars);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideChars, LPSTR text, int bytes,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar);

inline constexpr auto& lstrlen = lstrlenA;
inline constexpr auto& lstrcpyn = lstrcpynA;
inline constexpr auto& lstrcpy = lstrcpyA;
inline constexpr auto& lstrcat = lstrcatA;
inline constexpr auto& lstrcmp = lstrcmpA;
inline constexpr auto& lstrcmpi = lstrcmpiA;

namespace platform {
// Length of the longest prefix of `text` that is at most `maxBytes` bytes and does not end inside a UTF-8
// sequence.
std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
std::string ToLowerAscii(std::string_view text);
// Appends the code point's UTF-8 bytes.
void AppendUtf8(std::string& out, char32_t c);
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
}  // namespace platform
