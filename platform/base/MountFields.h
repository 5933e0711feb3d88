// Fields of the kernel's mount lists (/proc/self/mounts, /proc/self/mountinfo).
#pragma once

#include <string>

namespace platform {

// The lists escape blanks, tabs, newlines and backslashes in paths as a backslash and three octal digits.
std::string UnescapeMountField(const std::string& field);

}  // namespace platform
