// The folder the program runs from, found the way the program finds it (VISTRELLE_PROGRAM_DIR for tools).
#pragma once

#include <string>

namespace sample {

// The program folder without a trailing "/"; empty when it cannot be found.
std::string ProgramFolder();

}  // namespace sample
