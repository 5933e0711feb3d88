/*
 * Stores numbers as text in INI files through the Win32 profile calls. Doubles use FormatFixed and
 * ParseDouble, so writing and reading share one text form.
 */
#include "core/services/IniSettings.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/services/TextFormat.h"
#include "platform/base/Win32.h"

namespace {
constexpr const char* kMainSection = "Main";
constexpr const char* kUiConfigSection = "UIConfig";
// The longest 64-bit value, -9223372036854775808, takes 20 characters, which fits with its
// terminator.
constexpr DWORD kInt64TextSize = 50;
constexpr DWORD kDoubleTextSize = MAX_PATH;
}  // namespace

int64_t ReadIniInt64(const char* key, const char* file) {
    char text[kInt64TextSize] = {};
    // The call returns the number of characters copied, so 0 covers both a missing key and an
    // empty value.
    if (GetPrivateProfileStringA(kMainSection, key, "", text, kInt64TextSize, file) == 0) return 0;
    // Leading decimal digits with a sign; out-of-range texts stop at the 64-bit limits.
    return std::strtoll(text, nullptr, 10);
}

void WriteIniInt64(const char* file, const char* key, int64_t value) {
    WritePrivateProfileStringA(kMainSection, key, std::to_string(value).c_str(), file);
}

double ReadIniDouble(double defaultValue, const char* file, const char* key) {
    // The default also travels as text, so a missing key returns it rounded to six decimals:
    // 0.12345678 comes back as 0.123457.
    const std::string defaultText = FormatFixed(defaultValue, 6);
    char text[kDoubleTextSize] = {};
    GetPrivateProfileStringA(kUiConfigSection, key, defaultText.c_str(), text, kDoubleTextSize, file);
    return ParseDouble(text);
}

void WriteIniDouble(double value, const char* file, const char* key) {
    WritePrivateProfileStringA(kUiConfigSection, key, FormatFixed(value, 6).c_str(), file);
}

void WriteIniInt(const char* file, const char* section, const char* key, int value) {
    WritePrivateProfileStringA(section, key, std::to_string(value).c_str(), file);
}
