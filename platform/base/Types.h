// Win32-shaped base types, constants and small helpers. Sizes follow Windows (LONG and DWORD are 32 bits),
// pointer-sized types follow the platform.
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int;
using BOOLEAN = unsigned char;
using BYTE = std::uint8_t;
using CHAR = char;
using UCHAR = unsigned char;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using WORD = std::uint16_t;
using INT = int;
using UINT = unsigned int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using INT64 = std::int64_t;
using UINT64 = std::uint64_t;
using DWORD64 = std::uint64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using FLOAT = float;
using VOID = void;

// Wide characters are the platform's wchar_t (UTF-32 here); the "ANSI" code page is UTF-8.
using WCHAR = wchar_t;

using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPSTR = char*;
using LPCSTR = const char*;
using PSTR = char*;
using PCSTR = const char*;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPBYTE = BYTE*;
using PBYTE = BYTE*;
using LPDWORD = DWORD*;
using PDWORD = DWORD*;
using LPLONG = LONG*;
using PLONG = LONG*;
using LPBOOL = BOOL*;
using LPINT = int*;
using LPWORD = WORD*;

using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using ATOM = WORD;
using COLORREF = DWORD;
using LPCOLORREF = DWORD*;
using LCID = DWORD;
using LANGID = WORD;
using GEOID = LONG;
using HRESULT = LONG;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef WINAPI
#define WINAPI
#endif
#ifndef APIENTRY
#define APIENTRY
#endif

// Opaque handle kinds: each is a distinct pointer type so handles of different kinds do not mix silently.
#define VISTRELLE_DECLARE_HANDLE(name) \
    struct name##__;                   \
    typedef name##__* name

using HANDLE = void*;
using PHANDLE = HANDLE*;
using LPHANDLE = HANDLE*;
// Expands to a struct that is only declared, plus a pointer to it, so the handle can be stored and
// compared but not dereferenced. HANDLE and HGDIOBJ are void* and accept these handles without a
// cast.
VISTRELLE_DECLARE_HANDLE(HWND);
VISTRELLE_DECLARE_HANDLE(HINSTANCE);
VISTRELLE_DECLARE_HANDLE(HKEY);
VISTRELLE_DECLARE_HANDLE(HDC);
VISTRELLE_DECLARE_HANDLE(HMENU);
VISTRELLE_DECLARE_HANDLE(HICON);
VISTRELLE_DECLARE_HANDLE(HBITMAP);
VISTRELLE_DECLARE_HANDLE(HFONT);
VISTRELLE_DECLARE_HANDLE(HBRUSH);
VISTRELLE_DECLARE_HANDLE(HPEN);
VISTRELLE_DECLARE_HANDLE(HRGN);
VISTRELLE_DECLARE_HANDLE(HMONITOR);
using HMODULE = HINSTANCE;
using HCURSOR = HICON;
using HGDIOBJ = void*;
using PHKEY = HKEY*;

// Going through LONG_PTR widens -1 to pointer size, so all bits are set on 64-bit systems too. It
// differs from null, so a plain null test does not catch it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

struct POINT {
    LONG x;
    LONG y;
};
using LPPOINT = POINT*;
using PPOINT = POINT*;

struct SIZE {
    LONG cx;
    LONG cy;
};
using LPSIZE = SIZE*;
using PSIZE = SIZE*;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using PRECT = RECT*;

// The halves overlay QuadPart, low half first, which matches little-endian machines: a QuadPart of
// 0x100000002 reads as LowPart 2 and HighPart 1. HighPart is signed because it carries the sign of
// the whole value.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;

union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    };
    ULONGLONG QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;

// Colour and word packing helpers (constexpr functions in place of the usual macros).
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    // Red sits in the lowest byte, the reverse of the usual hex notation: RGB(0x11, 0x22, 0x33) is
    // 0x00332211.
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}

constexpr WORD LOWORD(DWORD_PTR v) {
    return static_cast<WORD>(v & 0xFFFF);
}
// Takes bits 16 to 31 even when the argument is 64 bits wide, so 0x512345678 gives 0x1234 and the
// 5 is dropped.
constexpr WORD HIWORD(DWORD_PTR v) {
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
constexpr BYTE LOBYTE(DWORD_PTR v) {
    return static_cast<BYTE>(v & 0xFF);
}
constexpr BYTE HIBYTE(DWORD_PTR v) {
    return static_cast<BYTE>((v >> 8) & 0xFF);
}
constexpr LONG MAKELONG(WORD low, WORD high) {
    // Combines the halves as unsigned, so a high word of 0x8000 or more does not shift into a sign
    // bit; the result is then negative, as with MAKELONG(1, 0x8000), which is -2147483647.
    return static_cast<LONG>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
constexpr WORD MAKEWORD(BYTE low, BYTE high) {
    return static_cast<WORD>(low | (high << 8));
}
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(low, high)));
}
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    // The step through DWORD stops sign extension on 64-bit systems: a high word of 0xFFFF gives
    // 0xFFFF0000 with the upper half zero.
    return static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(low, high)));
}
constexpr int GET_X_LPARAM(LPARAM lp) {
    // Narrowing to SHORT brings back the sign of coordinates left of the origin: a low word of
    // 0xFFF6 gives -10, where LOWORD alone would give 65526.
    return static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lp)));
}
constexpr int GET_Y_LPARAM(LPARAM lp) {
    return static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lp)));
}

// Window message base; platform/ui defines the system messages.
#define WM_USER 0x0400
#define WM_APP 0x8000

// HRESULT basics.
#define S_OK ((HRESULT)0)
// A success code: SUCCEEDED accepts it, so code that must tell it from S_OK has to compare the
// value itself.
#define S_FALSE ((HRESULT)1)
// The cast to the 32-bit signed HRESULT makes the value negative (-2147467259), which is what
// FAILED tests for.
#define E_FAIL ((HRESULT)0x80004005L)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
