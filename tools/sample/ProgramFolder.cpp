/*
 * Asks Windows for the executable's path and strips the file name, giving an empty string if
 * either step fails or the path is cut short.
 */
#include "tools/sample/ProgramFolder.h"

#include "platform/base/Paths.h"

namespace sample {

std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !PathRemoveFileSpecA(path)) return {};
    return path;
}

}  // namespace sample
