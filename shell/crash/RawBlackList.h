// RAW files whose sizes LibRaw cannot read within the time limit, or that made it crash, go on the black list
// as a crash of an import puts them there, so imports pass over them from then on.
#pragma once

#include <chrono>
#include <string>

namespace crash {

// Sets the process's RAW open guard: the time limit, and the black list at `iniPath` for the files it ends.
void BlackListUnreadableRawFiles(const std::string& iniPath,
                                 std::chrono::milliseconds timeLimit = std::chrono::seconds(20));

}  // namespace crash
