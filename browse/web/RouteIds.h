// The place ids in the targets of the marker routes, kept 64-bit as the library stores them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The place id of a marker click: the decimal number after the last "?" (leading blanks skipped, up to the
// first non-digit); nothing unless it is above 0 and fits 64 bits.
std::optional<std::int64_t> ClickedPlaceId(std::string_view target);
// The place id of "/thumb<digits>", optionally followed by a query; nothing for any other target.
std::optional<std::int64_t> ThumbPlaceId(std::string_view target);
