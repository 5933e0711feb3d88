// Opening a file, folder or URL with the user's preferred application (`xdg-open`), the counterpart of the
// shell's "open" verb. The target is passed as one argument, never through a shell.
#pragma once

#include <string>

#include "platform/base/Types.h"

namespace platform {

// Starts `xdg-open <target>` without waiting for the application. 0 when it started, else the Windows error
// code (ERROR_FILE_NOT_FOUND when xdg-open is not installed).
DWORD OpenWithDefaultApplication(const std::string& target);

}  // namespace platform
