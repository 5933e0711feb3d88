#include "platform/system/OpenWith.h"

#include "platform/base/Errors.h"
#include "platform/base/Handles.h"
#include "platform/system/Process.h"

namespace platform {

DWORD OpenWithDefaultApplication(const std::string& target) {
    const auto opener = FindProgram("xdg-open");
    if (!opener) return ERROR_FILE_NOT_FOUND;
    if (target.empty()) return ERROR_INVALID_PARAMETER;
    // "--" is not understood by xdg-open; a target starting with "-" is made a path so it is not an option.
    const std::string argument = target.front() == '-' ? "./" + target : target;
    StartedProcess started;
    const DWORD error = StartProcess(ProcessStart{{*opener, argument}, "", true}, started);
    if (error != 0) return error;
    CloseHandle(started.process);
    CloseHandle(started.thread);
    return 0;
}

}  // namespace platform
