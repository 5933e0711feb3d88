// Percent-encoding of paths, as trash records (Path=) and file URIs carry them.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Bytes other than letters, digits, "-", "_", ".", "~" and "/" become %XX.
std::string PercentEncodePath(const std::string& path);
// The inverse; nothing for a malformed escape.
std::optional<std::string> PercentDecode(const std::string& text);

}  // namespace platform
