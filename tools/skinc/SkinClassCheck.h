// Compile-time check of a skin source against the class tables of the windows that read its container: names
// that no window asks for, or asks for as another kind, are reported as warnings.
#pragma once

#include <string>
#include <vector>

#include "SkinSource.h"

namespace skinc {

struct SkinWarning {
    int line;
    std::string message;
};

std::vector<SkinWarning> CheckAgainstClassTables(const SkinSource& source);

}  // namespace skinc
