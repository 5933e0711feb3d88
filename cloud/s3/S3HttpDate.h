// Dates of the request headers, always in English and UTC whatever the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cloud::s3 {

// "%a, %d %b %Y %H:%M:%S " and the zone name, e.g. "Thu, 01 Jan 1970 00:00:00 GMT".
std::string FormatHttpDate(int64_t secondsSince1970, std::string_view zone);

}  // namespace cloud::s3
