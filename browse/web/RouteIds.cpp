/*
 * Reads place ids from request targets. Both functions share ReadId and refuse 0, but they differ
 * in what may follow the digits.
 */
#include "browse/web/RouteIds.h"

#include <limits>

namespace {

// The digits at the start of text ("used" gets their count); nothing without a digit or on overflow.
std::optional<std::int64_t> ReadId(std::string_view text, std::size_t* used) {
    std::size_t i = 0;
    std::int64_t value = 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tests before multiplying, since signed overflow is undefined. The early return leaves
        // used unset, so callers look at the result first.
        if (value > (kMax - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    *used = i;
    if (i == 0) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<std::int64_t> ClickedPlaceId(std::string_view target) {
    // Searches from the end: "/a?b?7" gives 7. Text after the digits is ignored, so "?12&x" gives
    // 12.
    const std::size_t mark = target.rfind('?');
    if (mark == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = target.substr(mark + 1);
    while (!rest.empty() && rest.front() == ' ') {
        rest.remove_prefix(1);
    }
    std::size_t used = 0;
    const std::optional<std::int64_t> id = ReadId(rest, &used);
    if (!id || *id <= 0) {
        return std::nullopt;
    }
    return id;
}

std::optional<std::int64_t> ThumbPlaceId(std::string_view target) {
    constexpr std::string_view kPrefix = "/thumb";
    if (target.substr(0, kPrefix.size()) != kPrefix) {
        return std::nullopt;
    }
    const std::string_view rest = target.substr(kPrefix.size());
    std::size_t used = 0;
    const std::optional<std::int64_t> id = ReadId(rest, &used);
    // Only the end or a query may follow: "/thumb12?x" gives 12, while "/thumb12a" and "/thumb"
    // give nothing. Checking used against the size first keeps rest[used] in range.
    if (!id || *id <= 0 || (used < rest.size() && rest[used] != '?')) {
        return std::nullopt;
    }
    return id;
}
