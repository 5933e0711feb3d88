/*
 * Moves text between UTF-8 and wchar_t and provides the Windows string calls beside it. Decoding
 * runs through DecodeUtf8 one sequence at a time, encoding through AppendUtf8, and both truncating
 * copies ask Utf8PrefixLength where they may cut. The two code page conversions build the whole
 * result in a temporary string before they measure or copy it, so a failing call leaves the output
 * buffer untouched and gives its reason through SetLastError.
 */
#include "platform/base/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "platform/base/Errors.h"

namespace {

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares bytes as unsigned after folding to lower case, so UTF-8 bytes above 0x7F sort after
// ASCII, and "_" (0x5F) sorts before "A" (folded to 0x61).
int CompareFolded(const char* a, const char* b, std::size_t limit) {
    for (std::size_t i = 0; i < limit; ++i) {
        const auto ca = static_cast<unsigned char>(FoldAscii(a[i]));
        const auto cb = static_cast<unsigned char>(FoldAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
        // Both bytes are equal here, so one test finds the end of both strings; callers that pass
        // SIZE_MAX rely on it to stop.
        if (ca == 0) return 0;
    }
    return 0;
}

bool IsContinuationByte(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Decodes one UTF-8 sequence; returns its length, or 0 when it is malformed.
int DecodeUtf8(const unsigned char* s, std::size_t available, char32_t& out) {
    // Reads the lead byte before looking at `available`, so callers must pass at least one byte.
    const unsigned char c = s[0];
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (c < 0x80) {
        out = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        length = 2, value = c & 0x1F, minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3, value = c & 0x0F, minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4, value = c & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (available < static_cast<std::size_t>(length)) return 0;
    for (int i = 1; i < length; ++i) {
        if (!IsContinuationByte(s[i])) return 0;
        value = (value << 6) | (s[i] & 0x3F);
    }
    // Rejects overlong forms, surrogates and values beyond Unicode. The bytes C0 80 decode to 0,
    // which is below the two-byte minimum of 0x80, so they count as malformed.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    out = value;
    return length;
}

bool IsUtf8CodePage(UINT codePage) {
    return codePage == CP_ACP || codePage == CP_UTF8 || codePage == CP_OEMCP;
}

// Converts UTF-8 to wide text; invalid bytes become U+FFFD unless `strict`, then the conversion fails.
bool DecodeAll(std::string_view text, bool strict, std::wstring& out) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = 0;
        const int length = DecodeUtf8(s + i, text.size() - i, c);
        if (length == 0) {
            if (strict) return false;
            out += static_cast<wchar_t>(0xFFFD);
            // Skips a single byte, so valid text right after a broken sequence is kept: E2 82 41
            // gives two U+FFFD and then "A".
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(c);
        i += static_cast<std::size_t>(length);
    }
    return true;
}

}  // namespace

namespace platform {

// Picks the shortest form by value: U+20AC takes three bytes, E2 82 AC. The code point is not
// checked here; WideToUtf8 replaces surrogates and out-of-range values before calling.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    // The text is longer than maxBytes, so text[end] is a valid read of the first byte left out.
    // For "a" followed by E2 82 AC and a limit of 3, `end` steps from 3 to 1 and only "a" is kept.
    std::size_t end = maxBytes;
    // Step back over continuation bytes to the lead byte of the sequence that would be cut.
    while (end > 0 && IsContinuationByte(static_cast<unsigned char>(text[end])))
        --end;
    return end;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = FoldAscii(c);
    return out;
}

std::wstring Utf8ToWide(std::string_view text) {
    std::wstring out;
    DecodeAll(text, false, out);
    return out;
}

std::string WideToUtf8(std::wstring_view text) {
    std::string out;
    for (const wchar_t w : text) {
        auto c = static_cast<char32_t>(w);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace platform

int lstrlenA(LPCSTR text) {
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

LPSTR lstrcpynA(LPSTR destination, LPCSTR source, int maxChars) {
    if (!destination || maxChars <= 0) return destination;
    if (!source) source = "";
    // Looks at up to maxChars bytes, one more than can be stored, so Utf8PrefixLength sees whether
    // the text goes on past the cut. With one byte less, a split sequence would look like the end
    // of the text.
    const std::string_view text(source, strnlen(source, static_cast<std::size_t>(maxChars)));
    const std::size_t length = platform::Utf8PrefixLength(text, static_cast<std::size_t>(maxChars - 1));
    std::memmove(destination, source, length);
    destination[length] = '\0';
    return destination;
}

LPSTR lstrcpyA(LPSTR destination, LPCSTR source) {
    if (!destination) return nullptr;
    std::strcpy(destination, source ? source : "");
    return destination;
}

LPSTR lstrcatA(LPSTR destination, LPCSTR source) {
    if (!destination) return nullptr;
    std::strcat(destination, source ? source : "");
    return destination;
}

int lstrcmpA(LPCSTR a, LPCSTR b) {
    const int r = std::strcmp(a ? a : "", b ? b : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int lstrcmpiA(LPCSTR a, LPCSTR b) {
    return CompareFolded(a ? a : "", b ? b : "", SIZE_MAX);
}

int _stricmp(const char* a, const char* b) {
    return CompareFolded(a, b, SIZE_MAX);
}

int _strnicmp(const char* a, const char* b, std::size_t count) {
    return CompareFolded(a, b, count);
}

// Folds with towlower, so unlike the byte comparisons above the result for non-ASCII letters
// depends on the C locale.
int _wcsicmp(const wchar_t* a, const wchar_t* b) {
    for (;; ++a, ++b) {
        const wint_t ca = std::towlower(static_cast<wint_t>(*a));
        const wint_t cb = std::towlower(static_cast<wint_t>(*b));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

int _vsnprintf_s(char* buffer, std::size_t size, std::size_t count, const char* format, va_list args) {
    if (!buffer || size == 0) return -1;
    const std::size_t limit = std::min(size - 1, count);
    va_list copy;
    // Measuring uses up a va_list, so it works on a copy and leaves `args` for the formatting pass
    // below.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed < 0) {
        buffer[0] = '\0';
        return -1;
    }
    std::string text(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(needed));
    // The cut is made on the complete text, because finding a sequence boundary needs the byte
    // after the limit.
    const std::size_t length = platform::Utf8PrefixLength(text, limit);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return length < text.size() ? -1 : static_cast<int>(length);
}

int _snprintf_s(char* buffer, std::size_t size, std::size_t count, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = _vsnprintf_s(buffer, size, count, format, args);
    va_end(args);
    return result;
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    // wsprintf's buffer is limited to 1024 bytes by contract.
    va_list args;
    va_start(args, format);
    const int result = _vsnprintf_s(buffer, 1024, 1023, format, args);
    va_end(args);
    // A cut text returns -1 above, but callers here get the length actually stored; a format error
    // leaves an empty buffer and gives 0.
    return result < 0 ? lstrlenA(buffer) : result;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide, int wideChars) {
    if (!IsUtf8CodePage(codePage) || !text || bytes == 0 || wideChars < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // An explicit count converts just those bytes, so the output has no terminator unless the
    // input range includes one.
    const std::size_t length = bytes < 0 ? std::strlen(text) + 1 : static_cast<std::size_t>(bytes);
    std::wstring out;
    if (!DecodeAll(std::string_view(text, length), (flags & MB_ERR_INVALID_CHARS) != 0, out)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // A size query returns before `wide` is used, so it may be null in that case.
    if (wideChars == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<std::size_t>(wideChars)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::wmemcpy(wide, out.data(), out.size());
    return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideChars, LPSTR text, int bytes,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    if (!IsUtf8CodePage(codePage) || !wide || wideChars == 0 || bytes < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (usedDefaultChar) *usedDefaultChar = FALSE;
    const std::size_t length = wideChars < 0 ? std::wcslen(wide) + 1 : static_cast<std::size_t>(wideChars);
    const std::string out = platform::WideToUtf8(std::wstring_view(wide, length));
    if (bytes == 0) return static_cast<int>(out.size());
    // The limit counts bytes, not characters: U+00E9 and U+20AC are two wide characters but need
    // five bytes.
    if (out.size() > static_cast<std::size_t>(bytes)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(text, out.data(), out.size());
    return static_cast<int>(out.size());
}
