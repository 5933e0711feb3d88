// Reads a text a page answered as JSON: a string value with every escape resolved, as UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text when json is one string value (blanks around it allowed); nothing for any other value, a
// broken escape or a lone surrogate.
std::optional<std::string> JsonText(std::string_view json);
