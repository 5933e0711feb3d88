/*
 * Turns sizes, durations and coordinates into short texts, and reads and writes numbers through
 * to_chars and from_chars, which ignore the locale. The functions returning a string do the
 * formatting; the buffer variants pass their result through CopyToBuffer, which cuts it to fit and
 * terminates it.
 */
#include "core/services/TextFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = kKiB * 1024;
constexpr uint64_t kGiB = kMiB * 1024;

void CopyToBuffer(const std::string& text, char* buffer, size_t bufferSize) {
    if (!buffer || bufferSize == 0) return;
    const size_t length = std::min(text.size(), bufferSize - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

}  // namespace

std::string FormatFixed(double value, int decimals) {
    // Enough for "%f" of the largest double (309 integer digits) with its decimals.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    // Fails when the decimals asked for do not fit in the array; the caller then gets an empty
    // text.
    if (result.ec != std::errc()) return {};
    return std::string(text, result.ptr);
}

double ParseDouble(const char* text) {
    if (!text) return 0.0;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' ||
           *text == '\v') {
        ++text;
    }
    bool negative = false;
    // from_chars accepts no leading plus, so the sign is consumed here and applied at the end.
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    // from_chars would take a second minus as part of the number, reading "+-5" as -5; such a text
    // counts as no number.
    if (*text == '+' || *text == '-') return 0.0;
    double value = 0.0;
    const auto result = std::from_chars(text, text + std::strlen(text), value);
    if (result.ec != std::errc()) return 0.0;
    return negative ? -value : value;
}

std::string FormatFileSize(int64_t byteCount) {
    // A negative count wraps to a huge one and falls through to GB: -1 gives "17179869184.0GB".
    const auto count = static_cast<uint64_t>(byteCount);
    if (count < kKiB) return std::to_string(count) + "B";
    const auto value = static_cast<double>(count);
    if (count < kMiB) return FormatFixed(value / kKiB, 1) + "KB";
    if (count < kGiB) return FormatFixed(value / kMiB, 1) + "MB";
    return FormatFixed(value / kGiB, 1) + "GB";
}

void FormatFileSize(int64_t byteCount, char* buffer, size_t bufferSize) {
    CopyToBuffer(FormatFileSize(byteCount), buffer, bufferSize);
}

// Adding 999 before the division rounds any started second up: 1 ms counts as 1 s, and 3599001 ms
// becomes 3600 s, hence 1 h 0 min 0 s.
void SplitDuration(uint32_t milliseconds, int* hours, int* minutes, int* seconds) {
    // In 64 bits so the rounding up cannot wrap near the top of the range.
    const uint64_t totalSeconds = (static_cast<uint64_t>(milliseconds) + 999) / 1000;
    *hours = static_cast<int>(totalSeconds / 3600);
    *minutes = static_cast<int>(totalSeconds % 3600 / 60);
    *seconds = static_cast<int>(totalSeconds % 60);
}

std::string FormatDuration(uint32_t milliseconds) {
    int hours = 0, minutes = 0, seconds = 0;
    SplitDuration(milliseconds, &hours, &minutes, &seconds);
    char text[32];
    if (hours > 0) {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, seconds);
    } else {
        std::snprintf(text, sizeof text, "%02d:%02d", minutes, seconds);
    }
    return text;
}

void FormatDuration(char* buffer, size_t bufferSize, uint32_t milliseconds) {
    CopyToBuffer(FormatDuration(milliseconds), buffer, bufferSize);
}

double RoundTo6Decimals(double value) {
    // Half a unit is added away from zero and trunc then drops the fraction: 0.0000016 scales to
    // 1.6, becomes 2.1 and ends as 0.000002; the negative value mirrors this.
    const double scaled = value >= 0 ? value * 1e6 + 0.5 : value * 1e6 - 0.5;
    return std::trunc(scaled) / 1e6;
}

std::string FormatCoordinatesText(double longitude, double latitude) {
    // Written as a negated range test so that NaN, which fails every comparison, is rejected too.
    if (!(latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0)) return {};
    // The sign moves into the letter, so the digits come from the absolute value; zero counts as N
    // and E.
    return FormatFixed(std::fabs(latitude), 3) + (latitude < 0 ? 'S' : 'N') + ", " +
           FormatFixed(std::fabs(longitude), 3) + (longitude < 0 ? 'W' : 'E');
}

const char* FormatCoordinates(double longitude, double latitude) {
    // The longest text, such as "90.000N, 180.000W", has 17 characters and fits easily. Two calls
    // in one expression return the same pointer, so copy the first result before the second call.
    thread_local char text[64];
    CopyToBuffer(FormatCoordinatesText(longitude, latitude), text, sizeof text);
    return text;
}
