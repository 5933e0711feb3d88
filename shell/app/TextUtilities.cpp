/*
 * Shortens text to a byte budget that includes the terminator; the buffer overload wraps the
 * string one and copies its result.
 */
#include "shell/app/TextUtilities.h"

#include <algorithm>
#include <cstring>

#include "platform/base/Text.h"

namespace {
constexpr std::string_view kEllipsis = "...";
}  // namespace

std::string TruncateWithEllipsis(std::string_view text, std::size_t bufferSize) {
    if (bufferSize == 0) return {};
    if (text.size() < bufferSize) return std::string(text);
    const std::size_t room = bufferSize - 1;
    // For bufferSize 10 and twelve ASCII letters, room is 9, so six letters and three dots remain;
    // for bufferSize 3, room is 2 and only ".." comes out.
    const std::size_t kept =
        room > kEllipsis.size() ? platform::Utf8PrefixLength(text, room - kEllipsis.size()) : 0;
    std::string result(text.substr(0, kept));
    result.append(kEllipsis.substr(0, std::min(kEllipsis.size(), room - kept)));
    return result;
}

void TruncateWithEllipsis(const char* text, char* buffer, std::size_t bufferSize) {
    if (!buffer || bufferSize == 0) return;
    const std::string fitted =
        TruncateWithEllipsis(text ? std::string_view(text) : std::string_view(), bufferSize);
    std::memcpy(buffer, fitted.c_str(), fitted.size() + 1);
}
